// One instance per user, with real processes: a later launch hands its link to the running one and
// leaves; a socket left by a killed instance is taken over; a socket, folder or client of anybody
// else is never trusted. The last case runs the application's own executable twice.

#include "app/desktop/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using orvo::desktop::SingleInstance;

namespace {

// User id the peer runs as, and the owner given to the folder, when a test acts as another user.
constexpr uid_t kNobody = 65534;

// The peer executable sits next to this test's binary.
QString peerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_desktop_instance_peer"));
}

// A peer process; `asUid` runs it as another user (root only).
std::unique_ptr<QProcess> startPeer(const QStringList &arguments, std::optional<uid_t> asUid = std::nullopt)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(peerProgram());
    process->setArguments(arguments);
    if (asUid) {
        const uid_t uid = *asUid;
        // Runs in the child before the peer starts: the group is changed before the user, since a
        // process that has left root can no longer change its group; if either fails the child
        // exits with code 3.
        process->setChildProcessModifier([uid] {
            if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        });
    }
    process->start();
    return process;
}

// Polls in 200 ms steps until a whole line is ready, the timeout passes, or the process has ended
// with nothing new to read; returns the trimmed line, or an empty string if none came.
QString firstLine(QProcess &process, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < timeoutMs) {
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning) break;
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Runs a peer to its end and returns all it printed, trimmed; one still running after 20 s is
// killed and reported as "(timed out)", which matches no expected outcome.
QString runToEnd(const QStringList &arguments, std::optional<uid_t> asUid = std::nullopt)
{
    auto process = startPeer(arguments, asUid);
    if (!process->waitForFinished(20000)) {
        process->kill();
        process->waitForFinished();
        return QStringLiteral("(timed out)");
    }
    return QString::fromUtf8(process->readAllStandardOutput()).trimmed();
}

// Kills and reaps the process, then clears the pointer; a null pointer is left alone.
void stop(std::unique_ptr<QProcess> &process)
{
    if (!process) return;
    process->kill();
    process->waitForFinished(5000);
    process.reset();
}

} // namespace

// Each test gets a fresh temporary root; folder and socket are the paths peers are told to claim,
// and first holds the long-lived primary peer, stopped in cleanup() before the root is removed.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<QProcess> first;
    QString folder;
    QString socket;

private slots:
    void init()
    {
        // QTemporaryDir fills in the trailing XXXXXX so each test gets its own root.
        root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dk-instance-XXXXXX"));
        QVERIFY(root->isValid());
        folder = root->filePath(QStringLiteral("orvo-vpn"));
        socket = folder + QStringLiteral("/instance");
    }

    void cleanup()
    {
        // Stopped before the root is removed so no live process still holds the socket.
        stop(first);
        root.reset();
    }

    // A link with an escaped query, an empty message, and a 5000-character one for the length
    // limit.
    void laterLaunchHandsOverItsLink_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("scan link") << QStringLiteral("raradad://scan?url=https%3A%2F%2Fexample.com%2F%3Fa%3D1");
        QTest::newRow("no link") << QString();
        QTest::newRow("long") << QString(5000, u'x');
    }

    // The first peer becomes primary; a second claim reports handedOver and exits, and the primary
    // prints the message cut to kMaxMessageBytes - 1 characters and keeps running. These messages
    // are ASCII, so characters and bytes count alike; a shorter message comes back whole from
    // left().
    void laterLaunchHandsOverItsLink()
    {
        QFETCH(QString, message);
        first = startPeer({QStringLiteral("claim"), socket, QString()});
        QCOMPARE(firstLine(*first), QStringLiteral("primary"));
        // Only its owner may enter the folder.
        QFileInfo info(folder);
        // No group or other read or search bit on the folder the primary created.
        QCOMPARE(int(info.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)),
                 0);

        QCOMPARE(runToEnd({QStringLiteral("claim"), socket, message}), QStringLiteral("handedOver"));
        const QString expected = message.left(SingleInstance::kMaxMessageBytes - 1);
        QCOMPARE(firstLine(*first), QStringLiteral("got:") + expected);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // SIGKILL gives the process no chance to remove its socket file; a new claim must still become
    // primary and then serve a later claim.
    void killedInstanceIsTakenOver()
    {
        first = startPeer({QStringLiteral("claim"), socket, QString()});
        QCOMPARE(firstLine(*first), QStringLiteral("primary"));
        ::kill(pid_t(first->processId()), SIGKILL);
        first->waitForFinished(5000);
        QVERIFY(QFileInfo::exists(socket)); // left behind

        first = startPeer({QStringLiteral("claim"), socket, QStringLiteral("raradad://scan?url=a")});
        QCOMPARE(firstLine(*first), QStringLiteral("primary"));
        QCOMPARE(runToEnd({QStringLiteral("claim"), socket, QStringLiteral("again")}), QStringLiteral("handedOver"));
        QCOMPARE(firstLine(*first), QStringLiteral("got:again"));
    }

    // A regular file at the socket path makes the claim report unavailable, and the file is
    // neither removed nor changed.
    void somethingElseAtTheSocketIsLeftAlone()
    {
        QVERIFY(QDir().mkpath(folder));
        QFile planted(socket);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("not a socket");
        planted.close();
        QVERIFY(runToEnd({QStringLiteral("claim"), socket, QString()}).startsWith(QStringLiteral("unavailable:")));
        QVERIFY(planted.open(QIODevice::ReadOnly));
        QCOMPARE(planted.readAll(), QByteArray("not a socket"));
    }

    // Needs root: a folder owned by kNobody makes the claim unavailable without creating a socket;
    // then, with the folder back with root and the socket open to all, a raw client running as
    // kNobody gets no answer and the primary prints nothing, while the owner's raw client is
    // answered and heard.
    void foreignFolderOrClientIsRefused()
    {
        if (::geteuid() != 0) QSKIP("needs root to act as another user");
        // A folder of another user: nothing of ours goes in there.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0);
        QVERIFY(runToEnd({QStringLiteral("claim"), socket, QString()}).startsWith(QStringLiteral("unavailable:")));
        QVERIFY(!QFileInfo::exists(socket));
        // Ownership goes back to root so the primary peer, running as root, can use the folder.
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 0) == 0);

        // Another user who reaches the socket anyway is not heard.
        first = startPeer({QStringLiteral("claim"), socket, QString()});
        QCOMPARE(firstLine(*first), QStringLiteral("primary"));
        // Opens the path down to the socket so the other user can connect at all; the refusal then
        // has to come from the primary itself.
        QVERIFY(::chmod(QFile::encodeName(root->path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0777) == 0);
        QCOMPARE(runToEnd({QStringLiteral("raw"), socket, QStringLiteral("raradad://scan?url=evil")}, kNobody),
                 QStringLiteral("unanswered"));
        // Nothing printed within 500 ms: the foreign message was not passed on.
        QVERIFY(!first->waitForReadyRead(500));
        // The owner still is.
        QCOMPARE(runToEnd({QStringLiteral("raw"), socket, QStringLiteral("mine")}), QStringLiteral("answered"));
        QCOMPARE(firstLine(*first), QStringLiteral("got:mine"));
    }

    // Runs the built application with a private HOME and XDG_RUNTIME_DIR, offscreen, so its socket
    // lands at runtime/orvo-vpn/instance. A second launch with a link must exit normally with code
    // 0 while the first keeps running; after the first is killed, a new launch must stay up and
    // answer a raw client.
    void applicationItselfRunsOnce()
    {
        const QString program = qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + QStringLiteral("/orvo_vpn");
        if (!QFileInfo(program).isExecutable()) QSKIP("orvo_vpn is not built");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = root->filePath(QStringLiteral("home"));
        const QString runtime = root->filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
        // Owner-only, as the XDG runtime directory is required to be.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The backend is never reached: the application starts signed out.
        environment.insert(QStringLiteral("ORVO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        const QString appSocket = runtime + QStringLiteral("/orvo-vpn/instance");

        first = std::make_unique<QProcess>();
        first->setProcessEnvironment(environment);
        first->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first->start(program, {});
        // Up to 60 s for the first launch to create its socket before the second launch starts.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(appSocket), 60000);
        QTest::qWait(500);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(program, {QStringLiteral("raradad://scan?url=https%3A%2F%2Fexample.com")});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        // Killed, it leaves its socket; the next launch takes over and stays.
        ::kill(pid_t(first->processId()), SIGKILL);
        first->waitForFinished(5000);
        // The same QProcess is reused, so the environment set above applies to the new launch.
        first->start(program, {});
        QVERIFY(first->waitForStarted());
        // After 3 s it must still be running and must answer a raw client, showing it took over
        // the stale socket instead of handing over to it.
        QTest::qWait(3000);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(runToEnd({QStringLiteral("raw"), appSocket, QString()}), QStringLiteral("answered"));
    }
};

// A QCoreApplication is enough: the suite only drives processes and files.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
