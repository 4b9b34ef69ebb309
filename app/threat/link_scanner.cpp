#include "app/threat/link_scanner.h"

namespace orvo::threat {
namespace {

// Case-insensitive ECMAScript letters without the "u" flag: ASCII only. The long s and the Kelvin
// sign upper-case to ASCII letters, but the language refuses to fold anything outside ASCII onto them.
bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isHostChar(char16_t c)
{
    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// ECMAScript's \s: its white space and line terminators.
bool isSpace(char16_t c)
{
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isAsciiCaseless(char16_t c, char16_t lower)
{
    return c == lower || c == lower - 32;
}

// Length of "http://" or "https://" at `at`, or 0.
qsizetype schemeLength(QStringView text, qsizetype at)
{
    const qsizetype n = text.size();
    if (n - at < 7) return 0;
    static constexpr char16_t http[] = u"http";
    for (int i = 0; i < 4; ++i) {
        if (!isAsciiCaseless(text[at + i].unicode(), http[i])) return 0;
    }
    qsizetype p = at + 4;
    if (isAsciiCaseless(text[p].unicode(), u's')) ++p;
    if (n - p < 3 || text[p] != u':' || text[p + 1] != u'/' || text[p + 2] != u'/') return 0;
    return p + 3 - at;
}

// A run of host characters and its last dot that has two letters after it. The pattern's greedy host
// part backtracks to exactly that dot, whichever position of the run the match starts at.
struct Run
{
    qsizetype start = -1;
    qsizetype end = -1;
    qsizetype lastLinkDot = -1;

    bool contains(qsizetype p) const { return p >= start && p < end; }
};

Run scanRun(QStringView text, qsizetype from)
{
    Run run;
    run.start = from;
    qsizetype p = from;
    const qsizetype n = text.size();
    while (p < n && isHostChar(text[p].unicode())) ++p;
    run.end = p;
    for (qsizetype e = run.end - 3; e >= from; --e) {
        if (text[e] == u'.' && isLetter(text[e + 1].unicode()) && isLetter(text[e + 2].unicode())) {
            run.lastLinkDot = e;
            break;
        }
    }
    return run;
}

} // namespace

QList<LinkScanner::Match> LinkScanner::matches(QStringView text)
{
    QList<Match> found;
    const qsizetype n = text.size();
    // Two remembered runs: the one under the cursor, and the one after a scheme, which the cursor
    // reaches a few characters later. Each run is then scanned at most twice.
    Run here, afterScheme;

    // The tail "host.tld(/path)?" starting at q, or -1.
    auto tailEnd = [&](qsizetype q, Run &cache) -> qsizetype {
        if (q >= n || !isHostChar(text[q].unicode())) return -1;
        if (!cache.contains(q)) {
            if (here.contains(q)) cache = here;
            else if (afterScheme.contains(q)) cache = afterScheme;
            else cache = scanRun(text, q);
        }
        if (cache.lastLinkDot < q + 1) return -1;
        qsizetype end = cache.lastLinkDot + 1;
        while (end < n && isLetter(text[end].unicode())) ++end;
        if (end < n && text[end] == u'/') {
            ++end;
            while (end < n && !isSpace(text[end].unicode())) ++end;
        }
        return end;
    };

    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = -1;
        // With a scheme in front, the pattern never falls back to matching without it here: the
        // letters of "http" are followed by ":", so no link can start at this position without it.
        if (const qsizetype scheme = schemeLength(text, pos)) end = tailEnd(pos + scheme, afterScheme);
        else end = tailEnd(pos, here);
        if (end < 0) {
            ++pos;
            continue;
        }
        found.append(Match{pos, end - pos});
        pos = end;
    }
    return found;
}

} // namespace orvo::threat
