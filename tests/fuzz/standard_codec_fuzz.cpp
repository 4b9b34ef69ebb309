// The channel's binary codec: any bytes decode to a value or to nothing, and whatever decodes
// encodes again to bytes that decode to the same value.
#include "fuzz_check.h"

#include "engine/core/standard_codec.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace orvo::engine;

namespace {

// Writes the encoded bytes as the file DIR/name. The stream is a temporary, so the file is closed
// when the statement ends.
void writeSeed(const std::string &dir, const std::string &name, const EncodableBytes &bytes)
{
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                            std::streamsize(bytes.size()));
}

// The argument map that the channel's stage and connect seeds carry: a single "config" key whose
// value is the config text as a string.
EncodableValue configArguments(const std::string &config)
{
    return EncodableMap{{EncodableValue("config"), EncodableValue(config)}};
}

// The seeds of this target and of the tunnel channel's, written by the codec itself:
// ORVO_FUZZ_WRITE_SEEDS=DIR writes DIR/codec-* and DIR/channel-* and exits.
void writeSeeds(const std::string &dir)
{
    // A null, a bool, both integer widths, a double, a non-ASCII string, bytes, and a map holding
    // a list, all inside one list. Every seed built from it therefore carries each of these kinds.
    const EncodableValue nested = EncodableList{
        EncodableValue(), EncodableValue(true), EncodableValue(int32_t(-7)), EncodableValue(int64_t(1) << 40),
        EncodableValue(2.5), EncodableValue("Zürich"), EncodableValue(EncodableBytes{0, 1, 255}),
        EncodableMap{{EncodableValue("k"), EncodableList{EncodableValue(int32_t(1))}}}};
    writeSeed(dir, "codec-value", StandardCodec::encodeValue(nested));
    writeSeed(dir, "codec-call", StandardCodec::encodeMethodCall({"stage", nested}));
    writeSeed(dir, "codec-success", StandardCodec::encodeReply(MethodReply::success(nested)));
    writeSeed(dir, "codec-error",
              StandardCodec::encodeReply(MethodReply::error("bad_args", "connect expects a non-empty 'config'", nested)));
    writeSeed(dir, "codec-empty", StandardCodec::encodeReply(MethodReply::notImplemented()));

    // A wg-quick style text, as the channel's stage and connect calls receive it.
    const std::string config = "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                               "Address = 10.66.0.7/32\n[Peer]\nPublicKey = 5A6R6JbspzKZIzUKVeefOAfQAV+Jg3N2Q6P/p636XBc=\n"
                               "Endpoint = 198.51.100.4:51820\nAllowedIPs = 0.0.0.0/0\n";
    writeSeed(dir, "channel-stage", StandardCodec::encodeMethodCall({"stage", configArguments(config)}));
    writeSeed(dir, "channel-connect", StandardCodec::encodeMethodCall({"connect", configArguments(config)}));
    writeSeed(dir, "channel-disconnect", StandardCodec::encodeMethodCall({"disconnect", EncodableValue()}));
    writeSeed(dir, "channel-status", StandardCodec::encodeMethodCall({"status", EncodableValue()}));
    // connect gets an integer where the config map belongs, so the handlers' argument check is
    // reached.
    writeSeed(dir, "channel-bad-args", StandardCodec::encodeMethodCall({"connect", EncodableValue(int32_t(42))}));
    // A method name that the channel has no handler for.
    writeSeed(dir, "channel-unknown", StandardCodec::encodeMethodCall({"reboot", nested}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Seed writing happens before any input is run and then ends the process, so no fuzzing takes
    // place in this mode.
    if (const char *dir = std::getenv("ORVO_FUZZ_WRITE_SEEDS")) {
        writeSeeds(dir);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const EncodableBytes bytes(data, data + size);

    // Compared as bytes: a NaN payload is a valid value that never equals itself.
    if (const auto value = StandardCodec::decodeValue(bytes)) {
        // The raw input may spell a value in more than one way, so it is not compared with its own
        // encoding. Instead, that encoding must decode again and then encode back to exactly the
        // same bytes.
        const EncodableBytes encoded = StandardCodec::encodeValue(*value);
        const auto again = StandardCodec::decodeValue(encoded);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(StandardCodec::encodeValue(*again) == encoded);
    }
    // The same bytes are tried as a method call whether or not they also decoded as a value, and
    // they get the same round-trip check.
    if (const auto call = StandardCodec::decodeMethodCall(bytes)) {
        const EncodableBytes encoded = StandardCodec::encodeMethodCall(*call);
        const auto again = StandardCodec::decodeMethodCall(encoded);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(StandardCodec::encodeMethodCall(*again) == encoded);
    }
    // For a reply, the kind (success, error or the empty not-implemented form) must also survive
    // the round trip. This is checked apart from the bytes.
    if (const auto reply = StandardCodec::decodeReply(bytes)) {
        const EncodableBytes encoded = StandardCodec::encodeReply(*reply);
        const auto again = StandardCodec::decodeReply(encoded);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->kind == reply->kind);
        FUZZ_CHECK(StandardCodec::encodeReply(*again) == encoded);
    }
    return 0;
}
