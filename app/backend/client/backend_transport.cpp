#include "app/backend/client/backend_transport.h"

#include "app/backend/client/backend_errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>

Q_LOGGING_CATEGORY(lcTransport, "orvo.backend.transport")

namespace orvo::backend {

namespace {

const char kTooLarge[] = "orvoTooLarge";
const char kTimedOut[] = "orvoTimedOut";
const char kBadRedirect[] = "orvoBadRedirect";
const char kCertificateProblems[] = "orvoCertificateProblems";

// Whether the error only reports the HTTP status of a complete answer (a 400 shows as an invalid
// operation, a 404 as content not found …), rather than a failed connection or a broken exchange.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const bool networkLayer =
        error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError;
    return !networkLayer && error != QNetworkReply::ProtocolFailure;
}

// A declared length counts the bytes on the wire, so it is compared only for an unencoded body.
bool matchesDeclaredLength(const QNetworkReply &reply, const QByteArray &body)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return true;
    const QByteArray declared = reply.rawHeader("Content-Length").trimmed();
    if (declared.isEmpty()) return true;
    bool ok = false;
    const qint64 length = declared.toLongLong(&ok);
    return ok && length == body.size();
}

TransportException closedError()
{
    return TransportException(QStringLiteral("the backend client was closed"));
}

} // namespace

BackendTransport::BackendTransport(const QString &extraCaFile, QObject *parent)
    : QObject(parent), _network(new QNetworkAccessManager(this))
{
    _ssl = QSslConfiguration::defaultConfiguration();
    _ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
        if (extra.isEmpty()) qCWarning(lcTransport) << "no certificates in the extra CA file" << extraCaFile;
        _ssl.addCaCertificates(extra);
    }
}

void BackendTransport::close()
{
    _closed = true;
    const QSet<QNetworkReply *> replies = _inFlight;
    for (QNetworkReply *reply : replies)
        reply->abort();
}

bool BackendTransport::isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    if (lower == u"localhost" || lower.endsWith(u".localhost")) return true;
    const QHostAddress address(lower.startsWith(u'[') ? lower.mid(1, lower.size() - 2) : lower);
    return !address.isNull() && address.isLoopback();
}

bool BackendTransport::isAllowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty()) return false;
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
}

QCoro::Task<RawReply> BackendTransport::send(QByteArray verb, QUrl url, Headers headers, QByteArray body,
                                             QByteArray apiKey, QString bearer, std::chrono::milliseconds timeout,
                                             qint64 maxBytes)
{
    if (!isAllowedUrl(url))
        throw TransportException(QStringLiteral("refused a plain http address outside this machine"));
    if (_closed) throw closedError();

    QNetworkRequest request(url);
    // The failure rule reads the reason phrase, which HTTP/2 answers lack.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect would carry the bearer, the key and the body to wherever it points: calls with
    // credentials follow none (the 3xx reaches the caller as a failure with its status).
    const bool credentials = !bearer.isEmpty() || !apiKey.isEmpty();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, credentials
                                                                       ? QNetworkRequest::ManualRedirectPolicy
                                                                       : QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setSslConfiguration(_ssl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!apiKey.isEmpty()) request.setRawHeader("apikey", apiKey);
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());

    QNetworkReply *reply = _network->sendCustomRequest(request, verb, body);
    _inFlight.insert(reply);
    QPointer<BackendTransport> self(this);

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    timer->start(timeout);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedUrl(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->setProperty(kBadRedirect, true);
            reply->abort();
        }
    });
    // Kept for the error: "handshake failed" alone does not tell the user what was wrong.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts.append(error.errorString());
        reply->setProperty(kCertificateProblems, texts.join(QStringLiteral("; ")));
    });
    if (maxBytes >= 0) {
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes) {
                reply->setProperty(kTooLarge, true);
                reply->abort();
            }
        });
    }

    // Awaiting the reply itself resumes on `finished` directly, so an abort from close() ends the
    // exchange at once; the wait helper would resume on a queued event that may never run.
    co_await reply;
    reply->deleteLater();
    if (!self)
        throw closedError();
    _inFlight.remove(reply);
    if (_closed)
        throw closedError();

    if (reply->property(kTimedOut).toBool())
        throw TransportException(QStringLiteral("no answer in time from ") + url.host());
    if (reply->property(kTooLarge).toBool())
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" is too large"));
    if (reply->property(kBadRedirect).toBool())
        throw TransportException(QStringLiteral("refused a redirect to an insecure address"));

    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        const QString problems = reply->property(kCertificateProblems).toString();
        throw TransportException(QStringLiteral("refused the certificate of ") + url.host() + QStringLiteral(": ") +
                                 (problems.isEmpty() ? reply->errorString() : problems));
    }

    RawReply raw;
    raw.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status is an answer; any other error (a connection closed mid-answer, a broken
    // protocol) means the body cannot be trusted, whatever status came first.
    if (raw.status == 0 || !isStatusError(reply->error()))
        throw TransportException(QStringLiteral("the answer from ") + url.host() +
                                 QStringLiteral(" was cut off or failed: ") + reply->errorString());
    raw.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    raw.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    raw.errorCodeHeader = reply->rawHeader("x-error-code");
    raw.body = reply->readAll();
    if (maxBytes >= 0 && raw.body.size() > maxBytes)
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" is too large"));
    if (!matchesDeclaredLength(*reply, raw.body))
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" was cut off"));
    co_return raw;
}

} // namespace orvo::backend
