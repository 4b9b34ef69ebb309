#pragma once
// The values that cross a method channel: copied, never shared between the two sides.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace orvo::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using EncodableBytes = std::vector<uint8_t>;

using EncodableVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, EncodableBytes,
                                      EncodableList, EncodableMap>;

// Holds the variant rather than deriving from it: a recursive variant's own comparison operators
// cannot be instantiated in C++20, so this class orders values itself.
class EncodableValue
{
public:
    EncodableValue() = default;
    EncodableValue(bool b) : data(b) {}
    EncodableValue(int32_t i) : data(i) {}
    EncodableValue(int64_t i) : data(i) {}
    EncodableValue(double d) : data(d) {}
    EncodableValue(std::string s) : data(std::move(s)) {}
    EncodableValue(const char *s) : data(std::string(s)) {}
    EncodableValue(EncodableBytes b) : data(std::move(b)) {}
    EncodableValue(EncodableList l) : data(std::move(l)) {}
    EncodableValue(EncodableMap m) : data(std::move(m)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    template <typename T> const T *get() const { return std::get_if<T>(&data); }
    const EncodableVariant &variant() const { return data; }

    // The value stored under a text key of a map, or null when this is no map or the key is missing.
    const EncodableValue *find(const std::string &key) const;

    friend bool operator==(const EncodableValue &a, const EncodableValue &b);
    friend bool operator<(const EncodableValue &a, const EncodableValue &b);

private:
    EncodableVariant data;
};

} // namespace orvo::engine
