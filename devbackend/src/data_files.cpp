/*
 * Locates and reads data files, preferring the data directory's copy over the seed directory's,
 * and replaces data-directory files without a reader ever seeing partial content.
 */
#include "devbackend/src/data_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <fcntl.h>

namespace orvo::devbackend {

namespace fs = std::filesystem;

std::string dataFilePath(const Config &config, const std::string &name)
{
    std::error_code ec;
    const fs::path own = fs::path(config.dataDir) / name;
    // The error_code form makes an unreadable path count as absent instead of throwing. The seed
    // path is returned even when it does not exist, so the read that follows fails.
    if (fs::exists(own, ec))
        return own.string();
    return (fs::path(config.seedDir) / name).string();
}

std::optional<std::string> readDataText(const Config &config, const std::string &name)
{
    std::ifstream in(dataFilePath(config, name), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<nlohmann::json> readDataJson(const Config &config, const std::string &name, std::string &error)
{
    const auto text = readDataText(config, name);
    if (!text) {
        error = "cannot read " + dataFilePath(config, name);
        return std::nullopt;
    }
    // With exceptions off, bad input yields a discarded value; valid JSON that is not an object is
    // refused too.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = dataFilePath(config, name) + " is not a JSON object";
        return std::nullopt;
    }
    return json;
}

bool writeDataFileAtomically(const Config &config, const std::string &name, const std::string &content)
{
    const fs::path target = fs::path(config.dataDir) / name;
    // The temporary file sits beside the target, so the rename stays in one directory and replaces
    // the target in one step.
    const fs::path temporary = fs::path(config.dataDir) / ("." + name + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    // write may take only part of the buffer, so the loop resumes where it stopped; a return of 0
    // or an error removes the temporary.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += std::size_t(n);
    }
    // fsync runs before the rename, so the target name never points at content that is not yet on
    // disk.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orvo::devbackend
