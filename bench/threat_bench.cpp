// Measurements of the threat detection core, printed as "key: value" lines for bench/run.sh.
//   orvo_threat_bench scan <folder> <assets dir>   folder scan throughput (filter misses, no network)
//   orvo_threat_bench rules                        ScamRules::analyse time per call
//   orvo_threat_bench lookup                       MalwareDb lookups (hits, misses, 2 and 64 MiB) and
//                                                  the machine's random-access latency

#include "app/threat/device_scan_service.h"
#include "app/threat/malware_db.h"
#include "app/threat/scam_rules.h"
#include "app/threat/scanner_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>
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

// A filter file of `bytes` bytes of bits, about half of them set (as in a filter filled to its design
// load), with k = 30, and the digests in `hits` added.
QByteArray filterFile(std::uint32_t bytes, const std::vector<std::array<std::uint8_t, 32>> &hits, std::mt19937_64 &rng)
{
    const std::uint32_t m = bytes * 8;
    const int k = 30;
    QByteArray file("ORVB");
    file.append(char(1));
    file.append(char(k));
    for (int i = 0; i < 4; ++i) file.append(char((m >> (8 * i)) & 0xFF));
    file.append(QByteArray(4, '\0'));
    QByteArray bits(qsizetype(bytes), Qt::Uninitialized);
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(bits.data() + i, &word, 8);
    }
    auto le32 = [](const std::uint8_t *p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    for (const auto &digest : hits) {
        const std::uint64_t h1 = le32(digest.data());
        const std::uint64_t h2 = le32(digest.data() + 4) | 1u;
        for (std::uint64_t i = 0; i < std::uint64_t(k); ++i) {
            const std::uint64_t j = (h2 * i + h1) % m;
            bits[qsizetype(j >> 3)] = char(std::uint8_t(bits[qsizetype(j >> 3)]) | 1u << (j & 7));
        }
    }
    return file + bits;
}

// `count` random digests as hexadecimal text, back to back in one buffer (64 units each).
std::vector<char16_t> hexDigests(std::size_t count, std::mt19937_64 &rng, std::vector<std::array<std::uint8_t, 32>> *raw)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::vector<char16_t> text(count * 64);
    for (std::size_t d = 0; d < count; ++d) {
        std::array<std::uint8_t, 32> digest{};
        for (int w = 0; w < 4; ++w) {
            const std::uint64_t word = rng();
            std::memcpy(digest.data() + 8 * w, &word, 8);
        }
        for (int b = 0; b < 32; ++b) {
            text[d * 64 + 2 * b] = char16_t(hex[digest[b] >> 4]);
            text[d * 64 + 2 * b + 1] = char16_t(hex[digest[b] & 15]);
        }
        if (raw) raw->push_back(digest);
    }
    return text;
}

struct LookupFigures
{
    double ns = 0;
    double allocations = 0;
    double batchNs = 0;
};

// Each digest is looked up once per round; `rounds` passes over the list.
LookupFigures timeLookups(const MalwareDb &db, const std::vector<char16_t> &text, int rounds, bool expected)
{
    const qsizetype count = qsizetype(text.size() / 64);
    QList<QStringView> views;
    for (qsizetype d = 0; d < count; ++d) views.append(QStringView(text.data() + d * 64, 64));
    LookupFigures figures;
    long long wrong = 0;
    const long long before = gAllocations.load();
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        for (const QStringView d : std::as_const(views)) wrong += db.isKnownMalwareHash(d) != expected;
    figures.ns = double(timer.nsecsElapsed()) / (double(rounds) * double(count));
    figures.allocations = double(gAllocations.load() - before) / (double(rounds) * double(count));
    timer.restart();
    for (int r = 0; r < rounds; ++r) {
        const QList<bool> known = db.areKnownMalwareHashes(views);
        wrong += known.count(!expected);
    }
    figures.batchNs = double(timer.nsecsElapsed()) / (double(rounds) * double(count));
    // A miss may be a true false positive about once in a billion; anything more is a wrong answer.
    if (wrong > rounds) std::fprintf(stderr, "lookup: %lld wrong answers\n", wrong);
    return figures;
}

// Nanoseconds per step of a chase through a random cycle of cache lines over `bytes` of memory: each
// load's address is the previous load's value, so nothing overlaps.
double randomAccessNs(std::size_t bytes, std::mt19937_64 &rng)
{
    const std::size_t lines = bytes / 64;
    std::vector<std::uint64_t> order(lines);
    for (std::size_t i = 0; i < lines; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::uint64_t> memory(lines * 8);
    for (std::size_t i = 0; i < lines; ++i) memory[order[i] * 8] = order[(i + 1) % lines] * 8;
    const std::size_t steps = 20'000'000;
    std::uint64_t at = order[0] * 8;
    QElapsedTimer timer;
    timer.start();
    for (std::size_t i = 0; i < steps; ++i) at = memory[at];
    const double ns = double(timer.nsecsElapsed()) / double(steps);
    if (at == ~0ull) std::puts("");
    return ns;
}

int lookup()
{
    std::mt19937_64 rng(15);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("malware")));
    std::printf("random_access_ns: %.1f\n", randomAccessNs(256u << 20, rng));
    for (const auto &[name, bytes, misses, rounds] : {std::tuple{"64mib", 64u << 20, std::size_t(1) << 20, 1},
                                                       std::tuple{"2mib", 2u << 20, std::size_t(4096), 400}}) {
        std::vector<std::array<std::uint8_t, 32>> hitDigests;
        const std::vector<char16_t> hits = hexDigests(4096, rng, &hitDigests);
        const std::vector<char16_t> missTexts = hexDigests(misses, rng, nullptr);
        QFile file(dir.filePath(QStringLiteral("malware/bloom_seed.bin")));
        const QByteArray bytesOfFilter = filterFile(bytes, hitDigests, rng);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytesOfFilter) != bytesOfFilter.size()) return 1;
        file.close();
        MalwareDb db([]() -> orvo::backend::BackendClient & { std::abort(); });
        db.setAssetsDir(dir.path());
        QCoro::waitFor(db.ensureLoaded());
        if (!db.bloom()) return 1;
        // The misses of the large filter are each looked up once, so every first probe goes to memory.
        const LookupFigures miss = timeLookups(db, missTexts, rounds, false);
        const LookupFigures hit = timeLookups(db, hits, std::max(1, rounds / 4), true);
        std::printf("miss_%s_ns: %.1f\nmiss_%s_batch_ns: %.1f\nhit_%s_ns: %.1f\nhit_%s_batch_ns: %.1f\n", name, miss.ns,
                    name, miss.batchNs, name, hit.ns, name, hit.batchNs);
        std::printf("lookup_%s_allocations: %.3f\n", name, std::max(miss.allocations, hit.allocations));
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
