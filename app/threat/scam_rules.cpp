/*
 * Scores a pasted message for scam signals without going online. Four keyword groups add their
 * weights once each. Links are found with LinkScanner, stripped of closing punctuation and
 * de-duplicated, and then add link signals based on each link's host. analyse returns an immutable
 * ScamRules that holds the score, the reasons in the order they fired and the links in order of
 * first appearance. escalateWith later merges that result with the verdicts of the online link
 * lookups into one ScanVerdict. Every pattern and the shortener set is a function-local static,
 * built on first use.
 */
#include "app/threat/scam_rules.h"

#include "app/threat/ecma_regex.h"
#include "app/threat/link_scanner.h"

#include <QUrl>

#include <array>

namespace orvo::threat {
namespace {

// reason refers to one of ScamRules' static inline strings, which live for the whole program, so
// the table stores a reference rather than a copy.
struct KeywordRule
{
    EcmaRegex pattern;
    int weight;
    const QString &reason;
};

// The keyword weights add up to at most 9 (2 + 3 + 3 + 1), when every group matches.
const std::array<KeywordRule, 4> &keywordRules()
{
    static const std::array<KeywordRule, 4> rules{{
        {EcmaRegex(QStringLiteral(
             R"(urgent|immediately|right now|within \d+ ?(hour|minute)|act now|final notice|suspend|locked|expire)")),
         2, ScamRules::kPressure},
        {EcmaRegex(QStringLiteral(
             R"(gift card|google play|itunes|steam card|bitcoin|crypto|wire transfer|western union|bank transfer|prize|lottery|you.{0,5}won|refund|inheritance)")),
         3, ScamRules::kPayment},
        {EcmaRegex(QStringLiteral(
             R"(verify your (account|identity|details)|confirm your (password|account)|log ?in to|update your (payment|billing)|social security|ssn|one.?time (code|password)|otp)")),
         3, ScamRules::kCredentials},
        {EcmaRegex(QStringLiteral(
             R"(package|parcel|delivery|customs|toll|usps|fedex|dhl|royal mail|auspost|tax office|ato|irs|hmrc)")),
         1, ScamRules::kImpersonation},
    }};
    return rules;
}

bool isShortenerHost(const QString &host)
{
    // A link whose host could not be parsed reaches this point as an empty host and never counts
    // as a shortener.
    if (host.isEmpty()) return false;
    for (const QString &entry : ScamRules::_shorteners()) {
        if (host == entry) return true;
        // A subdomain of a listed host counts only when a dot sits right before the suffix: for
        // "go.bit.ly" against "bit.ly", index 9 - 6 - 1 = 2 holds '.', but "abit.ly" has 'a' at
        // index 0 and does not count.
        if (host.size() > entry.size() && host.endsWith(entry)
            && host[host.size() - entry.size() - 1] == QLatin1Char('.'))
            return true;
    }
    return false;
}

} // namespace

ScamRules::ScamRules(int score_, QStringList reasons_, QStringList urls_)
    : score(score_)
    , reasons(std::move(reasons_))
    , urls(std::move(urls_))
{
}

const EcmaRegex &ScamRules::_urlRe()
{
    // analyse never uses this pattern; it stands as the reference that LinkScanner's results are
    // compared against.
    static const EcmaRegex re(QStringLiteral(R"(((https?:\/\/)?[a-z0-9.-]+\.[a-z]{2,}(\/[^\s]*)?))"), true);
    return re;
}

const EcmaRegex &ScamRules::_trailingMarks()
{
    static const EcmaRegex re(QStringLiteral(R"([.,;:)\]]+$)"));
    return re;
}

const QSet<QString> &ScamRules::_shorteners()
{
    static const QSet<QString> hosts{
        QStringLiteral("bit.ly"),   QStringLiteral("tinyurl.com"), QStringLiteral("t.co"),
        QStringLiteral("goo.gl"),   QStringLiteral("ow.ly"),       QStringLiteral("is.gd"),
        QStringLiteral("buff.ly"),  QStringLiteral("rebrand.ly"),  QStringLiteral("cutt.ly"),
        QStringLiteral("shorturl.at"), QStringLiteral("tiny.cc"),
    };
    return hosts;
}

QString ScamRules::_hostOf(const QString &link)
{
    static const EcmaRegex scheme(QStringLiteral(R"(^https?:\/\/)"), true);
    const QString withScheme = scheme.isFound(link) ? link : QStringLiteral("http://") + link;
    // The host comes from the authority alone, as a browser reads it: a path holding characters that a
    // strict parse of the whole link refuses ("<>{|}^`) still leaves the host known.
    const QStringView rest = QStringView(withScheme).mid(withScheme.indexOf(QLatin1String("//")) + 2);
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/?#\\").contains(rest[end])) ++end;
    QStringView authority = rest.left(end);
    authority = authority.mid(authority.lastIndexOf(u'@') + 1); // the host follows the last "@"
    const QUrl url(QStringLiteral("http://") + authority.toString(), QUrl::StrictMode);
    // An authority that strict parsing refuses gives an empty host, so no later host test fires
    // for that link.
    if (!url.isValid()) return QString();
    // As written: the default form decodes "xn--" labels to Unicode, which hides a lookalike domain.
    return url.host(QUrl::EncodeUnicode).toLower();
}

ScamRules ScamRules::analyse(const QString &text)
{
    // The keyword patterns are matched against this lowercased copy, while links are taken from
    // the original text.
    const QString lower = text.toLower();
    int score = 0;
    QStringList reasons;
    for (const KeywordRule &rule : keywordRules()) {
        // Each group adds its weight at most once, however many of its words the text contains.
        if (rule.pattern.isFound(lower)) {
            score += rule.weight;
            reasons.append(rule.reason);
        }
    }

    QStringList urls;
    QSet<QString> seen;
    for (const LinkScanner::Match &m : LinkScanner::matches(text)) {
        QString link = text.mid(m.start, m.length);
        // Closing sentence marks are cut from the end: "bit.ly/x)." becomes "bit.ly/x".
        if (const auto marks = _trailingMarks().match(link)) link.truncate(marks->start);
        // Duplicates are detected after trimming and by exact text, so "bit.ly/x" and "Bit.ly/x"
        // are both kept.
        if (seen.contains(link)) continue;
        seen.insert(link);
        urls.append(link);
    }

    if (!urls.isEmpty()) {
        // Having any link adds 1 once, whatever the number of links.
        score += 1;
        reasons.append(kLink);
        for (const QString &link : std::as_const(urls)) {
            // The first shortener ends the loop, so shorteners add 2 at most.
            if (isShortenerHost(_hostOf(link))) {
                score += 2;
                reasons.append(kShortener);
                break;
            }
        }
        // Extraction only yields hosts ending in a label of letters, so the raw-address branch is
        // kept for a wider extraction later and does not fire today.
        static const EcmaRegex rawAddress(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));
        // This loop stops at the first link that has either sign, so it adds either 3 or 2, never
        // both.
        for (const QString &link : std::as_const(urls)) {
            const QString host = _hostOf(link);
            // A punycode label is matched either at the start of the host or right after a dot.
            if (host.startsWith(QLatin1String("xn--")) || host.contains(QLatin1String(".xn--"))) {
                score += 3;
                reasons.append(kLookalike);
                break;
            }
            if (rawAddress.isFound(host)) {
                score += 2;
                reasons.append(kRawAddress);
                break;
            }
        }
    }
    // Worked example: "urgent, verify your account at bit.ly/abc" gives pressure 2 + credentials 3
    // + link 1 + shortener 2 = 8.
    return ScamRules(score, std::move(reasons), std::move(urls));
}

ScanVerdict ScamRules::escalateWith(const QList<UrlScanResult> &urlResults) const
{
    // With no lookup results, any(...) is false, so only the offline score decides.
    auto any = [&](ScanVerdict v) {
        return std::any_of(urlResults.begin(), urlResults.end(), [v](const UrlScanResult &r) { return r.verdict == v; });
    };
    if (any(ScanVerdict::malicious)) return ScanVerdict::malicious;
    // This rule applies even when no lookup flagged a link; the score of 8 in the example above
    // lands here.
    if (score >= 5) return ScanVerdict::malicious;
    // A link the lookup calls suspicious makes the whole message malicious, not merely suspicious.
    if (any(ScanVerdict::suspicious)) return ScanVerdict::malicious;
    // Scores from 2 to 4 give suspicious (an impersonation word plus one link is 1 + 1 = 2); a
    // lone link scoring 1 stays clean.
    if (score >= 2) return ScanVerdict::suspicious;
    return ScanVerdict::clean;
}

} // namespace orvo::threat
