#pragma once
// One running application per user: the first launch listens on a private local socket, a later
// launch hands its link over and leaves. Both ends check that the other runs as the same user.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace orvo::desktop {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        primary,    // this process listens; later launches reach it
        handedOver, // a running instance took the message: this process should leave
        unavailable // neither: run on alone (no private folder, a foreign or silent listener)
    };

    static constexpr int kMaxMessageBytes = 4096;
    static constexpr int kAnswerTimeoutMs = 5000;

    // $XDG_RUNTIME_DIR/orvo-vpn/instance, or /tmp/orvo-vpn-<uid>/instance without one.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands `message` (a link, or empty to bring the window up) to a running instance, or becomes
    // the one that listens. Blocks for at most kAnswerTimeoutMs; runs before the event loop does.
    Claim claim(const QString &message);

    QString socketPath() const { return path; }
    bool listening() const { return server.isListening(); }
    // Why the last claim came out `unavailable`.
    QString problem() const { return lastProblem; }

signals:
    // A later launch of the same user handed this over (possibly empty).
    void messageReceived(const QString &message);

private:
    enum class Handover { taken, nobody, refused };
    Handover _handOver(const QString &message);
    bool _listen();
    void _accept();

    QString path;
    QLocalServer server;
    QString lastProblem;
};

} // namespace orvo::desktop
