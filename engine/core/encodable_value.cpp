/*
 * Gives EncodableValue lookup by text key, plus the total order and equality that let it serve as
 * an EncodableMap key. Both operators first compare which alternative the variant holds. They then
 * dispatch to overloads of less and equal, which recurse element by element into lists and maps.
 */
#include "engine/core/encodable_value.h"

#include <algorithm>

namespace orvo::engine {

const EncodableValue *EncodableValue::find(const std::string &key) const
{
    const auto *map = get<EncodableMap>();
    if (!map) return nullptr;
    // The key is wrapped as a string value, so only string keys can match: a map keyed by int32 1
    // never answers find("1").
    const auto it = map->find(EncodableValue(key));
    return it == map->end() ? nullptr : &it->second;
}

namespace {

template <typename T> bool less(const T &a, const T &b)
{
    return a < b;
}
bool less(std::monostate, std::monostate)
{
    return false;
}

bool less(const EncodableList &a, const EncodableList &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const EncodableValue &x, const EncodableValue &y) { return x < y; });
}

// Entries are compared by key first and then by value, walking both maps in their own key order.
bool less(const EncodableMap &a, const EncodableMap &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        if (x.first < y.first) return true;
        if (y.first < x.first) return false;
        return x.second < y.second;
    });
}

template <typename T> bool equal(const T &a, const T &b)
{
    return a == b;
}
bool equal(std::monostate, std::monostate)
{
    return true;
}

bool equal(const EncodableList &a, const EncodableList &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const EncodableValue &x, const EncodableValue &y) { return x == y; });
}

bool equal(const EncodableMap &a, const EncodableMap &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto &x, const auto &y) { return x.first == y.first && x.second == y.second; });
}

} // namespace

bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    // Different alternatives are never equal, so int32 5 and int64 5 differ.
    if (a.data.index() != b.data.index()) return false;
    return std::visit(
        [&b](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            // get_if cannot yield null here, because the indices matched above.
            return equal(x, *std::get_if<T>(&b.data));
        },
        a.data);
}

bool operator<(const EncodableValue &a, const EncodableValue &b)
{
    // Values of different kinds order by their position in EncodableVariant: any bool sorts before
    // any int32, whatever the contents.
    if (a.data.index() != b.data.index()) return a.data.index() < b.data.index();
    return std::visit(
        [&b](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            return less(x, *std::get_if<T>(&b.data));
        },
        a.data);
}

} // namespace orvo::engine
