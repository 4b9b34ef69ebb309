#include "engine/core/standard_codec.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo::engine;

namespace {

EncodableValue sampleTree()
{
    EncodableMap inner{{EncodableValue("config"), EncodableValue("[Interface]\nPrivateKey = x\n")},
                       {EncodableValue(int32_t(7)), EncodableValue(std::numeric_limits<int64_t>::min())}};
    return EncodableValue(EncodableList{EncodableValue(), EncodableValue(true), EncodableValue(false),
                                        EncodableValue(int32_t(-1)), EncodableValue(2.5),
                                        EncodableValue(std::string(70000, 'a')),
                                        EncodableValue(EncodableBytes{0, 255, 7}), EncodableValue(inner)});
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
    EXPECT_NE(narrow->get<int32_t>(), nullptr);
    EXPECT_EQ(narrow->get<int64_t>(), nullptr);
}

TEST(StandardCodec, everyTruncationOfAValidBufferIsRejected)
{
    const EncodableBytes full = StandardCodec::encodeValue(sampleTree());
    for (size_t cut = 0; cut < full.size(); cut += 97) {
        const EncodableBytes part(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_FALSE(StandardCodec::decodeValue(part).has_value()) << "cut at " << cut;
    }
}

TEST(StandardCodec, malformedBuffersAreRejected)
{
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

    EXPECT_TRUE(StandardCodec::encodeReply(MethodReply::notImplemented()).empty());
    EXPECT_EQ(StandardCodec::decodeReply({})->kind, MethodReply::Kind::notImplemented);
    EXPECT_FALSE(StandardCodec::decodeReply({9}).has_value());
    EXPECT_FALSE(StandardCodec::decodeMethodCall({3, 1, 0, 0, 0, 0}).has_value()); // name is no text
}
