#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace orvo::threat {

// A file that could not be opened or read to its end, is not a regular file, or grew past its limit.
class FileReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Streamed SHA-256 of a file's content; memory use does not depend on the file's size.
class FileDigest
{
public:
    struct Options
    {
        // More bytes than this and the file is refused: the listing's size check is only a snapshot.
        std::optional<qint64> maxBytes;
        // A folder scan never leaves its tree through a link swapped in after the listing.
        bool followLinks = true;
    };

    // 64 lower-case hexadecimal characters. Throws FileReadError. Never blocks on a pipe or a device.
    // Safe on any thread.
    static QString sha256Hex(const QString &path, const Options &options);
    static QString sha256Hex(const QString &path) { return sha256Hex(path, Options{}); }
};

} // namespace orvo::threat
