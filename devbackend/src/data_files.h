#pragma once
// The stand-in's data sets: <data>/<name> when present, else the seed's copy. Read on every use, so a
// test or a developer can change them while the server runs.

#include "devbackend/src/config.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace orvo::devbackend {

std::string dataFilePath(const Config &config, const std::string &name);
// The file as JSON, or none (with `error` filled) when it cannot be read or parsed.
std::optional<nlohmann::json> readDataJson(const Config &config, const std::string &name, std::string &error);
std::optional<std::string> readDataText(const Config &config, const std::string &name);
// Replaces <data>/<name> through a temporary file, so a reader never sees half of it.
bool writeDataFileAtomically(const Config &config, const std::string &name, const std::string &content);

} // namespace orvo::devbackend
