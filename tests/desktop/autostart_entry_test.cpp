// The autostart entry behind "Open at login": its text (a program path the desktop must run as
// written), what reads as on or off, and a folder that refuses the file.

#include "app/desktop/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using orvo::desktop::AutostartEntry;
using orvo::desktop::AutostartState;

class AutostartEntryTest : public QObject
{
    Q_OBJECT
private:
    // One temporary folder serves all test functions; cleanup removes the entry file after each.
    QTemporaryDir config;

    // A fresh AutostartEntry on each call, always at the same path under the temporary folder.
    AutostartEntry entry() const
    {
        return AutostartEntry(config.filePath(QStringLiteral("autostart/orvo-vpn.desktop")));
    }

    // Writes bytes verbatim, bypassing AutostartEntry's formatting, so read() can be tested on any
    // text.
    void writeRaw(const QByteArray &text) const
    {
        QDir().mkpath(config.filePath(QStringLiteral("autostart")));
        QFile file(entry().path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    // QtTest runs this after every test function, so each one starts with no entry file.
    void cleanup() { QFile::remove(entry().path()); }

    void defaultPathFollowsTheConfigFolder()
    {
        // qgetenv returns empty both when the variable is unset and when it is empty; in that case
        // it is unset again at the end.
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/somewhere/config");
        QCOMPARE(AutostartEntry::defaultPath(), QStringLiteral("/somewhere/config/autostart/orvo-vpn.desktop"));
        // A relative value is not a config folder.
        qputenv("XDG_CONFIG_HOME", "relative");
        // With a relative value the path falls back to .config under the home folder.
        QCOMPARE(AutostartEntry::defaultPath(),
                 QDir::homePath() + QStringLiteral("/.config/autostart/orvo-vpn.desktop"));
        qputenv("XDG_CONFIG_HOME", before);
        if (before.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    }

    void execLineQuotesTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/orvo_vpn") << false
                               << QStringLiteral("Exec=\"/usr/bin/orvo_vpn\"");
        QTest::newRow("tray") << QStringLiteral("/usr/bin/orvo_vpn") << true
                              << QStringLiteral("Exec=\"/usr/bin/orvo_vpn\" --tray");
        QTest::newRow("space") << QStringLiteral("/home/a b/orvo_vpn") << false
                               << QStringLiteral("Exec=\"/home/a b/orvo_vpn\"");
        // Quote, dollar, backtick: a backslash each, then doubled by the string rule; % becomes %%.
        QTest::newRow("shell characters") << QStringLiteral("/opt/x\"$`y/100%/orvo_vpn") << false
                                          << QStringLiteral("Exec=\"/opt/x\\\\\"\\\\$\\\\`y/100%%/orvo_vpn\"");
        // One backslash in the path becomes four: escaped once, then doubled by the string rule.
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/orvo_vpn") << false
                                   << QStringLiteral("Exec=\"/opt/a\\\\\\\\b/orvo_vpn\"");
    }

    void execLineQuotesTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(bool, tray);
        QFETCH(QString, exec);
        // The first state field turns the entry on, the second adds --tray; the text is split into
        // lines and checked line by line.
        const QStringList lines = AutostartEntry::contents({true, tray}, program).split(u'\n');
        QVERIFY(lines.contains(exec));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=Orvo VPN")));
    }

    void writesReadsAndRemoves()
    {
        AutostartEntry autostart = entry();
        // With no file, read() returns the default state.
        QCOMPARE(autostart.read(), AutostartState{});
        QVERIFY2(autostart.write({true, true}, QStringLiteral("/usr/lib/orvo-vpn/orvo_vpn")),
                 qPrintable(autostart.error()));
        QCOMPARE(autostart.read(), (AutostartState{true, true}));
        QVERIFY(autostart.write({true, false}, QStringLiteral("/usr/lib/orvo-vpn/orvo_vpn")));
        QCOMPARE(autostart.read(), (AutostartState{true, false}));
        // Writing "off" deletes the file, and the program path may then be empty.
        QVERIFY(autostart.write({false, false}, QString()));
        QVERIFY(!QFile::exists(autostart.path()));
        QCOMPARE(autostart.read(), AutostartState{});
        // Turning off what is off is no failure.
        QVERIFY(autostart.write({false, true}, QString()));
    }

    void whatReadsAsOff_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("tray");
        // Only this row reads as on. When an entry reads as off, tray reads false even if the Exec
        // line carries --tray.
        QTest::newRow("ours") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/orvo_vpn\" --tray\n") << true << true;
        QTest::newRow("hidden by the desktop")
            << QByteArray("[Desktop Entry]\nExec=orvo_vpn\nHidden=true\n") << false << false;
        QTest::newRow("turned off in the session settings")
            << QByteArray("[Desktop Entry]\nExec=orvo_vpn --tray\nX-GNOME-Autostart-enabled=false\n") << false << false;
        QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nName=Orvo VPN\n") << false << false;
        QTest::newRow("Exec in another group")
            << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action tray]\nExec=orvo_vpn --tray\n") << false << false;
        // The explicit length of 10 keeps the leading NUL byte in the array.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[Desktop", 10) << false << false;
    }

    void whatReadsAsOff()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, on);
        QFETCH(bool, tray);
        writeRaw(text);
        QCOMPARE(entry().read(), (AutostartState{on, tray}));
    }

    void refusedWritesSayWhy()
    {
        AutostartEntry autostart = entry();
        // A relative program path is refused with an error, and no file is created.
        QVERIFY(!autostart.write({true, false}, QStringLiteral("relative/orvo_vpn")));
        QVERIFY(!autostart.error().isEmpty());
        QVERIFY(!QFile::exists(autostart.path()));

        // The autostart folder is a file: nothing can be written there.
        QTemporaryDir other;
        // A plain file named autostart stands where the entry's folder should be, so the folder
        // cannot exist as a directory; the error must name autostart.
        QFile blocker(other.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartEntry blocked(other.filePath(QStringLiteral("autostart/orvo-vpn.desktop")));
        QVERIFY(!blocked.write({true, false}, QStringLiteral("/usr/bin/orvo_vpn")));
        QVERIFY(blocked.error().contains(QStringLiteral("autostart")));
    }
};

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "autostart_entry_test.moc"
