#pragma once
// Settings of the stand-in backend: the command line over <data>/config.json over the seed's config.json.

#include <nlohmann/json.hpp>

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
    bool dev = false;
    bool help = false;

    std::string jwtSecret;
    nlohmann::json anonKeyClaims = nlohmann::json::object();
    long long accessTokenTtl = 3600;
    long long emailCodeTtl = 600;
    long long emailCodeInterval = 30;
    int passwordMinLength = 6;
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
