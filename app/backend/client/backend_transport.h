#pragma once
// One HTTP exchange with the backend or a plain download: TLS with the extra trusted certificates,
// no redirect for a call with credentials, a time-out and a size cap, and an answer that was cut
// off is never handed on as complete.

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>
#include <chrono>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvo::backend {

struct RawReply
{
    int status = 0;
    QString reasonPhrase;
    QString contentType;
    QByteArray errorCodeHeader;
    QByteArray body;
};

class BackendTransport : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // `extraCaFile`: PEM certificates trusted in addition to the system's (may be empty).
    explicit BackendTransport(const QString &extraCaFile, QObject *parent = nullptr);
    ~BackendTransport() override { close(); }

    // Any HTTP status is an answer; a time-out, a failed or cut-off exchange, an insecure address
    // or redirect, a refused certificate or a body over `maxBytes` (negative: no cap) throw
    // TransportException. `apiKey`/`bearer` empty: the request carries no credentials at all.
    QCoro::Task<RawReply> send(QByteArray verb, QUrl url, Headers headers, QByteArray body, QByteArray apiKey,
                               QString bearer, std::chrono::milliseconds timeout, qint64 maxBytes);

    // Aborts every exchange in flight (each ends with TransportException at once); later sends fail.
    void close();
    bool closed() const { return _closed; }

    // https, or http to a loopback host.
    static bool isAllowedUrl(const QUrl &url);
    // localhost (and names under it) or a loopback address, bracketed or not.
    static bool isLoopbackHost(const QString &host);

private:
    QNetworkAccessManager *_network = nullptr;
    QSslConfiguration _ssl;
    QSet<QNetworkReply *> _inFlight;
    bool _closed = false;
};

} // namespace orvo::backend
