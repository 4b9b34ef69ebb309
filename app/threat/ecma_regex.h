#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>

namespace orvo::threat {

// A regular expression with ECMAScript's meaning (no "u" flag), searched over UTF-16 code units.
//
// The threat rules are written in ECMAScript syntax, and three of its rules differ from PCRE's in
// ways that change results: "\s" is ECMAScript's white space (no-break space, U+2028, U+3000, BOM …),
// "." stops only at the four line terminators, and case-insensitive letters never fold outside ASCII
// (the long s and the Kelvin sign are not "s" and "k"). Lengths count UTF-16 units, so an emoji is
// two characters to ".{0,5}". The pattern is translated once into an equivalent PCRE2 pattern and
// matched by the 16-bit library in non-UTF mode, where one code unit is one character.
//
// Supported: literals, ".", classes and ranges, \d \D \w \W \s \S (\S not inside a class), \b \B,
// \t \n \v \f \r \0 \xHH \uHHHH, escaped syntax characters, groups, alternation, greedy and lazy
// quantifiers, lookahead, ^ and $ (no multi-line mode). Case-insensitive patterns must spell their
// letters in ASCII. Anything else throws std::invalid_argument at construction.
class EcmaRegex
{
public:
    struct Match
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QList<std::optional<std::pair<qsizetype, qsizetype>>> groups; // start and length of each group
        bool operator==(const Match &) const = default;
    };

    explicit EcmaRegex(QStringView pattern, bool caseInsensitive = false);
    ~EcmaRegex();
    EcmaRegex(const EcmaRegex &) = delete;
    EcmaRegex &operator=(const EcmaRegex &) = delete;

    // The leftmost match at or after `from`. Safe to call from several threads at once.
    std::optional<Match> match(QStringView text, qsizetype from = 0) const;
    bool isFound(QStringView text) const { return match(text).has_value(); }
    // Successive matches, each search resuming at the end of the previous one (one unit further after
    // an empty match), as a global ECMAScript search does.
    QList<Match> matchAll(QStringView text) const;

    // The PCRE2 pattern the ECMAScript one became (for tests and diagnostics).
    const QString &translated() const { return _translated; }
    static QString translate(QStringView pattern, bool caseInsensitive);

private:
    struct Compiled;
    QString _translated;
    std::unique_ptr<Compiled> _compiled;
};

} // namespace orvo::threat
