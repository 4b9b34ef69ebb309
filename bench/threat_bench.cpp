// Measurements of the threat detection core, printed as "key: value" lines for bench/run.sh.
//   orvo_threat_bench scan <folder> <assets dir>   folder scan throughput (filter misses, no network)
//   orvo_threat_bench rules                        ScamRules::analyse time per call
//   orvo_threat_bench lookup                       MalwareDb lookups: time and allocations

#include "app/threat/device_scan_service.h"
#include "app/threat/malware_db.h"
#include "app/threat/scam_rules.h"
#include "app/threat/scanner_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace orvo::threat;

static std::atomic<long long> gAllocations{0};

void *operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

int scan(const QString &folder, const QString &assets)
{
    MalwareDb db([]() -> orvo::backend::BackendClient & { std::abort(); });
    db.setAssetsDir(assets);
    ScannerService scanner(db, []() -> orvo::backend::BackendClient & { std::abort(); });
    DeviceScanService service(db, scanner);
    QCoro::waitFor(db.ensureLoaded());
    QElapsedTimer timer;
    timer.start();
    const DeviceScanResult result = QCoro::waitFor(service.scanFolder(folder, {}));
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("scan_files: %d\nscan_skipped: %d\nscan_seconds: %.3f\nscan_threats: %d\n", result.scanned,
                result.skipped, seconds, int(result.threats.size()));
    return 0;
}

double secondsPerCall(const QString &text, int calls)
{
    QElapsedTimer timer;
    timer.start();
    int sink = 0;
    for (int i = 0; i < calls; ++i) sink += ScamRules::analyse(text).score;
    if (sink < 0) std::puts("");
    return timer.nsecsElapsed() / 1e9 / calls;
}

int rules()
{
    QString message = QStringLiteral(
        "URGENT: your parcel is held at customs. Verify your account at bit.ly/3xYz9 within 24 hours or it "
        "will be returned. Pay the fee with a gift card. ");
    while (message.size() < 1024) message += QStringLiteral("Thanks, the delivery team at example-post.com. ");
    message.truncate(1024);
    std::printf("rules_1KiB_us: %.2f\n", secondsPerCall(message, 2000) * 1e6);
    // Long text: prose, links and long host-character runs (the worst case of the pattern).
    QString chunk = message + QString(4096, QLatin1Char('a')) + QStringLiteral(".b ") + QString(2048, QLatin1Char('x'));
    for (int mib : {1, 2, 4}) {
        QString text;
        const qsizetype size = qsizetype(mib) * 1024 * 1024;
        while (text.size() < size) text += chunk;
        text.truncate(size);
        std::printf("rules_%dMiB_ms: %.1f\n", mib, secondsPerCall(text, 3) * 1e3);
    }
    return 0;
}

int lookup()
{
    QTemporaryDir dir;
    for (int k : {7, 20}) {
        const std::uint32_t m = 1u << 24;
        QByteArray bytes("ORVB");
        bytes.append(char(1));
        bytes.append(char(k));
        for (int i = 0; i < 4; ++i) bytes.append(char((m >> (8 * i)) & 0xFF));
        bytes.append(QByteArray(4, '\0'));
        // All bits set, so every lookup runs all k probes.
        bytes.append(QByteArray(m / 8, '\xFF'));
        QFile file(dir.filePath(QStringLiteral("malware/bloom_seed.bin")));
        dir.path();
        QDir().mkpath(dir.filePath(QStringLiteral("malware")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
        file.close();

        MalwareDb db([]() -> orvo::backend::BackendClient & { std::abort(); });
        db.setAssetsDir(dir.path());
        QCoro::waitFor(db.ensureLoaded());
        QStringList digests;
        for (int i = 0; i < 4096; ++i)
            digests << QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
        const int rounds = 1000;
        int hits = 0;
        const long long before = gAllocations.load();
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r)
            for (const QString &d : std::as_const(digests)) hits += db.isKnownMalwareHash(d);
        const double ns = double(timer.nsecsElapsed()) / (double(rounds) * digests.size());
        const double allocations = double(gAllocations.load() - before) / (double(rounds) * digests.size());
        std::printf("lookup_k%d_ns: %.1f\nlookup_k%d_allocations: %.3f\n", k, ns, k, allocations);
        if (hits != rounds * digests.size()) return 1;
        QFile::remove(file.fileName());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("scan")) return scan(args[2], args[3]);
    if (args.size() >= 2 && args[1] == QLatin1String("rules")) return rules();
    if (args.size() >= 2 && args[1] == QLatin1String("lookup")) return lookup();
    std::fprintf(stderr, "usage: orvo_threat_bench scan <folder> <assets> | rules | lookup\n");
    return 2;
}
