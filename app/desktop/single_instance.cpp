/*
 * Makes one process per user the listener on a local socket and lets later launches pass it one
 * line of text. claim first secures the socket's folder and takes a lock file beside the socket.
 * It then tries to hand the message to a running listener, and only when nobody answers does it
 * remove a stale socket file and listen. The protocol is one newline-terminated line from the
 * client, answered by the listener with "ok\n". Both sides reject a peer whose user id differs
 * from their own, and failures leave a reason in lastProblem.
 */
#include "app/desktop/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace orvo::desktop {

namespace {

constexpr int kClientTimeoutMs = 2000;
// The listener's only reply; the client counts a handover as taken only on exactly these bytes.
const QByteArray kTaken = QByteArrayLiteral("ok\n");

#ifdef Q_OS_UNIX
std::optional<uid_t> peerUid(qintptr descriptor)
{
    // Yields no uid for an invalid descriptor or when the kernel query fails, and isSameUser
    // treats that as a different user.
    if (descriptor < 0) return std::nullopt;
#ifdef SO_PEERCRED
    // SO_PEERCRED gives the peer's credentials where it exists; elsewhere getpeereid supplies the
    // uid.
    struct ucred credentials
    {
    };
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0) return std::nullopt;
    return uid;
#endif
}

bool isSameUser(qintptr descriptor)
{
    const std::optional<uid_t> uid = peerUid(descriptor);
    return uid && *uid == ::geteuid();
}

// The folder holds the socket everybody else must not reach or replace: ours alone, no symlink.
QString privateFolderProblem(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // mkdir with 0700 either creates the folder or fails with EEXIST when something is already
    // there, which the checks below then vet.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QStringLiteral("cannot create ") + folder;
    struct stat info
    {
    };
    // lstat rather than stat, so a symlink in the folder's place is seen as a symlink and fails
    // the directory test.
    if (::lstat(native.constData(), &info) != 0) return QStringLiteral("cannot read ") + folder;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return folder + QStringLiteral(" is not our own folder");
    // Group or other permission bits are cleared rather than refused; only a failing chmod counts
    // as a problem.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return folder + QStringLiteral(" is open to other users");
    return {};
}

// A socket file left by a crashed instance of ours may go; anything else stays where it is.
bool removeStaleSocket(const QString &path, QString &problem)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    // Nothing at the path is fine, but the return is true only for ENOENT.
    if (::lstat(native.constData(), &info) != 0) return errno == ENOENT;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        problem = path + QStringLiteral(" is not a socket of ours");
        return false;
    }
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        problem = QStringLiteral("cannot remove the stale ") + path;
        return false;
    }
    return true;
}
#else
bool isSameUser(qintptr)
{
    // The pipe is created for the current user only (UserAccessOption).
    return true;
}
QString privateFolderProblem(const QString &)
{
    return {};
}
bool removeStaleSocket(const QString &path, QString &)
{
    return QLocalServer::removeServer(path);
}
#endif

} // namespace

QString SingleInstance::defaultSocketPath()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is set, absolute and an existing folder. Otherwise the
    // euid names a folder under /tmp, e.g. /tmp/orvo-vpn-1000/instance for uid 1000.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/orvo-vpn/instance");
    return QStringLiteral("/tmp/orvo-vpn-%1/instance").arg(::geteuid());
#else
    return QStringLiteral("orvo-vpn-instance-") + qEnvironmentVariable("USERNAME");
#endif
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent) : QObject(parent), path(std::move(socketPath))
{
    connect(&server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
}

SingleInstance::~SingleInstance()
{
    server.close();
}

SingleInstance::Claim SingleInstance::claim(const QString &message)
{
    lastProblem.clear();
    if (path.isEmpty()) {
        lastProblem = QStringLiteral("no socket path");
        return Claim::unavailable;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (QString problem = privateFolderProblem(folder); !problem.isEmpty()) {
        lastProblem = problem;
        return Claim::unavailable;
    }
    // Two launches at once must not both find the socket stale and both listen.
    QLockFile lock(folder + QStringLiteral("/instance.lock"));
    if (!lock.tryLock(kAnswerTimeoutMs)) {
        lastProblem = QStringLiteral("another launch holds the start-up lock");
        return Claim::unavailable;
    }
    switch (_handOver(message)) {
    case Handover::taken:
        return Claim::handedOver;
    case Handover::refused:
        return Claim::unavailable;
    case Handover::nobody:
        break;
    }
    return _listen() ? Claim::primary : Claim::unavailable;
}

SingleInstance::Handover SingleInstance::_handOver(const QString &message)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerTimeoutMs)) {
        const auto error = socket.error();
        // No server or a refused connection means there is no live listener, so the caller goes on
        // to listen. Any other connect failure counts as refused.
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return Handover::nobody;
        lastProblem = QStringLiteral("the running instance cannot be reached: ") + socket.errorString();
        return Handover::refused;
    }
    if (!isSameUser(socket.socketDescriptor())) {
        lastProblem = QStringLiteral("the socket is held by another user");
        return Handover::refused;
    }
    // The line is cut to kMaxMessageBytes - 1 bytes and its newlines become spaces. With the
    // terminator it is therefore at most kMaxMessageBytes bytes, and the listener sees a single
    // line.
    QByteArray line = message.toUtf8().left(kMaxMessageBytes - 1);
    line.replace('\n', ' ');
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) {
        lastProblem = QStringLiteral("the running instance did not take the message");
        return Handover::refused;
    }
    QByteArray answer;
    // Reads only as many bytes as are still missing from kTaken, with each wait bounded by
    // kAnswerTimeoutMs.
    while (answer.size() < kTaken.size() && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.read(kTaken.size() - answer.size());
    if (answer != kTaken) {
        lastProblem = QStringLiteral("the running instance did not answer");
        return Handover::refused;
    }
    return Handover::taken;
}

bool SingleInstance::_listen()
{
    // This runs under the lock after no listener answered, so any socket file still present
    // belongs to no live instance.
    if (!removeStaleSocket(path, lastProblem)) return false;
    // Restricts the socket to the current user; the peer uid check in _accept applies on top of
    // this.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(path)) {
        lastProblem = QStringLiteral("cannot listen on ") + path + QStringLiteral(": ") + server.errorString();
        return false;
    }
    return true;
}

void SingleInstance::_accept()
{
    while (QLocalSocket *socket = server.nextPendingConnection()) {
        // Parenting to this makes every accepted socket go with the SingleInstance; once
        // disconnected, a socket also deletes itself.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that never finishes its line is dropped, not waited for.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The property makes each connection get at most one answer, even if more data arrives
            // after the line.
            if (socket->property("orvoAnswered").toBool()) return;
            if (!socket->canReadLine()) {
                // Without a complete line, a buffer of kMaxMessageBytes or more cannot be a valid
                // message, since the client never sends that many bytes without a newline.
                if (socket->bytesAvailable() >= kMaxMessageBytes) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessageBytes).trimmed();
            socket->setProperty("orvoAnswered", true);
            socket->write(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            // Emitted after the reply is flushed, so the sending launch gets its answer before any
            // listener runs.
            emit messageReceived(QString::fromUtf8(line));
        });
    }
}

} // namespace orvo::desktop
