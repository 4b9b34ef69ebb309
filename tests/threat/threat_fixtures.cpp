/*
 * Builds test inputs for the threat suites: filter files made by the same bit-setting rule the
 * product probes with, fixture files, hashes, a started backend client on the dev backend, runs of
 * the publisher script and an isolated per-user data folder. makeFilter appends its bits to the
 * bytes from header, so the two define one layout together.
 */
#include "threat/threat_fixtures.h"

#include "app/backend/client/file_secret_store.h"
#include "support/dev_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace threat_test {

// Fields in order: the magic as given, one version byte, one k byte, then m and builtAt as four
// bytes each, least significant first; m = 256 gives 00 01 00 00.
QByteArray header(const QByteArray &magic, std::uint8_t version, std::uint8_t k, std::uint32_t m,
                  std::uint32_t builtAt)
{
    QByteArray bytes = magic;
    bytes.append(char(version));
    bytes.append(char(k));
    for (int i = 0; i < 4; ++i) bytes.append(char((m >> (8 * i)) & 0xFF));
    for (int i = 0; i < 4; ++i) bytes.append(char((builtAt >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray makeFilter(std::uint8_t k, std::uint32_t m, std::uint32_t builtAt, const QStringList &digestsHex)
{
    // One bit per slot, rounded up to whole bytes: m = 20 needs 3 bytes. m must be nonzero, since
    // it is the modulus below.
    QByteArray bits((qsizetype(m) + 7) / 8, '\0');
    for (const QString &hex : digestsHex) {
        const QByteArray d = QByteArray::fromHex(hex.toLatin1());
        auto le = [&](int at) {
            return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8
                 | std::uint32_t(std::uint8_t(d[at + 2])) << 16 | std::uint32_t(std::uint8_t(d[at + 3])) << 24;
        };
        // Each digest must decode to at least eight bytes; the first four give h1 and the next
        // four give h2, forced odd. With m = 16, h1 = 5, h2 = 3 and k = 3, slots 5, 8 and 11 are
        // set: byte 0 bit 5, byte 1 bits 0 and 3.
        const std::uint64_t h1 = le(0), h2 = le(4) | 1u;
        for (std::uint64_t i = 0; i < k; ++i) {
            const std::uint64_t j = (h2 * i + h1) % m;
            bits[qsizetype(j >> 3)] = char(std::uint8_t(bits[qsizetype(j >> 3)]) | (1u << (j & 7)));
        }
    }
    return header("ORVB", 1, k, m, builtAt) + bits;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open or a short write aborts the whole test run instead of leaving a partial
    // fixture behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file and an empty file both give an empty array.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray eicar()
{
    return QByteArrayLiteral(R"(X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*)");
}

std::unique_ptr<orvo::backend::BackendClient> makeClient(const DevBackend &backend, const QString &dir,
                                                        std::chrono::milliseconds timeout)
{
    orvo::backend::BackendClient::Config config;
    config.baseUrl = backend.baseUrl();
    config.anonKey = backend.anonKey();
    config.websiteUrl = backend.baseUrl();
    config.settingsFile = dir + QStringLiteral("/settings.ini");
    config.secrets = std::make_shared<orvo::backend::FileSecretStore>(dir + QStringLiteral("/secrets"));
    config.requestTimeout = timeout;
    auto client = std::make_unique<orvo::backend::BackendClient>(config);
    awaitVoid(client->start());
    return client;
}

QString sourceAssetsDir()
{
    return qEnvironmentVariable("ORVO_SOURCE_DIR") + QStringLiteral("/assets");
}

int publish(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{qEnvironmentVariable("ORVO_SOURCE_DIR") + QStringLiteral("/tools/malware_db_publish.py")}
                      + arguments);
    // waitForFinished also returns false when python3 never started, so that case answers -1 too;
    // a run past 20 s is killed and given 2 s to exit.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    if (process.exitCode() != 0) qWarning("%s", process.readAllStandardError().constData());
    return process.exitCode();
}

void isolateAppData(const QTemporaryDir &dir)
{
    // The temporary folder must outlive every lookup that reads this variable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
}

} // namespace threat_test
