#include "app/threat/file_digest.h"

#include <QFile>
#include <QtGlobal>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvo::threat {
namespace {

// Large enough that the hash, not the system calls, sets the pace; small enough to stay in the core's
// L2 cache beside the hash state. Plain reads, not a mapping: a mapped file truncated while it is
// hashed would end the process with SIGBUS.
constexpr qint64 kChunk = 256 * 1024;

struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// Fetched once: the implicit fetch of EVP_sha256() takes a lock on every file.
const EVP_MD *sha256()
{
    static EVP_MD *const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md) throw FileReadError("sha256 unavailable");
    return md;
}

// Each hashing thread keeps its context and read buffer from file to file.
struct ThreadState
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx{EVP_MD_CTX_new()};
    std::unique_ptr<char[]> buffer{new char[kChunk]};
};

std::string describe(const QString &path)
{
    return path.toStdString();
}

// A regular file opened for reading without waiting: a pipe, socket or device is refused, not read.
class RegularFile
{
public:
    RegularFile(const QString &path, bool followLinks)
    {
#ifdef Q_OS_WIN
        const DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
        _handle = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                              nullptr);
        if (_handle == INVALID_HANDLE_VALUE)
            throw FileReadError("cannot open " + describe(path) + " (error " + std::to_string(GetLastError()) + ")");
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(_handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(_handle, &info)
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            CloseHandle(_handle);
            throw FileReadError(describe(path) + " is not a regular file");
        }
#else
        const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
        do {
            _fd = ::open(QFile::encodeName(path).constData(), flags);
        } while (_fd < 0 && errno == EINTR);
        if (_fd < 0) throw FileReadError("cannot open " + describe(path) + ": " + std::strerror(errno));
        struct stat status{};
        if (::fstat(_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(_fd);
            throw FileReadError(describe(path) + " is not a regular file");
        }
        ::posix_fadvise(_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }

    ~RegularFile()
    {
#ifdef Q_OS_WIN
        CloseHandle(_handle);
#else
        ::close(_fd);
#endif
    }

    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // Bytes read, 0 at the end; throws on a failed read.
    qint64 read(char *into, qint64 size, const QString &path)
    {
#ifdef Q_OS_WIN
        DWORD got = 0;
        if (!ReadFile(_handle, into, DWORD(size), &got, nullptr))
            throw FileReadError("cannot read " + describe(path) + " (error " + std::to_string(GetLastError()) + ")");
        return qint64(got);
#else
        for (;;) {
            const ssize_t got = ::read(_fd, into, size_t(size));
            if (got >= 0) return qint64(got);
            if (errno != EINTR) throw FileReadError("cannot read " + describe(path) + ": " + std::strerror(errno));
        }
#endif
    }

private:
#ifdef Q_OS_WIN
    HANDLE _handle = INVALID_HANDLE_VALUE;
#else
    int _fd = -1;
#endif
};

} // namespace

QString FileDigest::sha256Hex(const QString &path, const Options &options)
{
    thread_local ThreadState state;
    if (!state.ctx) throw FileReadError("sha256 unavailable");
    EVP_MD_CTX *ctx = state.ctx.get();
    if (EVP_DigestInit_ex2(ctx, sha256(), nullptr) != 1) throw FileReadError("sha256 unavailable");

    RegularFile file(path, options.followLinks);
    qint64 total = 0;
    for (;;) {
        // One byte past the limit is enough to know the file grew beyond it.
        const qint64 want = options.maxBytes ? std::min(kChunk, *options.maxBytes + 1 - total) : kChunk;
        const qint64 got = file.read(state.buffer.get(), want, path);
        if (got == 0) break;
        total += got;
        if (options.maxBytes && total > *options.maxBytes)
            throw FileReadError(describe(path) + " grew past the size limit while it was read");
        // A failed update would leave a digest of part of the file that looks like a real one.
        if (EVP_DigestUpdate(ctx, state.buffer.get(), size_t(got)) != 1) throw FileReadError("sha256 failed");
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1 || length != 32) throw FileReadError("sha256 failed");
    static constexpr char hex[] = "0123456789abcdef";
    QString text(qsizetype(length) * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = QLatin1Char(hex[digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(hex[digest[i] & 15]);
    }
    return text;
}

} // namespace orvo::threat
