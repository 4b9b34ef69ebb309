/*
 * Builds the process Config from three layers in a fixed order. Command-line flags are first
 * collected into a map. Then the seed folder's config.json (which must exist), the data folder's
 * optional config.json and an optional --config file are applied in turn, each overriding only the
 * keys it contains. Finally the secret and numeric flags from the command line are written over
 * the file values. Every rejected input throws ConfigError with a message for the user, and --help
 * returns before any of this validation runs.
 */
#include "devbackend/src/config.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#ifndef ORVO_DEVBACKEND_SOURCE_SEED_DIR
// Used only when no seed folder sits beside the running binary; the build may define it to point
// elsewhere.
#define ORVO_DEVBACKEND_SOURCE_SEED_DIR ""
#endif
#ifndef ORVO_DEVBACKEND_SOURCE_MALWARE_DIR
#define ORVO_DEVBACKEND_SOURCE_MALWARE_DIR ""
#endif

namespace orvo::devbackend {

namespace fs = std::filesystem;

// The help text; each option listed is a flag that loadConfig accepts.
const char *usage()
{
    return "usage: orvo-devbackend --data DIR [--port N] [--dev] [options]\n"
           "       orvo-devbackend --data DIR --add-user EMAIL [--password-file FILE | --password-stdin]\n"
           "options:\n"
           "  --port N                  listen on 127.0.0.1:N (0 picks a free port; default 54321)\n"
           "  --dev                     enable the /_dev endpoints (mailbox, faults, peers, servers, users)\n"
           "  --seed DIR                seed folder (default: beside the binary, else the source tree's)\n"
           "  --config FILE             extra config file, read after <data>/config.json\n"
           "  --jwt-secret-file FILE    signing secret, the file's first line (or ORVO_DEVBACKEND_JWT_SECRET)\n"
           "  --access-token-ttl S      lifetime of access tokens in seconds\n"
           "  --email-code-ttl S        lifetime of e-mailed codes in seconds\n"
           "  --email-code-interval S   least time between two codes to one address\n"
           "  --failed-attempts N       failed sign-ins a minute per address and per account (0: no limit)\n"
           "  --malware-seed DIR        malware database seeds published on a fresh start\n"
           "  --publish-malware-db N    publish the seeds under the newer stamp N (unix seconds)\n"
           "  --tls-cert FILE --tls-key FILE [--tls-port N]\n"
           "                            also serve https on 127.0.0.1:N (default: a free port)\n";
}

namespace {

// Parses the whole text: from_chars stops at the first non-digit, so the end check turns "80x"
// into an error, and from_chars itself rejects a leading '+' or space. A minus sign is accepted,
// so "-1" for --port parses and then fails the range check against min 0.
long long parseInteger(const std::string &flag, const std::string &text, long long min, long long max)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw ConfigError(flag + " expects a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

// Overlays one JSON file onto config; keys absent from the file keep their earlier values, so a
// file applied later wins only for the keys it sets. A file that cannot be read or parsed yields a
// discarded value and is reported as not a JSON object.
void applyFile(Config &config, const fs::path &path, bool required)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (required)
            throw ConfigError("config file not found: " + path.string());
        return;
    }
    std::ifstream in(path);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object())
        throw ConfigError("config file is not a JSON object: " + path.string());
    // Rejects non-integers such as 3600.5 or "3600" as well as out-of-range values, and leaves
    // target untouched when the key is absent.
    auto number = [&](const char *key, long long &target, long long min, long long max) {
        if (!json.contains(key))
            return;
        if (!json[key].is_number_integer() || json[key].get<long long>() < min || json[key].get<long long>() > max)
            throw ConfigError(std::string(key) + " in " + path.string() + " must be a whole number from "
                              + std::to_string(min) + " to " + std::to_string(max));
        target = json[key].get<long long>();
    };
    if (json.contains("jwt_secret")) {
        if (!json["jwt_secret"].is_string())
            throw ConfigError("jwt_secret in " + path.string() + " must be text");
        config.jwtSecret = json["jwt_secret"].get<std::string>();
    }
    if (json.contains("anon_key")) {
        if (!json["anon_key"].is_object())
            throw ConfigError("anon_key in " + path.string() + " must be an object");
        // update merges at the top level: a claim named in a later file replaces the same claim
        // from an earlier one, and all other claims are kept.
        config.anonKeyClaims.update(json["anon_key"]);
    }
    // Unlike the other keys, a link_base that is not text is skipped without an error.
    if (json.contains("link_base") && json["link_base"].is_string())
        config.linkBase = json["link_base"].get<std::string>();
    number("access_token_ttl_seconds", config.accessTokenTtl, 1, 365LL * 86400);
    number("email_code_ttl_seconds", config.emailCodeTtl, 1, 86400);
    number("email_code_interval_seconds", config.emailCodeInterval, 0, 30);
    // Read through a long long because the lambda writes a long long while the field is an int;
    // the range 1..128 makes the narrowing cast lossless.
    long long minLength = config.passwordMinLength;
    number("password_min_length", minLength, 1, 128);
    config.passwordMinLength = int(minLength);
    number("peer_lease_seconds", config.peerLeaseSeconds, 60, 365LL * 86400);
    // Same widening as above; here 0 is in range and means no limit.
    long long attempts = config.failedAttemptsPerMinute;
    number("failed_attempts_per_minute", attempts, 0, 10000);
    config.failedAttemptsPerMinute = int(attempts);
}

// A secret kept in a file: its first line, without the line end.
std::string firstLineOf(const std::string &flag, const std::string &path)
{
    // A missing or empty file throws, while a file whose first line is blank returns empty text.
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        throw ConfigError(flag + ": cannot read " + path);
    // Drops the carriage return that a CRLF file leaves behind, so a secret saved with Windows
    // line ends does not gain a stray character.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

fs::path defaultSeedDir()
{
    std::error_code ec;
    // Finds the running binary's path through /proc; on failure ec is set and the build-time
    // folder is used instead.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // The folder beside the binary counts only if it holds config.json, the file that loadConfig
    // later requires.
    if (!ec && fs::exists(self.parent_path() / "seed" / "config.json", ec))
        return self.parent_path() / "seed";
    return ORVO_DEVBACKEND_SOURCE_SEED_DIR;
}

fs::path defaultMalwareSeedDir()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // The marker file here is bloom_seed.bin rather than config.json.
    if (!ec && fs::exists(self.parent_path() / "malware" / "bloom_seed.bin", ec))
        return self.parent_path() / "malware";
    return ORVO_DEVBACKEND_SOURCE_MALWARE_DIR;
}

} // namespace

Config loadConfig(int argc, char **argv)
{
    Config config;
    std::map<std::string, std::string> values;
    // Flags that consume the next argument; any other argument must be one of the switches handled
    // below, or it is rejected.
    static const char *const withValue[] = {"--port", "--data", "--seed", "--config", "--jwt-secret-file",
                                            "--access-token-ttl", "--email-code-ttl", "--email-code-interval", "--failed-attempts", "--malware-seed", "--publish-malware-db", "--tls-cert", "--tls-key", "--tls-port",
                                            "--add-user", "--password-file"};
    // A repeated value flag keeps its last value, since each occurrence overwrites its map entry.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dev") {
            config.dev = true;
        } else if (arg == "--help" || arg == "-h") {
            config.help = true;
        } else if (arg == "--jwt-secret" || arg == "--password") {
            // Anybody on the machine reads a command line (ps, /proc).
            throw ConfigError(arg + " is not taken on the command line: use " + arg + "-file FILE"
                              + (arg == "--password" ? " or --password-stdin" : " or ORVO_DEVBACKEND_JWT_SECRET"));
        } else if (arg == "--password-stdin") {
            config.passwordFromStdin = true;
        } else if (std::find(std::begin(withValue), std::end(withValue), arg) != std::end(withValue)) {
            // The next argument is taken as the value even when it looks like a flag, so "--data
            // --dev" sets the data folder to "--dev".
            if (i + 1 >= argc)
                throw ConfigError(arg + " needs a value");
            values[arg] = argv[++i];
        } else {
            throw ConfigError("unknown argument: " + arg);
        }
    }
    // Returning before the --data check lets --help work on its own.
    if (config.help)
        return config;
    if (!values.count("--data") || values["--data"].empty())
        throw ConfigError("--data DIR is required");
    config.dataDir = values["--data"];
    if (values.count("--port"))
        config.port = int(parseInteger("--port", values["--port"], 0, 65535));
    config.seedDir = values.count("--seed") ? fs::path(values["--seed"]).string() : defaultSeedDir().string();
    config.malwareSeedDir = values.count("--malware-seed") ? values["--malware-seed"] : defaultMalwareSeedDir().string();
    if (values.count("--publish-malware-db"))
        config.publishMalwareBuiltAt =
            std::uint32_t(parseInteger("--publish-malware-db", values["--publish-malware-db"], 1, 0xFFFFFFFFLL));

    // The seed's config.json throws when absent because required is true; the data folder's file
    // is optional.
    applyFile(config, fs::path(config.seedDir) / "config.json", true);
    applyFile(config, fs::path(config.dataDir) / "config.json", false);
    if (values.count("--config"))
        applyFile(config, values["--config"], true);

    // The environment variable beats any jwt_secret from the config files, and --jwt-secret-file
    // beats the variable; an empty variable is ignored.
    if (const char *secret = std::getenv("ORVO_DEVBACKEND_JWT_SECRET"); secret && *secret)
        config.jwtSecret = secret;
    if (values.count("--jwt-secret-file"))
        config.jwtSecret = firstLineOf("--jwt-secret-file", values["--jwt-secret-file"]);
    // Checked only after every source has had its turn, so a short secret in a file passes if the
    // environment or the flag replaces it.
    if (config.jwtSecret.size() < 32)
        throw ConfigError("the JWT secret must have at least 32 characters");
    // These flags run after the files, so --access-token-ttl 60 overrides an
    // access_token_ttl_seconds of 3600 from any config file; the ranges match those in applyFile.
    if (values.count("--access-token-ttl"))
        config.accessTokenTtl = parseInteger("--access-token-ttl", values["--access-token-ttl"], 1, 365LL * 86400);
    if (values.count("--email-code-ttl"))
        config.emailCodeTtl = parseInteger("--email-code-ttl", values["--email-code-ttl"], 1, 86400);
    if (values.count("--email-code-interval"))
        config.emailCodeInterval = parseInteger("--email-code-interval", values["--email-code-interval"], 0, 30);

    if (values.count("--failed-attempts"))
        config.failedAttemptsPerMinute = int(parseInteger("--failed-attempts", values["--failed-attempts"], 0, 10000));

    // A map's count is 0 or 1, so this throws when exactly one of the pair is given.
    if (values.count("--tls-cert") != values.count("--tls-key"))
        throw ConfigError("--tls-cert and --tls-key go together");
    if (values.count("--tls-cert")) {
        config.tlsCertificateFile = values["--tls-cert"];
        config.tlsKeyFile = values["--tls-key"];
    }
    // Stored even when no certificate pair is given.
    if (values.count("--tls-port"))
        config.tlsPort = int(parseInteger("--tls-port", values["--tls-port"], 0, 65535));

    if (values.count("--add-user"))
        config.addUserEmail = values["--add-user"];
    // Read before the check below, so a bad path reports a read error even when --add-user is
    // absent.
    if (values.count("--password-file"))
        config.addUserPassword = firstLineOf("--password-file", values["--password-file"]);
    if ((config.addUserPassword || config.passwordFromStdin) && !config.addUserEmail)
        throw ConfigError("--password-file and --password-stdin go with --add-user");
    return config;
}

} // namespace orvo::devbackend
