/*
 * Tests ScamRules::analyse, which yields a score, an ordered list of reasons and a list of
 * extracted links, and also tests _hostOf, escalateWith and the shortener table. Link extraction
 * is checked in two ways. Some rows compare against fixed expected lists. The checkSame helper
 * runs the _urlRe pattern through EcmaRegex::matchAll and requires LinkScanner::matches to give
 * exactly the same spans, on hand-picked text and on randomly built text. Taken together, the
 * scoring rows fix the weight of each rule, and the escalation rows fix how link lookup verdicts
 * change the final ScanVerdict.
 */
#include "app/threat/ecma_regex.h"
#include "app/threat/link_scanner.h"
#include "app/threat/scam_rules.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace orvo::threat;
using namespace Qt::StringLiterals;

// ScanVerdict must be registered as a metatype before QTest can use it as a data column type or
// inside a QList column.
Q_DECLARE_METATYPE(orvo::threat::ScanVerdict)

class ScamRulesTest : public QObject
{
    Q_OBJECT

private:
    // Gives the reference answer: each EcmaRegex match of the link pattern is turned into a
    // LinkScanner::Match with the same start and length. This lets the two lists be compared
    // directly.
    static QList<LinkScanner::Match> regexMatches(const QString &text)
    {
        QList<LinkScanner::Match> out;
        for (const EcmaRegex::Match &m : ScamRules::_urlRe().matchAll(text)) out.append({m.start, m.length});
        return out;
    }

    // Builds a readable failure text by joining the matched substrings with " | ".
    static QString describe(const QString &text, const QList<LinkScanner::Match> &ms)
    {
        QStringList parts;
        for (const auto &m : ms) parts << text.mid(m.start, m.length);
        return parts.join(QStringLiteral(" | "));
    }

    // The lists must agree in count, order, start and length. The failure message shows the first
    // 300 characters of the input and both readings.
    void checkSame(const QString &text)
    {
        const auto expected = regexMatches(text);
        const auto actual = LinkScanner::matches(text);
        if (expected != actual) {
            QFAIL(qPrintable(QStringLiteral("input [%1]\n regex:   %2\n scanner: %3")
                                 .arg(text.left(300), describe(text, expected), describe(text, actual))));
        }
    }

private slots:
    // The expected scores in these rows imply these weights: pressure 2, payment 3, credentials 3,
    // impersonation 1, link 1, shortener 2, lookalike 3.
    void scores_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("reasons");
        const QString shortLink = QStringLiteral("bit.ly/x9");
        QTest::newRow("empty") << QString() << 0 << QStringList{};
        QTest::newRow("parcel only") << QStringLiteral("Your parcel is held at customs") << 1
                                     << QStringList{ScamRules::kImpersonation};
        // 2 for pressure + 3 for credentials + 1 for the link + 2 for the shortener = 8. The
        // reasons come in a fixed order, not in the order the words appear in the text.
        QTest::newRow("urgent credentials shortener")
            << QStringLiteral("URGENT: verify your account at ") + shortLink << 8
            << QStringList{ScamRules::kPressure, ScamRules::kCredentials, ScamRules::kLink, ScamRules::kShortener};
        QTest::newRow("all keyword rules in order")
            << QStringLiteral("Final notice: claim your prize, confirm your password, fedex") << 9
            << QStringList{ScamRules::kPressure, ScamRules::kPayment, ScamRules::kCredentials, ScamRules::kImpersonation};
        // Keywords are found inside other words, so this text still scores 3 + 1 = 4 with no whole
        // word in it.
        QTest::newRow("no word boundaries") << QStringLiteral("potato atoll hotpot") << 4
                                            << QStringList{ScamRules::kCredentials, ScamRules::kImpersonation};
        // A missing space between the number and "hours" still counts as pressure.
        QTest::newRow("within hours") << QStringLiteral("reply within 24hours") << 2 << QStringList{ScamRules::kPressure};
        QTest::newRow("you've won") << QStringLiteral("You've won!") << 3 << QStringList{ScamRules::kPayment};
        // The gap between "you" and "won" is bounded: "'ve " passes, but " have " is too long, so
        // the row scores 0.
        QTest::newRow("you have won") << QStringLiteral("you have won") << 0 << QStringList{};
        QTest::newRow("one-time code") << QStringLiteral("your one-time code") << 3 << QStringList{ScamRules::kCredentials};
        QTest::newRow("file name is a link") << QStringLiteral("see file.txt") << 1 << QStringList{ScamRules::kLink};
        // Each reason is added only once, so two shortened links give 1 + 2 = 3, not 6.
        QTest::newRow("two shorteners count once")
            << QStringLiteral("bit.ly/a and tinyurl.com/b") << 3 << QStringList{ScamRules::kLink, ScamRules::kShortener};
        QTest::newRow("shortener subdomain") << QStringLiteral("go to www.bit.ly/a") << 3
                                             << QStringList{ScamRules::kLink, ScamRules::kShortener};
        // "habit.ly" ends with the letters of a shortener but is a different host, so only the
        // link point is given.
        QTest::newRow("only the letters of a shortener") << QStringLiteral("go to habit.ly/a") << 1
                                                         << QStringList{ScamRules::kLink};
        // Two punycode hosts give one lookalike reason: 1 + 3 = 4.
        QTest::newRow("two punycode links count once")
            << QStringLiteral("xn--pple-43d.com and xn--80ak6aa92e.com") << 4
            << QStringList{ScamRules::kLink, ScamRules::kLookalike};
        QTest::newRow("punycode in a later label") << QStringLiteral("login.xn--pple-43d.com") << 4
                                                   << QStringList{ScamRules::kLink, ScamRules::kLookalike};
        // "xn--" counts only at the start of a label, so here only the link point is given.
        QTest::newRow("xn-- inside a label") << QStringLiteral("fooxn--bar.com") << 1 << QStringList{ScamRules::kLink};
        // The host is read from the authority alone, whatever the path holds.
        QTest::newRow("shortener, path a strict parse refuses") << QStringLiteral("open bit.ly/a<b>{c}|d^e`f\\g") << 3
                                                                << QStringList{ScamRules::kLink, ScamRules::kShortener};
        QTest::newRow("shortener, quote in the path") << QStringLiteral("bit.ly/abc\"") << 3
                                                      << QStringList{ScamRules::kLink, ScamRules::kShortener};
        QTest::newRow("lookalike, path a strict parse refuses") << QStringLiteral("xn--pple-43d.com/a|b") << 4
                                                                << QStringList{ScamRules::kLink, ScamRules::kLookalike};
        // The shortener reason comes before the lookalike reason even though the lookalike host is
        // first in the text: 1 + 2 + 3 = 6.
        QTest::newRow("shortener and lookalike order")
            << QStringLiteral("xn--pple-43d.com then t.co/z") << 6
            << QStringList{ScamRules::kLink, ScamRules::kShortener, ScamRules::kLookalike};
    }

    void scores()
    {
        QFETCH(QString, text);
        const ScamRules rules = ScamRules::analyse(text);
        QTEST(rules.score, "score");
        QTEST(rules.reasons, "reasons");
    }

    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        // The trailing full stop and the closing bracket are dropped. The opening bracket is not
        // part of the match.
        QTest::newRow("full stop and bracket dropped")
            << QStringLiteral("Go to example.com. Or (see example.org/a).") << QStringList{"example.com", "example.org/a"};
        // The whole run of trailing marks from the set .,;:)] is trimmed, not just the last one.
        QTest::newRow("run of trailing marks") << QStringLiteral("x.io/a.,;:)]") << QStringList{"x.io/a"};
        // Duplicates are removed and the first one is kept.
        QTest::newRow("same link twice") << QStringLiteral("a.com then a.com") << QStringList{"a.com"};
        // Duplicates are compared with case, so links that differ only in letter case are both
        // kept.
        QTest::newRow("letter case kept apart") << QStringLiteral("Example.com example.com")
                                                << QStringList{"Example.com", "example.com"};
        // The '@' splits an address into two matches. A dotted local part becomes a link of its
        // own.
        QTest::newRow("e-mail address") << QStringLiteral("mail john.doe@example.com")
                                        << QStringList{"john.doe", "example.com"};
        // "john" has no dot, so only the domain after '@' is extracted.
        QTest::newRow("e-mail without dotted name") << QStringLiteral("mail john@example.com") << QStringList{"example.com"};
        // '!', '?' and quotes are not among the trimmed marks, so they stay at the end.
        QTest::newRow("marks that stay") << QStringLiteral("a.com/x! b.com/y? c.com/\"z\"")
                                         << QStringList{"a.com/x!", "b.com/y?", "c.com/\"z\""};
        // Commas are trimmed only at the end. Commas inside a path are kept.
        QTest::newRow("comma inside a path") << QStringLiteral("a.com/x,y,z next") << QStringList{"a.com/x,y,z"};
        QTest::newRow("scheme kept") << QStringLiteral("HTTPS://Secure.Example.com/login") << QStringList{"HTTPS://Secure.Example.com/login"};
        // The last label must have at least two letters. "b" is too short, and "d1" has a digit.
        QTest::newRow("one-letter ending is not a link") << QStringLiteral("a.b c.d1") << QStringList{};
        // Dotted numbers are not extracted, even with a scheme in front.
        QTest::newRow("raw address is not extracted") << QStringLiteral("http://192.168.0.1/login") << QStringList{};
    }

    void links()
    {
        QFETCH(QString, text);
        QTEST(ScamRules::analyse(text).urls, "urls");
    }

    void hostOf_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("host");
        // The host is lowercased and the path is dropped.
        QTest::newRow("bare") << QStringLiteral("Bit.LY/abc") << QStringLiteral("bit.ly");
        QTest::newRow("scheme any case") << QStringLiteral("HtTpS://Example.COM/x") << QStringLiteral("example.com");
        QTest::newRow("punycode kept as written") << QStringLiteral("xn--pple-43d.com") << QStringLiteral("xn--pple-43d.com");
        // The path is never decoded, so a broken percent escape does not affect the host.
        QTest::newRow("bad escape in the path") << QStringLiteral("a.com/%zz") << QStringLiteral("a.com");
        QTest::newRow("refused characters in the path") << QStringLiteral("bit.ly/\"<>^`{|}") << QStringLiteral("bit.ly");
        QTest::newRow("query and fragment") << QStringLiteral("https://t.co?x=<y>#{z}") << QStringLiteral("t.co");
        // A backslash ends the authority, so the host is what comes before it, not the name after
        // '@'.
        QTest::newRow("backslash ends the authority") << QStringLiteral("http://evil.com\\@bit.ly/") << QStringLiteral("evil.com");
        // An authority with a port that cannot be parsed gives an empty string instead of a
        // partial host.
        QTest::newRow("unparsable port") << QStringLiteral("http://a.com:port/x") << QString();
        QTest::newRow("no host") << QStringLiteral("http:///x") << QString();
        // Userinfo before '@' is removed, and the host is the part after it.
        QTest::newRow("userinfo") << QStringLiteral("http://x.org@evil.com/") << QStringLiteral("evil.com");
    }

    void hostOf()
    {
        QFETCH(QString, link);
        QTEST(ScamRules::_hostOf(link), "host");
    }

    // ECMAScript's meaning of the patterns, where PCRE's differs.
    void ecmaScriptSemantics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("reasons");
        const QStringList link{ScamRules::kLink};
        // In ECMAScript a no-break space is white space, so it ends the path and "y.org" becomes a
        // second link.
        QTest::newRow("no-break space ends a path") << u"a.com/x\u00A0y.org"_s << QStringList{"a.com/x", "y.org"} << link;
        QTest::newRow("line separator ends a path") << u"a.com/x\u2028y.org"_s << QStringList{"a.com/x", "y.org"} << link;
        QTest::newRow("ideographic space ends a path") << u"a.com/x\u3000y"_s << QStringList{"a.com/x"} << link;
        QTest::newRow("narrow and thin spaces end a path") << u"a.com/x\u202Fy b.com/z\u2009w"_s
                                                          << QStringList{"a.com/x", "b.com/z"} << link;
        QTest::newRow("byte order mark ends a path") << u"a.com/x\uFEFFy"_s << QStringList{"a.com/x"} << link;
        // U+0085 is not white space in ECMAScript, so the path runs on through it.
        QTest::newRow("next line does not end a path") << u"a.com/x\u0085y"_s << QStringList{u"a.com/x\u0085y"_s} << link;
        QTest::newRow("long s is not s in a scheme") << u"http\u017F://bit.ly/x"_s << QStringList{"bit.ly/x"}
                                                    << QStringList{ScamRules::kLink, ScamRules::kShortener};
        // The Kelvin sign is not 'k', so the domain stops before it and "example.co" is extracted.
        QTest::newRow("Kelvin sign is not k in a domain") << u"example.co\u212A"_s << QStringList{"example.co"} << link;
        // Without an ASCII letter after the dot there is no link, and so no reason either.
        QTest::newRow("long s is not s in a domain") << u"a.\u017F\u017F"_s << QStringList{} << QStringList{};
        // The gap in the payment rule cannot cross a line terminator, so this text gives no
        // payment reason.
        QTest::newRow("dot stops at a line separator") << u"you\u2028won"_s << QStringList{} << QStringList{};
        QTest::newRow("dot stops at a carriage return") << u"you\rwon"_s << QStringList{} << QStringList{};
        QTest::newRow("dot takes next line") << u"you\u0085won"_s << QStringList{} << QStringList{ScamRules::kPayment};
        // The gap counts UTF-16 units. Two emoji take four units and fit, while three take six and
        // do not.
        QTest::newRow("two emoji are four units") << u"you\U0001F600\U0001F600won"_s << QStringList{}
                                                  << QStringList{ScamRules::kPayment};
        QTest::newRow("three emoji are six units") << u"you\U0001F600\U0001F600\U0001F600won"_s << QStringList{}
                                                   << QStringList{};
        QTest::newRow("one-time across a paragraph separator") << u"one\u2029time code"_s << QStringList{} << QStringList{};
    }

    void ecmaScriptSemantics()
    {
        QFETCH(QString, text);
        const ScamRules rules = ScamRules::analyse(text);
        QTEST(rules.urls, "urls");
        QTEST(rules.reasons, "reasons");
        // Each of these rows is also checked against the scanner, so both readings must agree on
        // these characters.
        checkSame(text);
    }

    void escalation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<ScanVerdict>>("lookups");
        QTest::addColumn<ScanVerdict>("verdict");
        using V = ScanVerdict;
        // The score is 1, coming from the link reason alone.
        const QString oneLink = QStringLiteral("see example.com"); // score 1
        QTest::newRow("empty, no lookups") << QString() << QList<V>{} << V::clean;
        // At score 1, a single suspicious lookup raises the verdict to malicious.
        QTest::newRow("score 1, link suspicious") << oneLink << QList<V>{V::suspicious} << V::malicious;
        QTest::newRow("score 1, link clean") << oneLink << QList<V>{V::clean} << V::clean;
        QTest::newRow("score 1, link unknown") << oneLink << QList<V>{V::unknown} << V::clean;
        // An empty result list stands for a failed lookup, and it leaves the verdict clean.
        QTest::newRow("score 1, lookup failed") << oneLink << QList<V>{} << V::clean;
        // One malicious result is enough, even when an earlier result was clean.
        QTest::newRow("score 1, link malicious") << oneLink << QList<V>{V::clean, V::malicious} << V::malicious;
        // Score 2 gives suspicious without any lookups. The pressure reason alone is worth 2.
        QTest::newRow("score 2") << QStringLiteral("urgent") << QList<V>{} << V::suspicious;
        // Score 4 is 2 + 1 + 1. A clean lookup does not lower the verdict below suspicious.
        QTest::newRow("score 4") << QStringLiteral("urgent parcel at a.com") << QList<V>{V::clean} << V::suspicious;
        // 2 for pressure + 3 for payment = 5, which is enough for malicious without any lookups.
        QTest::newRow("score 5") << QStringLiteral("urgent refund") << QList<V>{} << V::malicious;
    }

    void escalation()
    {
        QFETCH(QString, text);
        QFETCH(QList<ScanVerdict>, lookups);
        QList<UrlScanResult> results;
        // Each verdict is wrapped in a UrlScanResult with an empty second field, which is all
        // escalateWith reads in these rows.
        for (ScanVerdict v : lookups) results.append(UrlScanResult{v, std::nullopt});
        QTEST(ScamRules::analyse(text).escalateWith(results), "verdict");
    }

    // The one-pass scanner must give exactly the regular expression's matches.
    void scannerMatchesPattern_data()
    {
        QTest::addColumn<QString>("text");
        // Long runs and many repeated pieces give the pattern many possible match starts and near
        // misses, so the scanner must agree across all of them.
        const QString longRun = QString(5000, QLatin1Char('a'));
        QTest::newRow("empty") << QString();
        QTest::newRow("long run without a dot") << longRun;
        QTest::newRow("long run ending in a link") << longRun + QStringLiteral(".com");
        QTest::newRow("long run ending in one letter") << longRun + QStringLiteral(".c");
        QTest::newRow("many dots") << QStringLiteral("a.").repeated(3000);
        QTest::newRow("many short links") << QStringLiteral("a.bc").repeated(2000);
        QTest::newRow("dots and digits") << QStringLiteral("1.2-3.a").repeated(1500) + QStringLiteral("b");
        QTest::newRow("schemes back to back") << QStringLiteral("http://").repeated(800) + QStringLiteral("x.io");
        QTest::newRow("scheme inside a run") << QStringLiteral("xhttps://a.bc/d e");
        // Each scheme is followed by a tail that is not a valid host.
        QTest::newRow("scheme without tail") << QStringLiteral("http://a.b https://.cc http://-.de");
        // Misspelled schemes must not be taken as schemes. The rest of each word may still match
        // as a plain domain.
        QTest::newRow("broken scheme") << QStringLiteral("https//a.com http:/b.com httpss://c.com");
        QTest::newRow("long path") << QStringLiteral("a.com/") + QString(4000, QLatin1Char('/')) + QStringLiteral(" b.org");
        // The long s and the Kelvin sign must be treated the same way by both readings, in a
        // scheme, in a domain and in a path.
        QTest::newRow("folded letters") << QStringLiteral("httpſ://a.\u212Aom ſ.ſſ \u212A.\u212A\u212A/p");
        QTest::newRow("non-ASCII white space stays in a path")
            << QStringLiteral("a.com/x\u00A0y\u2028z\u3000w\tq.org");
        QTest::newRow("surrogate pairs") << QStringLiteral("a.com/\U0001F600 \U0001F600b.org\U0001F600");
        QTest::newRow("letters then dot at the end") << QStringLiteral("abc.de.") + QString(3000, QLatin1Char('-'));
    }

    void scannerMatchesPattern()
    {
        QFETCH(QString, text);
        checkSame(text);
    }

    void scannerMatchesPatternOnRandomText()
    {
        // Weighted towards the characters the pattern cares about, so matches and near-misses abound.
        static const QStringList pieces{
            "a", "b", "Z", "x", "m", "q", "0", "7", ".", ".", ".", "-", "/", "/", ":", " ", "\t", "\n",
            "http://", "https://", "HTTP://", "hTtPs://", "http", "https:", "://", "s", "ſ", "\u212A",
            "!", ",", ")", "]", "@", "é", "\u00A0", "\U0001F600", "co", "com", ".io", "xn--", "\r", "\v"};
        // A fixed seed builds the same 30000 texts on every run, so a failure can be reproduced.
        QRandomGenerator rng(20261215);
        for (int round = 0; round < 30000; ++round) {
            QString text;
            // Each text joins between 0 and 39 pieces chosen at random.
            const int count = int(rng.bounded(40));
            for (int i = 0; i < count; ++i) text += pieces[int(rng.bounded(qsizetype(pieces.size())))];
            checkSame(text);
            // QFAIL inside checkSame only returns from checkSame, so the loop checks here and
            // stops at the first failure.
            if (QTest::currentTestFailed()) return;
        }
    }

    void extractionAgreesWithPatternAndTrimRule()
    {
        // The whole extraction step, against the regular-expression form of it.
        const QString text = QStringLiteral(
            "Dear user, (see http://a.example.com/x).\nAlso Bit.ly/Q, bit.ly/Q; and bit.ly/Q] and a.b.cd:. done");
        QStringList expected;
        // This pattern is the trim rule: a run of .,;:)] at the end of the link. Each link is cut
        // where that run starts.
        const EcmaRegex trailing(QStringLiteral(R"([.,;:)\]]+$)"));
        for (const EcmaRegex::Match &m : ScamRules::_urlRe().matchAll(text)) {
            QString link = text.mid(m.start, m.length);
            if (const auto marks = trailing.match(link)) link.truncate(marks->start);
            // Duplicates are removed in order of first appearance with a case-sensitive
            // comparison, so "Bit.ly/Q" and "bit.ly/Q" are both kept.
            if (!expected.contains(link)) expected << link;
        }
        QCOMPARE(ScamRules::analyse(text).urls, expected);
    }

    void shortenerTable()
    {
        const QSet<QString> &hosts = ScamRules::_shorteners();
        // The table must hold exactly 11 hosts.
        QCOMPARE(hosts.size(), 11);
        for (const QString &host : hosts) {
            QCOMPARE(host, host.toLower());
            QVERIFY(!host.startsWith(QLatin1String("www.")));
            QVERIFY(!host.contains(QLatin1Char('/')));
            const ScamRules rules = ScamRules::analyse(QStringLiteral("open ") + host + QStringLiteral("/abc"));
            QVERIFY2(rules.reasons.contains(ScamRules::kShortener), qPrintable(host));
        }
    }
};

QTEST_GUILESS_MAIN(ScamRulesTest)
#include "scam_rules_test.moc"
