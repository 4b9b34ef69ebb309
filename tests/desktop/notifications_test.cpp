// Notifications against a stand-in notification service on a private session bus (the suite runs
// under dbus-run-session): what reaches the service, that a new one replaces the last, and that
// nothing hangs or breaks when no service answers.

#include "app/desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using orvo::desktop::DesktopNotifier;

// Each test gets a fresh notification_server process from init() and loses it in cleanup();
// nextCall() reads the one JSON line that process prints per Notify call.
class NotificationsTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QProcess> server;

    // Starts the server with the artifacts folder under ORVO_TEST_BINARY_DIR for its bubble
    // images, and waits up to 20 s for "ready", so nothing is sent before the service name is
    // registered. The server's stderr passes through to the test's.
    void startServer()
    {
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString shots = QDir(qEnvironmentVariable("ORVO_TEST_BINARY_DIR")).filePath(QStringLiteral("artifacts"));
        server->start(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_desktop_notification_server")),
            {shots});
        QVERIFY(server->waitForReadyRead(20000));
        QCOMPARE(server->readLine().trimmed(), QByteArray("ready"));
    }

    // Waits up to 10 s for data, then keeps waiting in 1 s steps while more arrives, until a whole
    // line is there. If none comes, readLine() returns nothing and the object is empty, so the
    // later comparisons fail instead of blocking.
    QJsonObject nextCall()
    {
        if (!server->canReadLine()) server->waitForReadyRead(10000);
        while (!server->canReadLine() && server->waitForReadyRead(1000)) {
        }
        return QJsonDocument::fromJson(server->readLine()).object();
    }

    // Returns at once when no server runs, since noServiceFallsBackWithoutHanging stops one before
    // cleanup() does.
    void stopServer()
    {
        if (!server) return;
        server->kill();
        server->waitForFinished(5000);
        server.reset();
    }

private slots:
    void initTestCase()
    {
        // Without a session bus every case in the suite is skipped.
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no private session bus (run under dbus-run-session)");
        // Registered so QSignalSpy can store the Route argument of delivered.
        qRegisterMetaType<DesktopNotifier::Route>();
    }

    void init() { startServer(); }
    void cleanup() { stopServer(); }

    void reachesTheNotificationService_data()
    {
        QTest::addColumn<int>("urgency");
        QTest::newRow("normal") << int(DesktopNotifier::Urgency::normal);
        QTest::newRow("critical") << int(DesktopNotifier::Urgency::critical);
    }

    // Checks the reported route, then what the server recorded: app name, icon and desktop entry,
    // summary, the urgency hint as passed, and replaces 0 for a first notification.
    void reachesTheNotificationService()
    {
        QFETCH(int, urgency);
        DesktopNotifier notifier;
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        notifier.notify(QStringLiteral("VPN disconnected"),
                        QStringLiteral("The connection dropped unexpectedly. Your traffic is no longer protected."),
                        DesktopNotifier::Urgency(urgency));
        QTRY_COMPARE(delivered.size(), 1);
        // Argument 2 of delivered is the route the notification took.
        QCOMPARE(delivered.at(0).at(2).value<DesktopNotifier::Route>(), DesktopNotifier::Route::notificationService);
        const QJsonObject call = nextCall();
        QCOMPARE(call.value(QStringLiteral("app")).toString(), QStringLiteral("Orvo VPN"));
        QCOMPARE(call.value(QStringLiteral("icon")).toString(), QStringLiteral("orvo-vpn"));
        QCOMPARE(call.value(QStringLiteral("desktopEntry")).toString(), QStringLiteral("orvo-vpn"));
        QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("VPN disconnected"));
        QCOMPARE(call.value(QStringLiteral("urgency")).toInt(), urgency);
        QCOMPARE(call.value(QStringLiteral("replaces")).toInt(), 0);
    }

    // The second notification must name the id the server gave the first as the one it replaces,
    // and carry its own body.
    void eachReplacesTheLast()
    {
        DesktopNotifier notifier;
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        notifier.notify(QStringLiteral("VPN disconnected"),
                        QStringLiteral("The connection dropped unexpectedly. Your traffic is no longer protected."));
        QTRY_COMPARE(delivered.size(), 1);
        const QJsonObject first = nextCall();
        notifier.notify(QStringLiteral("VPN reconnected"), QStringLiteral("You're protected again."));
        QTRY_COMPARE(delivered.size(), 2);
        const QJsonObject second = nextCall();
        QCOMPARE(second.value(QStringLiteral("replaces")).toInt(), first.value(QStringLiteral("id")).toInt());
        QCOMPARE(second.value(QStringLiteral("body")).toString(), QStringLiteral("You're protected again."));
    }

    // With the server killed nobody owns the service name; delivered still fires once, with
    // Route::none. Starting the server again at the end gives cleanup() a process to stop, as in
    // every other test.
    void noServiceFallsBackWithoutHanging()
    {
        stopServer();
        DesktopNotifier notifier;
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        notifier.notify(QStringLiteral("VPN disconnected"), QStringLiteral("nobody listens"));
        // No tray is shown offscreen, so it goes nowhere, and says so.
        QTRY_COMPARE(delivered.size(), 1);
        QCOMPARE(delivered.at(0).at(2).value<DesktopNotifier::Route>(), DesktopNotifier::Route::none);
        startServer();
    }
};

QTEST_MAIN(NotificationsTest)
#include "notifications_test.moc"
