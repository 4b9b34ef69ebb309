/*
 * Checks that EcmaRegex gives ECMAScript results where PCRE's own reading differs. The matches
 * test is driven by matches_data, where each row gives a pattern, a case flag, a text and the
 * expected first match as start and length, with start -1 meaning no match. groupsAndGlobalSearch
 * covers capture groups, how matchAll steps past empty matches, and empty input.
 * refusesWhatItCannotTranslate expects the constructor to throw std::invalid_argument.
 */
#include "app/threat/ecma_regex.h"

#include <QtTest>

using namespace orvo::threat;
using namespace Qt::StringLiterals;

// The translation of ECMAScript patterns: each row is a case where PCRE's own reading differs.
class EcmaRegexTest : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start"); // -1: no match
        QTest::addColumn<int>("length");
        // These three characters count as white space in ECMAScript, so a\sb spans all three units
        // of each text: start 0, length 3.
        QTest::newRow("\\s takes a no-break space") << u"a\\sb"_s << false << u"a\u00A0b"_s << 0 << 3;
        QTest::newRow("\\s takes U+2028") << u"a\\sb"_s << false << u"a\u2028b"_s << 0 << 3;
        QTest::newRow("\\s takes U+3000") << u"a\\sb"_s << false << u"a\u3000b"_s << 0 << 3;
        QTest::newRow("\\s leaves U+0085") << u"a\\sb"_s << false << u"a\u0085b"_s << -1 << 0;
        QTest::newRow("\\s leaves U+180E") << u"a\\sb"_s << false << u"a\u180Eb"_s << -1 << 0;
        QTest::newRow("[^\\s]* stops at U+205F") << u"[^\\s]*"_s << false << u"ab\u205Fc"_s << 0 << 2;
        // U+FEFF is white space here, so \S+ skips it and matches "ab" from 1 with length 2.
        QTest::newRow("\\S leaves U+FEFF") << u"\\S+"_s << false << u"\uFEFFab"_s << 1 << 2;
        QTest::newRow(". leaves \\r") << u"a.b"_s << false << u"a\rb"_s << -1 << 0;
        QTest::newRow(". leaves U+2029") << u"a.b"_s << false << u"a\u2029b"_s << -1 << 0;
        QTest::newRow(". takes U+0085") << u"a.b"_s << false << u"a\u0085b"_s << 0 << 3;
        // U+1F600 is stored as a surrogate pair, and "." takes one UTF-16 unit, so ^.{2}$ covers
        // the whole two-unit string.
        QTest::newRow(". is one code unit") << u"^.{2}$"_s << false << u"\U0001F600"_s << 0 << 2;
        QTest::newRow("a lone surrogate is a character") << u"^.$"_s << false << QString(QChar(0xD800)) << 0 << 1;
        QTest::newRow("[a-z]/i leaves the long s") << u"^[a-z]+$"_s << true << u"\u017F"_s << -1 << 0;
        QTest::newRow("[a-z]/i leaves the Kelvin sign") << u"^[a-z]+$"_s << true << u"\u212A"_s << -1 << 0;
        QTest::newRow("[a-z]/i leaves the dotless i") << u"^[a-z]+$"_s << true << u"\u0131"_s << -1 << 0;
        QTest::newRow("[a-z]/i takes upper case") << u"^[a-z]+$"_s << true << u"AbZ"_s << 0 << 3;
        QTest::newRow("s/i leaves the long s") << u"https"_s << true << u"http\u017F"_s << -1 << 0;
        QTest::newRow("$ only at the very end") << u"a$"_s << false << u"a\n"_s << -1 << 0;
        // An empty class can never match, so "a]" is not taken as "a" followed by a literal
        // bracket.
        QTest::newRow("[] matches nothing") << u"a[]"_s << false << u"a]"_s << -1 << 0;
        QTest::newRow("[^] matches a line break") << u"a[^]b"_s << false << u"a\nb"_s << 0 << 3;
        QTest::newRow("\\d is ASCII") << u"\\d"_s << false << u"\u0663"_s << -1 << 0;
        // In ECMAScript \v is only the vertical tab, so a line feed does not match it.
        QTest::newRow("\\v is one character") << u"\\v"_s << false << u"\n"_s << -1 << 0;
        QTest::newRow("\\u escape") << u"\\u00e9"_s << false << u"x\u00E9"_s << 1 << 1;
        // "[[:a]" is just a class of '[', ':' and 'a', so ':' matches at 0 with length 1.
        QTest::newRow("[[:alpha:]] is not a POSIX class") << u"[[:a]"_s << false << u":"_s << 0 << 1;
        QTest::newRow("escaped slash") << u"a\\/b"_s << false << u"a/b"_s << 0 << 3;
    }

    void matches()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        const EcmaRegex re(pattern, caseInsensitive);
        const auto found = re.match(text);
        // On failure the translated pattern is printed, so a wrong translation shows next to the
        // failing row.
        QVERIFY2(found.has_value() == (start >= 0), qPrintable(re.translated()));
        if (found) {
            QCOMPARE(int(found->start), start);
            QCOMPARE(int(found->length), length);
        }
    }

    void groupsAndGlobalSearch()
    {
        const EcmaRegex re(u"(a)|(b)"_s);
        const auto all = re.matchAll(u"xaby"_s);
        QCOMPARE(all.size(), 2);
        // groups[0] is the first capture group, not the whole match, and each entry is a (start,
        // length) pair: "a" sits at 1 in "xaby". The group that did not take part is nullopt.
        QCOMPARE(all[0].groups[0], std::optional(std::pair<qsizetype, qsizetype>(1, 1)));
        QCOMPARE(all[0].groups[1], std::nullopt);
        QCOMPARE(all[1].groups[1], std::optional(std::pair<qsizetype, qsizetype>(2, 1)));
        // An empty match moves the search on by one unit.
        QCOMPARE(EcmaRegex(u"x*"_s).matchAll(u"ab"_s).size(), 3);
        // A null view holds no 'a', but ^$ still matches it as empty input.
        QVERIFY(!EcmaRegex(u"a"_s).match(QStringView()));
        QVERIFY(EcmaRegex(u"^$"_s).match(QStringView()));
    }

    void refusesWhatItCannotTranslate_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseInsensitive");
        // \S inside a character class is among the constructs the constructor refuses.
        QTest::newRow("\\S in a class") << u"[\\S]"_s << false;
        QTest::newRow("non-ASCII letter, case-insensitive") << u"\u00E9"_s << true;
        QTest::newRow("unknown letter escape") << u"\\p{L}"_s << false;
        QTest::newRow("backreference") << u"(a)\\1"_s << false;
        QTest::newRow("unterminated class") << u"[ab"_s << false;
        QTest::newRow("short \\u") << u"\\u12"_s << false;
    }

    void refusesWhatItCannotTranslate()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, caseInsensitive);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EcmaRegex(pattern, caseInsensitive));
    }
};

QTEST_GUILESS_MAIN(EcmaRegexTest)
#include "ecma_regex_test.moc"
