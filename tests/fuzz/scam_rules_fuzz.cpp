// Pasted messages: the offline analysis and its link extraction. The one-pass link scanner must
// give exactly the reference expression's matches; the analysis keeps its invariants. With
// ORVO_FUZZ_LINEAR set, each input is also timed against itself repeated four times and a ratio
// above 8 is reported (timing is never a failure in CI).
#include "fuzz_check.h"

#include "app/threat/ecma_regex.h"
#include "app/threat/link_scanner.h"
#include "app/threat/scam_rules.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

using orvo::threat::LinkScanner;
using orvo::threat::ScamRules;
using orvo::threat::ScanVerdict;
using orvo::threat::UrlScanResult;

namespace {

// The backtracking reference is quadratic on long host runs; it is consulted on short texts only.
constexpr qsizetype kReferenceLimit = 4096;

QList<LinkScanner::Match> referenceMatches(const QString &text)
{
    QList<LinkScanner::Match> out;
    for (const auto &match : ScamRules::_urlRe().matchAll(text)) out.append({match.start, match.length});
    return out;
}

// The best of three, so a busy machine's pauses do not count.
double secondsFor(const QString &text)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ScamRules rules = ScamRules::analyse(text);
        (void)rules;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void reportGrowth(const QString &text)
{
    // Scaled up first, so the times are well above the clock's noise.
    QString base = text;
    while (base.size() < 50000) base += text;
    const double once = secondsFor(base);
    const double four = secondsFor(base.repeated(4));
    static double worst = 0;
    if (once > 0.0005 && four / once > worst) {
        worst = four / once;
        std::fprintf(stderr, "linear check: %lld chars %.4fs, x4 %.4fs, ratio %.2f%s [%s]\n", (long long)base.size(),
                     once, four, four / once, four / once > 8 ? " ABOVE 8" : "", qPrintable(text.left(40)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QList<LinkScanner::Match> matches = LinkScanner::matches(text);
    qsizetype end = 0;
    for (const auto &match : matches) {
        FUZZ_CHECK(match.start >= end && match.length > 0 && match.start + match.length <= text.size());
        end = match.start + match.length;
    }
    if (text.size() <= kReferenceLimit) FUZZ_CHECK(matches == referenceMatches(text));

    const ScamRules rules = ScamRules::analyse(text);
    FUZZ_CHECK(rules.score >= 0);
    FUZZ_CHECK(QSet<QString>(rules.reasons.begin(), rules.reasons.end()).size() == rules.reasons.size());
    FUZZ_CHECK(rules.urls.isEmpty() != rules.reasons.contains(ScamRules::kLink));
    FUZZ_CHECK(QSet<QString>(rules.urls.begin(), rules.urls.end()).size() == rules.urls.size());
    for (const QString &url : rules.urls) {
        FUZZ_CHECK(!url.isEmpty() && text.contains(url));
        ScamRules::_hostOf(url);
    }

    // Every lookup verdict, one per link, as the scanner would hand them back.
    QList<UrlScanResult> results;
    for (qsizetype i = 0; i < rules.urls.size(); ++i)
        results.append({ScanVerdict(data[i % size] % 4), std::nullopt});
    const ScanVerdict verdict = rules.escalateWith(results);
    if (rules.score >= 5) FUZZ_CHECK(verdict == ScanVerdict::malicious);

    static const bool linear = std::getenv("ORVO_FUZZ_LINEAR") != nullptr;
    if (linear && size > 0) reportGrowth(text);
    return 0;
}
