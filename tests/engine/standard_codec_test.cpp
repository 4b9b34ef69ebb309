/*
 * Tests StandardCodec: exact round trips of value trees, method calls and replies, and rejection
 * of truncated, malformed, overly deep and count-inflated buffers. Hand-built buffers use tag 0
 * for null, 12 for a list and 13 for a map. A one-byte count follows the list or map tag, or 255
 * and a four-byte little-endian count, so depth and size cases can be laid out byte by byte. The
 * memory test depends on MemoryBudget from this program's replaced operator new.
 */
#include "engine/core/standard_codec.h"
#include "memory_budget.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo::engine;

namespace {

EncodableValue sampleTree()
{
    // The int32 key and the minimum int64 value check mixed key kinds and the negative extreme.
    EncodableMap inner{{EncodableValue("config"), EncodableValue("[Interface]\nPrivateKey = x\n")},
                       {EncodableValue(int32_t(7)), EncodableValue(std::numeric_limits<int64_t>::min())}};
    return EncodableValue(EncodableList{EncodableValue(), EncodableValue(true), EncodableValue(false),
                                        EncodableValue(int32_t(-1)), EncodableValue(2.5),
                                        EncodableValue(std::string(70000, 'a')),
                                        EncodableValue(EncodableBytes{0, 255, 7}), EncodableValue(inner)});
}

// A small tree that nests every container kind and uses each size form, so every byte is structure.
EncodableValue smallNestedTree()
{
    EncodableMap leaf{{EncodableValue("k"), EncodableValue(EncodableList{EncodableValue(int64_t(-2)), EncodableValue()})},
                      {EncodableValue(int32_t(1)), EncodableValue(EncodableBytes{1, 2})}};
    return EncodableValue(EncodableList{
        EncodableValue(EncodableList{EncodableValue(EncodableList{}), EncodableValue(EncodableMap{})}),
        EncodableValue(leaf), EncodableValue(std::string(300, 'x')), EncodableValue(1.5), EncodableValue(true)});
}

// `levels` lists, each holding the next, around a null.
EncodableBytes nestedLists(int levels)
{
    // Example: nestedLists(2) gives {12, 1, 12, 1, 0}, two one-element lists around a null.
    EncodableBytes bytes;
    for (int i = 0; i < levels; ++i) {
        bytes.push_back(12);
        bytes.push_back(1);
    }
    bytes.push_back(0);
    return bytes;
}

} // namespace

TEST(StandardCodec, valuesRoundTripExactly)
{
    const EncodableValue tree = sampleTree();
    const auto decoded = StandardCodec::decodeValue(StandardCodec::encodeValue(tree));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, tree);
    // 32- and 64-bit integers stay distinct kinds.
    const auto narrow = StandardCodec::decodeValue(StandardCodec::encodeValue(EncodableValue(int32_t(5))));
    // An int32 must decode as int32 and not widen to int64.
    EXPECT_NE(narrow->get<int32_t>(), nullptr);
    EXPECT_EQ(narrow->get<int64_t>(), nullptr);
}

TEST(StandardCodec, everyTruncationOfAValidBufferIsRejected)
{
    const EncodableBytes full = StandardCodec::encodeValue(smallNestedTree());
    ASSERT_EQ(StandardCodec::decodeValue(full), smallNestedTree());
    // cut starts at 0, so the empty buffer is also checked.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const EncodableBytes part(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_FALSE(StandardCodec::decodeValue(part).has_value()) << "cut at " << cut;
        const EncodableBytes reply = [&] {
            // The same cut placed behind a 0 byte, so a broken value must also fail inside a
            // reply.
            EncodableBytes bytes{0};
            bytes.insert(bytes.end(), part.begin(), part.end());
            return bytes;
        }();
        EXPECT_FALSE(StandardCodec::decodeReply(reply).has_value()) << "reply cut at " << cut;
    }
    const EncodableBytes big = StandardCodec::encodeValue(sampleTree());
    // Steps by 97 to keep the number of decodes small on a buffer of over 70000 bytes.
    for (size_t cut = 0; cut < big.size(); cut += 97) {
        const EncodableBytes part(big.begin(), big.begin() + static_cast<long>(cut));
        EXPECT_FALSE(StandardCodec::decodeValue(part).has_value()) << "cut at " << cut;
    }
}

TEST(StandardCodec, nestingStopsExactlyAtTheDepthLimit)
{
    // The outermost value is at depth 0: 64 lists around a null put the null at the limit.
    const auto deepest = StandardCodec::decodeValue(nestedLists(StandardCodec::kMaxDepth));
    ASSERT_TRUE(deepest.has_value());
    EXPECT_EQ(StandardCodec::encodeValue(*deepest), nestedLists(StandardCodec::kMaxDepth));
    // One more list puts the null one level past the limit.
    EXPECT_FALSE(StandardCodec::decodeValue(nestedLists(StandardCodec::kMaxDepth + 1)).has_value());

    EncodableBytes maps;
    for (int i = 0; i < StandardCodec::kMaxDepth + 1; ++i) {
        // Each map holds one entry whose key is null and whose value is the next map; the final 0
        // is the innermost value.
        for (uint8_t b : {uint8_t(13), uint8_t(1), uint8_t(0)}) maps.push_back(b); // {null: ...}
    }
    maps.push_back(0);
    EXPECT_FALSE(StandardCodec::decodeValue(maps).has_value());
    // Removing the outermost map leaves kMaxDepth maps, which fits the limit.
    maps.erase(maps.begin(), maps.begin() + 3);
    EXPECT_TRUE(StandardCodec::decodeValue(maps).has_value());
}

TEST(StandardCodec, hostileCountsCannotExhaustMemory)
{
    // 1 MB of lists nested to just past the limit, each claiming every byte that follows it.
    constexpr size_t kSize = 1 << 20;
    EncodableBytes hostile;
    // Runs kMaxDepth + 2 levels, so the depth limit is crossed as well.
    for (int level = 0; level <= StandardCodec::kMaxDepth + 1; ++level) {
        // Each header is 6 bytes, so the count equals the bytes left to the end; the first list
        // claims 1048576 - 6 = 1048570 elements.
        const auto rest = static_cast<uint32_t>(kSize - hostile.size() - 6);
        hostile.push_back(12);
        hostile.push_back(255);
        for (int shift = 0; shift < 32; shift += 8) hostile.push_back(static_cast<uint8_t>(rest >> shift));
    }
    // The padding is zeros, which read as nulls.
    hostile.resize(kSize, 0);
    {
        // A 32 MB cap makes a decoder that trusted the counts fail instead of exhausting the
        // machine; peak then shows how much was taken.
        test_support::MemoryBudget budget(32u << 20);
        EXPECT_FALSE(StandardCodec::decodeValue(hostile).has_value());
        EncodableBytes reply{0};
        reply.insert(reply.end(), hostile.begin(), hostile.end());
        EXPECT_FALSE(StandardCodec::decodeReply(reply).has_value());
        EncodableBytes call = StandardCodec::encodeValue(EncodableValue("connect"));
        call.insert(call.end(), hostile.begin(), hostile.end());
        EXPECT_FALSE(StandardCodec::decodeMethodCall(call).has_value());
    }
    // Read after the budget ends, since peak keeps its last value once the limit is lifted.
    EXPECT_LT(test_support::MemoryBudget::peak(), size_t(4u << 20)) << "the counts were believed";

    // Memory that runs out while decoding an honest value is a failed decode, not an abort.
    const EncodableBytes honest = StandardCodec::encodeValue(sampleTree());
    // 1024 bytes is less than the 70000-character string alone, so decoding must hit bad_alloc and
    // report failure.
    test_support::MemoryBudget tight(1024);
    EXPECT_FALSE(StandardCodec::decodeValue(honest).has_value());
    EXPECT_FALSE(StandardCodec::decodeMethodCall(honest).has_value());
}

TEST(StandardCodec, malformedBuffersAreRejected)
{
    // Example: {13, 200, 0, 0} is a map claiming 200 entries with only two bytes behind it.
    const std::vector<std::pair<const char *, EncodableBytes>> cases = {
        {"unknown tag", {99}},
        {"trailing bytes", {0, 0}},
        {"string longer than buffer", {7, 10, 'a'}},
        {"list count beyond buffer", {12, 255, 0xff, 0xff, 0xff, 0xff}},
        {"map count beyond buffer", {13, 200, 0, 0}},
        {"short int64", {4, 1, 2, 3}},
    };
    for (const auto &[name, bytes] : cases) EXPECT_FALSE(StandardCodec::decodeValue(bytes).has_value()) << name;

    // Lists nested far deeper than any real value: the depth limit stops the recursion.
    EncodableBytes nested;
    // 10000 levels is far past kMaxDepth, so the decode must stop on depth before the stack grows
    // that deep.
    for (int i = 0; i < 10000; ++i) { nested.push_back(12); nested.push_back(1); }
    nested.push_back(0);
    EXPECT_FALSE(StandardCodec::decodeValue(nested).has_value());
}

TEST(StandardCodec, methodCallsAndRepliesRoundTrip)
{
    const MethodCall call{"connect", EncodableValue(EncodableMap{{EncodableValue("config"), EncodableValue("x")}})};
    const auto decodedCall = StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call));
    ASSERT_TRUE(decodedCall.has_value());
    EXPECT_EQ(decodedCall->method, "connect");
    EXPECT_EQ(decodedCall->arguments, call.arguments);

    const auto error = StandardCodec::decodeReply(StandardCodec::encodeReply(MethodReply::error("busy", "Another")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, MethodReply::Kind::error);
    EXPECT_EQ(error->code, "busy");
    EXPECT_EQ(error->message, "Another");
    EXPECT_TRUE(error->details.isNull());

    const auto ok = StandardCodec::decodeReply(StandardCodec::encodeReply(MethodReply::success("connected")));
    EXPECT_EQ(ok->kind, MethodReply::Kind::success);
    EXPECT_EQ(ok->value, EncodableValue("connected"));

    // Not implemented is the empty buffer both ways, while {9} is no valid reply.
    EXPECT_TRUE(StandardCodec::encodeReply(MethodReply::notImplemented()).empty());
    EXPECT_EQ(StandardCodec::decodeReply({})->kind, MethodReply::Kind::notImplemented);
    EXPECT_FALSE(StandardCodec::decodeReply({9}).has_value());
    // The first value has tag 3, not a string, so no method name can be read.
    EXPECT_FALSE(StandardCodec::decodeMethodCall({3, 1, 0, 0, 0, 0}).has_value()); // name is no text
}
