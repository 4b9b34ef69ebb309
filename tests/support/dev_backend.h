#pragma once
// The dev backend as a real process for tests: started on a free loopback port with a fresh
// data folder in dev mode, stopped when the fixture goes away.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class DevBackend
{
public:
    struct Reply
    {
        int status = 0; // 0 when the request got no answer at all
        QByteArray body;
        QString contentType;
        QJsonValue json() const; // undefined when the body is not JSON
    };

    DevBackend();
    ~DevBackend();
    DevBackend(const DevBackend &) = delete;
    DevBackend &operator=(const DevBackend &) = delete;

    // Extra command-line flags for the next start, e.g. {"--otp-interval", "1"}.
    void setExtraArguments(const QStringList &arguments);
    // On by default; off runs the server as a plain backend without the /_dev endpoints.
    void setDevMode(bool on);

    // Starts the process and waits (bounded) for its base_url and anon_key lines.
    // A second start after stop() reuses the same data folder, so the database survives.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    QUrl baseUrl() const;
    QString anonKey() const;
    // This run's token of the /_dev endpoints (dev mode only).
    QString devToken() const { return devToken_; }
    QString dataDir() const;
    // Sets ORVO_BACKEND_URL, ORVO_ANON_KEY and ORVO_WEBSITE_URL of this process to this backend.
    void exportEnvironment() const;

    // Plain requests without credentials, e.g. the dev endpoints; bounded by a few seconds.
    QByteArray get(const QString &path) const;
    QJsonValue post(const QString &path, const QJsonValue &body) const;
    Reply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QList<std::pair<QByteArray, QByteArray>> &headers = {}) const;

    // The dev mailbox of one address (oldest first) and the code of its newest message.
    QJsonArray mailbox(const QString &email) const;
    QString latestCode(const QString &email) const;

    // The next `count` answers of `endpoint` (a path such as "/functions/v1/get-vpn-config")
    // come back with this status, body and content type after `delayMs`.
    // A status of 0 only delays the real answer.
    bool setFault(const QString &endpoint, int status, const QByteArray &body = {},
                  const QString &contentType = QStringLiteral("application/json"), int delayMs = 0,
                  int count = 1) const;
    void clearFaults() const;

    // How many requests "METHOD /path" has had since start ("POST /auth/v1/token?grant_type=refresh_token").
    long long requestCount(const QString &key) const;
    // Runs the backend's clock this many seconds ahead (0: real time again).
    bool setClockOffset(qint64 seconds) const;
    // The https address when started with --tls-cert/--tls-key, else empty.
    QUrl tlsUrl() const { return tlsUrl_; }

    // Adds an account (no password: code sign-in only); answers its id, empty on failure.
    QString addUser(const QString &email, const QString &password = {}) const;

private:
    QString binaryPath() const;

    QStringList extraArguments_;
    bool devMode_ = true;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QUrl baseUrl_;
    QString anonKey_;
    QString devToken_; // sent with every request; the /_dev endpoints need it
    QUrl tlsUrl_;
};
