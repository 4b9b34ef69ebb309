#pragma once
// Settings of the stand-in backend: the command line over <data>/config.json over the seed's config.json.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvo::devbackend {

struct ConfigError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Config
{
    int port = 54321;
    std::string dataDir;
    std::string seedDir;
    // The packaged malware database seeds, published into storage on a fresh start.
    std::string malwareSeedDir;
    // --publish-malware-db: publish the seeds under this newer stamp.
    std::optional<std::uint32_t> publishMalwareBuiltAt;
    bool dev = false;
    bool help = false;
    // https beside http when both are given: a PEM certificate chain and its key.
    std::string tlsCertificateFile;
    std::string tlsKeyFile;
    int tlsPort = 0;

    std::string jwtSecret;
    nlohmann::json anonKeyClaims = nlohmann::json::object();
    long long accessTokenTtl = 3600;
    long long emailCodeTtl = 600;
    long long emailCodeInterval = 30;
    int passwordMinLength = 6;
    // Failed password sign-ins and code checks a minute, per sender address and per account (0: no limit).
    int failedAttemptsPerMinute = 5;
    // An issued tunnel address goes back to the pool after this long.
    long long peerLeaseSeconds = 7LL * 86400;
    std::string linkBase = "raradad://auth-callback";

    // --add-user mode
    std::optional<std::string> addUserEmail;
    std::optional<std::string> addUserPassword;
    bool passwordFromStdin = false;

    std::string databasePath() const { return dataDir + "/devbackend.sqlite3"; }
    std::string storageDir() const { return dataDir + "/storage"; }
};

// Reads the command line and the config files; throws ConfigError with a message for the user.
Config loadConfig(int argc, char **argv);
const char *usage();

} // namespace orvo::devbackend
