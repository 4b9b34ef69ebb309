// The protection score over every combination of its three inputs, and the score card that shows it.

#include "app/dashboard/nudge_row.h"
#include "app/dashboard/protection_score.h"
#include "app/dashboard/score_card.h"
#include "app/dashboard/score_ring.h"

#include <QLabel>
#include <QtTest>

using namespace orvo::dashboard;

// Checks all eight on/off combinations of Dark Web Monitor, Threat Protection and VPN against the
// ProtectionScore values and texts. It also checks how ScoreCard and ScoreRing show them,
// including the order in which nudges fire and the ring's animation.
class ProtectionScoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Shares are 25 for dwm, 25 for threat and 49.99 for vpn, for a total of 99.99. The centre
    // text rounds to whole numbers except at the top: 49.99 shows "50", 74.99 shows "75", and
    // 99.99 shows as it is. Bands: 0 is Exposed, 25 to 49.99 is Basic, 50 to 74.99 is Strong,
    // 99.99 is Maximum protection. Nudges keep the order dwm, threat, vpn.
    void combinations_data()
    {
        QTest::addColumn<bool>("dwm");
        QTest::addColumn<bool>("threat");
        QTest::addColumn<bool>("vpn");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("tagline");
        QTest::addColumn<QStringList>("nudges");

        const QString full = u"You're fully protected."_qs;
        const QString none = u"Turn on protection to secure your device."_qs;
        // Used in every row where the VPN is off but at least one other layer is on.
        const QString vpnOff = u"You're partly protected \u2014 connect the VPN to reach 99.99%."_qs;
        const QString rest = u"Almost there \u2014 turn on the rest for full protection."_qs;
        const QString dwm = u"Turn on Dark Web Monitor +25%"_qs;
        const QString threat = u"Turn on Threat Protection +25%"_qs;
        const QString vpn = u"Connect VPN +49.99%"_qs;
        QTest::newRow("nothing") << false << false << false << 0.0 << u"0"_qs << u"Exposed"_qs << u"#ff5a5f"_qs << none
                                 << QStringList{dwm, threat, vpn};
        QTest::newRow("dwm") << true << false << false << 25.0 << u"25"_qs << u"Basic"_qs << u"#ffb155"_qs << vpnOff
                             << QStringList{threat, vpn};
        QTest::newRow("threat") << false << true << false << 25.0 << u"25"_qs << u"Basic"_qs << u"#ffb155"_qs << vpnOff
                                << QStringList{dwm, vpn};
        QTest::newRow("vpn") << false << false << true << 49.99 << u"50"_qs << u"Basic"_qs << u"#ffb155"_qs << rest
                             << QStringList{dwm, threat};
        QTest::newRow("dwm threat") << true << true << false << 50.0 << u"50"_qs << u"Strong"_qs << u"#3b82f6"_qs
                                    << vpnOff << QStringList{vpn};
        QTest::newRow("dwm vpn") << true << false << true << 74.99 << u"75"_qs << u"Strong"_qs << u"#3b82f6"_qs << rest
                                 << QStringList{threat};
        QTest::newRow("threat vpn") << false << true << true << 74.99 << u"75"_qs << u"Strong"_qs << u"#3b82f6"_qs
                                    << rest << QStringList{dwm};
        QTest::newRow("all") << true << true << true << 99.99 << u"99.99"_qs << u"Maximum protection"_qs
                             << u"#21c982"_qs << full << QStringList{};
    }

    void combinations()
    {
        QFETCH(bool, dwm);
        QFETCH(bool, threat);
        QFETCH(bool, vpn);
        QFETCH(double, value);
        const ProtectionScore score(dwm, threat, vpn);
        // A tolerance is used because values such as 74.99 come from floating-point sums.
        QVERIFY(qAbs(score.value() - value) < 1e-9);
        // fraction() is value over 99.99. For example, 49.99 / 99.99 is about 0.49995, and all
        // three on gives exactly 1.
        QVERIFY(qAbs(score.fraction() - value / 99.99) < 1e-9);
        QTEST(score.centreText(), "centre");
        QTEST(score.band(), "band");
        QTEST(score.bandColor().name(), "color");
        QTEST(score.tagline(), "tagline");
        QStringList nudges;
        // A nudge line is the action label, a space and the gain, for example "Connect VPN" + " "
        // + "+49.99%".
        for (const ProtectionLayer &layer : score.offLayers()) nudges << layer.actionLabel + u' ' + layer.gainText();
        QTEST(nudges, "nudges");

        // The card shows the same, with the divider only when something is off.
        ScoreCard card({});
        card.setScore(score);
        QTEST(card.ring()->centreText(), "centre");
        QTEST(card.bandLabel()->text(), "band");
        QTEST(card.taglineLabel()->text(), "tagline");
        QCOMPARE(card.nudgeRows().size(), nudges.size());
        // The divider appears exactly when there is at least one nudge, so it is hidden only in
        // the "all" row.
        QCOMPARE(card.dividerShown(), !nudges.isEmpty());
    }

    void nudgesActivateByKey()
    {
        QStringList activated;
        // The callback receives a layer key such as "dwm", "threat" or "vpn" for each clicked
        // nudge.
        ScoreCard card([&](const QString &key) { activated << key; });
        card.resize(420, 320);
        card.setScore(ProtectionScore(false, false, false));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        for (NudgeRow *row : card.nudgeRows()) QTest::mouseClick(row, Qt::LeftButton);
        // With nothing on, clicking the rows top to bottom gives the keys in the order dwm,
        // threat, vpn.
        QCOMPARE(activated, (QStringList{u"dwm"_qs, u"threat"_qs, u"vpn"_qs}));
        // Rows are replaced while one is being clicked: the change is safe.
        card.setScore(ProtectionScore(true, true, false));
        // After the new score only the VPN layer is off, so row 0 is now the vpn nudge.
        QTest::mouseClick(card.nudgeRows().value(0), Qt::LeftButton);
        QCOMPARE(activated.last(), u"vpn"_qs);
    }

    void ringGrowsWhenShownAndEasesAfter()
    {
        ScoreRing ring;
        ring.setScore(0.5, Qt::blue, u"50"_qs);
        // A score set before the first show is not animated yet, so the shown fraction stays 0.
        QCOMPARE(ring.shownFraction(), 0.0); // waits for the first show
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        QTRY_COMPARE(ring.shownFraction(), 0.5);
        // 1.7 is over the top; the target below shows it is clamped to 1.0.
        ring.setScore(1.7, Qt::green, u"99.99"_qs);
        QCOMPARE(ring.targetFraction(), 1.0); // limited to a full circle
        // Right after the change the ring is still easing from 0.5, so it has not reached 1.0 yet.
        QVERIFY(ring.shownFraction() < 1.0);
        QTRY_COMPARE(ring.shownFraction(), 1.0);
    }
};

QTEST_MAIN(ProtectionScoreTest)
#include "protection_score_test.moc"
