/*
 * Checks how SharedScan recognises scan links. Only the raradad scheme with host scan counts, in
 * any letter case and with any path, query or fragment. isScanLink, handleLink and handleLinkAsync
 * must agree on every row. Handling a link leaves nothing for take to return.
 */
#include "app/threat/shared_scan.h"

#include "threat/threat_fixtures.h"

#include <QtTest>

using namespace orvo::threat;

class SharedScanTest : public QObject
{
    Q_OBJECT

private slots:
    void recognition_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("scan");
        QTest::newRow("scan link") << QStringLiteral("raradad://scan") << true;
        QTest::newRow("query is never read") << QStringLiteral("raradad://scan?type=message&value=hello") << true;
        QTest::newRow("upper-case scheme and host") << QStringLiteral("RARADAD://SCAN/x#y") << true;
        QTest::newRow("another host") << QStringLiteral("raradad://login?code=1") << false;
        QTest::newRow("another scheme, host scan") << QStringLiteral("orvovpn://scan?type=message&value=hello") << false;
        QTest::newRow("web link") << QStringLiteral("https://scan/") << false;
        // Without "//" there is no host, so this does not count.
        QTest::newRow("no host") << QStringLiteral("raradad:scan") << false;
        QTest::newRow("garbage") << QStringLiteral("::%%//") << false;
    }

    void recognition()
    {
        QFETCH(QString, link);
        QFETCH(bool, scan);
        const QUrl url(link);
        QCOMPARE(SharedScan::isScanLink(url), scan);
        // handleLink and its async form both return whether the link was a scan link.
        QCOMPARE(SharedScan::handleLink(url), scan);
        QCOMPARE(threat_test::await(SharedScan::handleLinkAsync(url)), scan);
    }

    void takeYieldsNothing()
    {
        // The same link twice asks twice, and nothing is ever pending.
        const QUrl link(QStringLiteral("raradad://scan?type=url&value=x"));
        QVERIFY(threat_test::await(SharedScan::handleLinkAsync(link)));
        QVERIFY(threat_test::await(SharedScan::handleLinkAsync(link)));
        // take yields an empty optional, even after the same link was handled twice.
        QVERIFY(!threat_test::await(SharedScan::take()).has_value());
    }
};

QTEST_GUILESS_MAIN(SharedScanTest)
#include "shared_scan_test.moc"
