// The backend client over real TLS: the stand-in serves https with certificates made for this run by
// a throw-away CA. The client trusts that CA only when told to, refuses a certificate for another
// name, a lapsed one and a self-signed one with an error that says so, and never sends a byte over
// plain http to another machine.

#include "app/backend/client/backend_client.h"
#include "app/backend/client/file_secret_store.h"
#include "backend/support/raw_http_server.h"
#include "backend/support/run_task.h"
#include "support/dev_backend.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QSslSocket>
#include <QtTest/QtTest>
#include <map>
#include <memory>

using namespace orvo::backend;
using backend_test::run;
using namespace std::chrono_literals;

namespace {

// The one account every sign-in in this file uses; no user is added here, so the happy path only
// passes if a freshly started backend already accepts this pair.
const QString kDemo = QStringLiteral("demo@orvo.example");
const QString kDemoPassword = QStringLiteral("orvo-demo-password");

} // namespace

class TlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void trustedOnlyWithTheExtraCa();
    void refusedCertificates_data();
    void refusedCertificates();
    void plainHttpElsewhereSendsNothing();

private:
    // A stand-in serving https with the certificate `name` (good, other, expired, self).
    DevBackend &backendWith(const QString &name);
    BackendClient::Config config(const QUrl &baseUrl, bool trustTestCa) const;
    QUrl httpsUrl(const DevBackend &backend, const QString &host) const;

    QTemporaryDir certificates;
    QTemporaryDir state;
    // Ordered by name, so begin() is the entry whose name sorts first, not the one started first.
    std::map<QString, std::unique_ptr<DevBackend>> backends;
};

// Runs once before every test: a QSKIP here skips the whole class, and a failing certificate
// script fails it before any backend starts.
void TlsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt has no TLS backend here");
    QProcess make;
    make.start(QStringLiteral(ORVO_TEST_CERT_SCRIPT), {certificates.path()});
    // Bounded at 60 seconds; on failure the script's standard error becomes the failure message.
    QVERIFY2(make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
             make.readAllStandardError().constData());
}

void TlsTest::cleanupTestCase()
{
    backends.clear();
}

DevBackend &TlsTest::backendWith(const QString &name)
{
    // operator[] inserts an empty pointer the first time a name is asked for, so each certificate
    // gets one backend and later calls reuse it.
    std::unique_ptr<DevBackend> &backend = backends[name];
    if (!backend) {
        backend = std::make_unique<DevBackend>();
        backend->setExtraArguments({QStringLiteral("--tls-cert"), certificates.filePath(name + QStringLiteral(".pem")),
                                    QStringLiteral("--tls-key"), certificates.filePath(name + QStringLiteral(".key"))});
        QString error;
        // A backend that does not start ends the whole process through qFatal, since no test here
        // can run without it.
        if (!backend->start(&error))
            qFatal("the stand-in did not start with the %s certificate: %s", qPrintable(name), qPrintable(error));
    }
    return *backend;
}

QUrl TlsTest::httpsUrl(const DevBackend &backend, const QString &host) const
{
    // Keeps the scheme and port of the backend's TLS address and swaps only the host, so the same
    // server is reached by name or by address.
    QUrl url = backend.tlsUrl();
    url.setHost(host);
    return url;
}

BackendClient::Config TlsTest::config(const QUrl &baseUrl, bool trustTestCa) const
{
    BackendClient::Config config;
    config.baseUrl = baseUrl;
    config.websiteUrl = baseUrl;
    // Needs at least one started backend; with several, it takes the key of the one whose name
    // sorts first.
    config.anonKey = backends.begin()->second->anonKey();
    // Without extraCaFile the client has only the system's roots to check against.
    if (trustTestCa)
        config.extraCaFile = certificates.filePath(QStringLiteral("ca.pem"));
    config.settingsFile = state.filePath(QStringLiteral("settings.ini"));
    config.secrets = std::make_shared<FileSecretStore>(state.filePath(QStringLiteral("credentials")));
    config.requestTimeout = 10s;
    return config;
}

void TlsTest::trustedOnlyWithTheExtraCa()
{
    const DevBackend &backend = backendWith(QStringLiteral("good"));
    QVERIFY(backend.tlsUrl().scheme() == u"https");

    // By name and by address, both in the certificate.
    for (const QString &host : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}) {
        BackendClient client(config(httpsUrl(backend, host), true));
        run(client.start());
        run(client.signInWithPassword(kDemo, kDemoPassword));
        QVERIFY(client.currentSession());
        QCOMPARE(run(client.get(client.websiteUrl(u"/version.json"_qs), 10s, 1 << 20)).status, 200);
        // The clients in this loop share one settings file and one credential store, so each signs
        // out before the next one starts.
        run(client.signOut(SignOutScope::local));
    }

    // The same server without the test CA: the system's roots do not know it.
    BackendClient untrusting(config(httpsUrl(backend, QStringLiteral("localhost")), false));
    // start is expected to succeed without the CA; the refusal is expected at sign-in, the first
    // call here that must reach the server.
    run(untrusting.start());
    try {
        run(untrusting.signInWithPassword(kDemo, kDemoPassword));
        QFAIL("a certificate of an unknown CA was accepted");
    } catch (const TransportException &refusal) {
        QVERIFY2(QString::fromUtf8(refusal.what()).contains(u"certificate"_qs), refusal.what());
    }
    QVERIFY(!untrusting.currentSession());
}

void TlsTest::refusedCertificates_data()
{
    // Each row names the certificate files to serve and a word the refusal text must contain after
    // lower-casing and turning hyphens into spaces.
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("problem");
    QTest::newRow("another name") << u"other"_qs << u"host name"_qs;
    QTest::newRow("expired") << u"expired"_qs << u"expired"_qs;
    QTest::newRow("self-signed") << u"self"_qs << u"self signed"_qs;
}

void TlsTest::refusedCertificates()
{
    QFETCH(QString, certificate);
    QFETCH(QString, problem);
    backendWith(QStringLiteral("good")); // the anonymous key comes from the first stand-in
    const DevBackend &backend = backendWith(certificate);
    // This client does trust the test CA, so each refusal must come from the certificate's own
    // problem, not from an unknown issuer.
    BackendClient client(config(httpsUrl(backend, QStringLiteral("localhost")), true));
    run(client.start());
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                run(client.signInWithPassword(kDemo, kDemoPassword));
            else
                run(client.get(client.websiteUrl(u"/version.json"_qs), 10s, 1 << 20));
            QFAIL("a bad certificate was accepted");
        } catch (const TransportException &refusal) {
            // A refusal reading "Self-Signed Certificate" becomes "self signed certificate" and so
            // matches the row's word.
            const QString text = QString::fromUtf8(refusal.what()).toLower().replace(u'-', u' ');
            QVERIFY2(text.contains(u"certificate"_qs) && text.contains(problem), refusal.what());
        }
    }
    QVERIFY(!client.currentSession());
}

void TlsTest::plainHttpElsewhereSendsNothing()
{
    QHostAddress outside;
    // Takes the first IPv4 address of this machine that is not loopback, so the listener below is
    // reachable but off loopback.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            outside = address;
            break;
        }
    }
    if (outside.isNull())
        QSKIP("this machine has no address outside loopback");
    // The listener counts connections and answers with a complete 200, so any request that got
    // through would succeed and show up in the count.
    backend_test::RawHttpServer listener("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", outside);
    QVERIFY(listener.isListening());

    QVERIFY_THROWS_EXCEPTION(TransportException, BackendClient{config(listener.url(), true)});
    BackendClient client(config(httpsUrl(backendWith(QStringLiteral("good")), QStringLiteral("localhost")), true));
    QVERIFY_THROWS_EXCEPTION(TransportException, run(client.get(listener.url(u"/version.json"_qs), 5s, 1 << 20)));
    // Gives any connection attempt 200 ms to be accepted before the count is read.
    QTest::qWait(200);
    QCOMPARE(listener.connections(), 0);
}

QTEST_GUILESS_MAIN(TlsTest)
#include "tls_test.moc"
