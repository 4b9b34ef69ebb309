#include "app/threat/file_digest.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace orvo::threat {
namespace {

// Large reads keep the hash, not the system calls, the limit of a folder scan.
constexpr qint64 kChunk = 1 << 20;

struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

QString FileDigest::sha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileReadError("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());

    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw FileReadError("sha256 unavailable");

    thread_local std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const qint64 n = file.read(buffer.get(), kChunk);
        if (n < 0) throw FileReadError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.get(), size_t(n));
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) throw FileReadError("sha256 failed");
    static constexpr char hex[] = "0123456789abcdef";
    QString text(qsizetype(length) * 2, Qt::Uninitialized);
    for (unsigned int i = 0; i < length; ++i) {
        text[2 * i] = QLatin1Char(hex[digest[i] >> 4]);
        text[2 * i + 1] = QLatin1Char(hex[digest[i] & 15]);
    }
    return text;
}

} // namespace orvo::threat
