/*
 * Encodes and decodes EncodableValues, method calls and replies as tagged bytes. The Writer
 * appends a tag byte and then the payload for each value, recursing into lists and maps. The
 * Reader walks the same layout with bounds checks and returns false on any short or unknown input.
 * A method call is two values, the name then the arguments; a reply is an envelope byte followed
 * by one value, or by code, message and details. Every decode must consume all the bytes, and
 * decodeGuarded turns allocation failures into std::nullopt.
 */
#include "engine/core/standard_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace orvo::engine {

namespace {

enum Tag : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 6,
    kString = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

enum Envelope : uint8_t { kSuccess = 0, kError = 1 };

// Nested lists share the same remaining bytes, so a count checked against them can still be claimed
// at every level at once; beyond this the list grows with the elements actually read.
constexpr size_t kMaxListReserve = 256;

class Writer
{
public:
    EncodableBytes bytes;

    void byte(uint8_t b) { bytes.push_back(b); }

    template <typename T> void raw(T value)
    {
        // Copying through a buffer writes the value's bytes as they lie in memory, with no
        // alignment demand.
        uint8_t buffer[sizeof(T)];
        std::memcpy(buffer, &value, sizeof(T));
        bytes.insert(bytes.end(), buffer, buffer + sizeof(T));
    }

    // Sizes below 254 take one byte; larger ones a marker and 2 or 4 little-endian bytes.
    void size(size_t n)
    {
        // For example, 10 is the single byte 10, 300 is 254 followed by two bytes, and 70000 is
        // 255 followed by four bytes.
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            raw(static_cast<uint16_t>(n));
        } else {
            byte(255);
            raw(static_cast<uint32_t>(n));
        }
    }

    void value(const EncodableValue &v)
    {
        // Visiting picks the write overload for the alternative the value holds.
        std::visit([this](const auto &x) { write(x); }, v.variant());
    }

private:
    void write(std::monostate) { byte(kNull); }
    void write(bool b) { byte(b ? kTrue : kFalse); }
    void write(int32_t i)
    {
        byte(kInt32);
        raw(i);
    }
    void write(int64_t i)
    {
        byte(kInt64);
        raw(i);
    }
    void write(double d)
    {
        byte(kDouble);
        raw(d);
    }
    void write(const std::string &s)
    {
        byte(kString);
        size(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void write(const EncodableBytes &b)
    {
        byte(kBytes);
        size(b.size());
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    void write(const EncodableList &list)
    {
        byte(kList);
        size(list.size());
        // Nested lists and maps are written recursively; the reader refuses nesting beyond
        // StandardCodec::kMaxDepth.
        for (const auto &item : list)
            value(item);
    }
    void write(const EncodableMap &map)
    {
        byte(kMap);
        size(map.size());
        // Entries go out in the map's key order, each key followed by its value.
        for (const auto &[key, item] : map) {
            value(key);
            value(item);
        }
    }
};

class Reader
{
public:
    // The reader only borrows the bytes, so they must outlive it.
    explicit Reader(const EncodableBytes &bytes) : data(bytes.data()), end(bytes.data() + bytes.size()) {}

    bool atEnd() const { return data == end; }

    bool byte(uint8_t &out)
    {
        if (data == end) return false;
        out = *data++;
        return true;
    }

    template <typename T> bool raw(T &out)
    {
        // Checked before copying, so a truncated int64 with only three bytes left fails instead of
        // reading past the end.
        if (static_cast<size_t>(end - data) < sizeof(T)) return false;
        std::memcpy(&out, data, sizeof(T));
        data += sizeof(T);
        return true;
    }

    bool size(size_t &out)
    {
        uint8_t first;
        if (!byte(first)) return false;
        if (first < 254) {
            out = first;
        } else if (first == 254) {
            uint16_t n;
            if (!raw(n)) return false;
            out = n;
        } else {
            uint32_t n;
            if (!raw(n)) return false;
            out = n;
        }
        return true;
    }

    bool value(EncodableValue &out, int depth)
    {
        // Depth counts the containers entered, so nesting beyond kMaxDepth is refused, which
        // bounds the recursion.
        if (depth > StandardCodec::kMaxDepth) return false;
        uint8_t tag;
        if (!byte(tag)) return false;
        switch (tag) {
        case kNull:
            out = EncodableValue();
            return true;
        case kTrue:
            out = EncodableValue(true);
            return true;
        case kFalse:
            out = EncodableValue(false);
            return true;
        case kInt32: {
            int32_t i;
            if (!raw(i)) return false;
            out = EncodableValue(i);
            return true;
        }
        case kInt64: {
            int64_t i;
            if (!raw(i)) return false;
            out = EncodableValue(i);
            return true;
        }
        case kDouble: {
            double d;
            if (!raw(d)) return false;
            out = EncodableValue(d);
            return true;
        }
        case kString: {
            size_t n;
            // The declared length must fit in what is left; the string then takes exactly n bytes,
            // with no terminator.
            if (!size(n) || remaining() < n) return false;
            out = EncodableValue(std::string(reinterpret_cast<const char *>(data), n));
            data += n;
            return true;
        }
        case kBytes: {
            size_t n;
            if (!size(n) || remaining() < n) return false;
            out = EncodableValue(EncodableBytes(data, data + n));
            data += n;
            return true;
        }
        case kList: {
            size_t n;
            // Every element takes at least one byte: a count beyond the rest is a lie.
            if (!size(n) || remaining() < n) return false;
            EncodableList list;
            // A count of 100000 backed by enough bytes reserves only 256 slots; the list grows
            // beyond that only as elements actually arrive.
            list.reserve(std::min(n, kMaxListReserve));
            for (size_t i = 0; i < n; ++i) {
                EncodableValue item;
                if (!value(item, depth + 1)) return false;
                list.push_back(std::move(item));
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case kMap: {
            size_t n;
            // Each entry needs at least a key byte and a value byte: with 5 bytes left, a count of
            // 3 is refused because 5 / 2 is 2.
            if (!size(n) || remaining() / 2 < n) return false;
            EncodableMap map;
            for (size_t i = 0; i < n; ++i) {
                EncodableValue key, item;
                if (!value(key, depth + 1) || !value(item, depth + 1)) return false;
                // A repeated key keeps the later value.
                map.insert_or_assign(std::move(key), std::move(item));
            }
            out = EncodableValue(std::move(map));
            return true;
        }
        default:
            // Any tag not listed above fails the decode.
            return false;
        }
    }

private:
    size_t remaining() const { return static_cast<size_t>(end - data); }

    const uint8_t *data;
    const uint8_t *end;
};

// Allocation failures on hostile input become "cannot decode", like any other bad input.
template <typename Decode> auto decodeGuarded(Decode decode) -> decltype(decode())
{
    // Only bad_alloc and length_error are caught; any other exception still propagates.
    try {
        return decode();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return std::nullopt;
}

std::optional<EncodableValue> decodeValueFrom(const EncodableBytes &bytes)
{
    Reader reader(bytes);
    EncodableValue value;
    // Trailing bytes after one complete value make the whole input invalid.
    if (!reader.value(value, 0) || !reader.atEnd()) return std::nullopt;
    return value;
}

std::optional<MethodCall> decodeMethodCallFrom(const EncodableBytes &bytes)
{
    Reader reader(bytes);
    EncodableValue name;
    MethodCall call;
    // The method name must be a string value; anything else, even null, is rejected.
    if (!reader.value(name, 0) || !name.get<std::string>()) return std::nullopt;
    if (!reader.value(call.arguments, 0) || !reader.atEnd()) return std::nullopt;
    call.method = *name.get<std::string>();
    return call;
}

std::optional<MethodReply> decodeReplyFrom(const EncodableBytes &bytes)
{
    // An empty reply means notImplemented. This matches what encodeReply writes for that kind and
    // the empty answer of a channel with no handler.
    if (bytes.empty()) return MethodReply::notImplemented();
    Reader reader(bytes);
    // This read cannot fail because the bytes are non-empty; the initial value is one that neither
    // branch accepts.
    uint8_t envelope = 0xFF;
    reader.byte(envelope);
    if (envelope == kSuccess) {
        EncodableValue value;
        // A success reply holds exactly one value and nothing after it.
        if (!reader.value(value, 0) || !reader.atEnd()) return std::nullopt;
        return MethodReply::success(std::move(value));
    }
    if (envelope == kError) {
        EncodableValue code, message, details;
        if (!reader.value(code, 0) || !reader.value(message, 0) || !reader.value(details, 0) || !reader.atEnd())
            return std::nullopt;
        // The code must be a string, while a null message decodes as an empty one.
        if (!code.get<std::string>()) return std::nullopt;
        const auto *text = message.get<std::string>();
        if (!text && !message.isNull()) return std::nullopt;
        return MethodReply::error(*code.get<std::string>(), text ? *text : std::string(), std::move(details));
    }
    return std::nullopt;
}

} // namespace

MethodReply MethodReply::success(EncodableValue value)
{
    MethodReply reply;
    reply.kind = Kind::success;
    reply.value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(std::string code, std::string message, EncodableValue details)
{
    MethodReply reply;
    reply.kind = Kind::error;
    reply.code = std::move(code);
    reply.message = std::move(message);
    reply.details = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    return {};
}

EncodableBytes StandardCodec::encodeValue(const EncodableValue &value)
{
    Writer writer;
    writer.value(value);
    return std::move(writer.bytes);
}

std::optional<EncodableValue> StandardCodec::decodeValue(const EncodableBytes &bytes)
{
    // Decoding goes through decodeGuarded, so a huge claimed length that fails to allocate reads
    // as bad input.
    return decodeGuarded([&bytes] { return decodeValueFrom(bytes); });
}

EncodableBytes StandardCodec::encodeMethodCall(const MethodCall &call)
{
    Writer writer;
    // The name is written as a tagged string, which lets decodeMethodCall check its kind.
    writer.value(EncodableValue(call.method));
    writer.value(call.arguments);
    return std::move(writer.bytes);
}

std::optional<MethodCall> StandardCodec::decodeMethodCall(const EncodableBytes &bytes)
{
    return decodeGuarded([&bytes] { return decodeMethodCallFrom(bytes); });
}

EncodableBytes StandardCodec::encodeReply(const MethodReply &reply)
{
    Writer writer;
    switch (reply.kind) {
    // Nothing is written here: notImplemented is the empty byte sequence.
    case MethodReply::Kind::notImplemented:
        break;
    case MethodReply::Kind::success:
        writer.byte(kSuccess);
        writer.value(reply.value);
        break;
    case MethodReply::Kind::error:
        writer.byte(kError);
        writer.value(EncodableValue(reply.code));
        // The message is always written as a string here, though decoding also accepts null.
        writer.value(EncodableValue(reply.message));
        writer.value(reply.details);
        break;
    }
    return std::move(writer.bytes);
}

std::optional<MethodReply> StandardCodec::decodeReply(const EncodableBytes &bytes)
{
    return decodeGuarded([&bytes] { return decodeReplyFrom(bytes); });
}

} // namespace orvo::engine
