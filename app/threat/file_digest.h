#pragma once

#include <QString>

#include <stdexcept>

namespace orvo::threat {

// A file that could not be opened or read to its end.
class FileReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Streamed SHA-256 of a file's content; memory use does not depend on the file's size.
class FileDigest
{
public:
    // 64 lower-case hexadecimal characters. Throws FileReadError. Safe on any thread.
    static QString sha256Hex(const QString &path);
};

} // namespace orvo::threat
