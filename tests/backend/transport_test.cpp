// One exchange at a time against loopback peers that answer with fixed bytes: what an answer must
// be to be handed on, which requests carry credentials, and that closing ends an exchange at once.

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/backend_transport.h"
#include "backend/support/raw_http_server.h"
#include "backend/support/run_task.h"

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>

using namespace orvo::backend;
using namespace std::chrono_literals;
using backend_test::RawHttpServer;
using backend_test::run;

class TransportTest : public QObject {
    Q_OBJECT
private slots:
    // Rows give the fixed bytes the peer sends, a body cap (-1 for none) and the status expected,
    // or 0 when send must throw.
    void answersThatCannotBeTrustedAreErrors_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("status"); // 0: a TransportException
        QTest::newRow("complete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << qint64(-1) << 200;
        QTest::newRow("an error status is an answer")
            << QByteArray("HTTP/1.1 503 Busy\r\nContent-Length: 2\r\n\r\n{}") << qint64(-1) << 503;
        // Only 8 of the 40 declared body bytes arrive, so the answer is incomplete and must not be
        // handed on as a short body.
        QTest::newRow("cut off before its declared length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"half\":") << qint64(-1) << 0;
        // The 10-byte body exceeds the 4-byte cap.
        QTest::newRow("over the cap") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789")
                                      << qint64(4) << 0;
        QTest::newRow("no status line") << QByteArray("garbage\r\n\r\n") << qint64(-1) << 0;
    }
    void answersThatCannotBeTrustedAreErrors()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, maxBytes);
        QFETCH(int, status);
        RawHttpServer server(answer);
        BackendTransport transport({});
        // send takes the method, the URL, four more values left empty here, the timeout and the
        // body cap; the next test shows the fourth argument is the body and the fifth and sixth
        // become the apikey and bearer headers.
        auto exchange = [&] { return transport.send("GET", server.url(u"/x"_qs), {}, {}, {}, {}, 5s, maxBytes); };
        if (status == 0) {
            QVERIFY_THROWS_EXCEPTION(TransportException, run(exchange()));
        } else {
            const RawReply reply = run(exchange());
            QCOMPARE(reply.status, status);
            // The 503 row is handed on with its body as well.
            QCOMPARE(reply.body, QByteArray("{}"));
        }
    }

    void credentialsGoOnlyWhereGivenAndNeverFollowARedirect()
    {
        RawHttpServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        // The server answers every request with the same redirect to the other peer.
        RawHttpServer server("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.url(u"/taken"_qs).toEncoded() +
                             "\r\nContent-Length: 0\r\n\r\n");
        BackendTransport transport({});

        const RawReply withCredentials =
            run(transport.send("POST", server.url(u"/rest"_qs), {}, "{}", "anon-key", u"token-1"_qs, 5s, -1));
        // With credentials the redirect comes back as it is, and the other peer sees no
        // connection.
        QCOMPARE(withCredentials.status, 302);
        QCOMPARE(elsewhere.connections(), 0);
        // Lower-cased so the header checks hold whatever case the transport writes header names
        // in.
        const QByteArray sent = server.requests().constLast().toLower();
        QVERIFY(sent.contains("\r\napikey: anon-key\r\n"));
        QVERIFY(sent.contains("\r\nauthorization: bearer token-1\r\n"));

        // The same redirect, now on a request without credentials, is followed.
        const RawReply plain = run(transport.send("GET", server.url(u"/file"_qs), {}, {}, {}, {}, 5s, -1));
        QCOMPARE(plain.status, 200); // followed, to another loopback address
        QCOMPARE(elsewhere.connections(), 1);
        const QByteArray plainSent = server.requests().constLast().toLower();
        QVERIFY(!plainSent.contains("apikey") && !plainSent.contains("authorization"));
    }

    void aPlainAddressOffThisMachineIsRefusedBeforeSending()
    {
        BackendTransport transport({});
        // A documentation address: nothing listens there, and nothing must be tried.
        QVERIFY_THROWS_EXCEPTION(TransportException,
                                 run(transport.send("GET", QUrl(u"http://192.0.2.7/x"_qs), {}, {}, {}, {}, 5s, -1)));
        // Plain http to a named host off this machine is refused, plain http to the IPv6 loopback
        // is allowed, and https to a named host is allowed.
        QVERIFY(!BackendTransport::isAllowedUrl(QUrl(u"http://example.com/"_qs)));
        QVERIFY(BackendTransport::isAllowedUrl(QUrl(u"http://[::1]:8080/"_qs)));
        QVERIFY(BackendTransport::isAllowedUrl(QUrl(u"https://example.com/"_qs)));
    }

    void closingEndsAnExchangeInFlightAtOnce()
    {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QUrl url(u"http://127.0.0.1/slow"_qs);
        url.setPort(silent.serverPort());
        BackendTransport transport({});
        // close fires 100 ms into the exchange; the 30 s request timeout and the 10 s bound on run
        // both lie far beyond, so the exception can only come from close.
        QTimer::singleShot(100ms, &transport, [&transport] { transport.close(); });
        QVERIFY_THROWS_EXCEPTION(TransportException, run(transport.send("GET", url, {}, {}, {}, {}, 30s, -1), 10s));
        QVERIFY(transport.closed());
        // A closed transport refuses any further exchange.
        QVERIFY_THROWS_EXCEPTION(TransportException, run(transport.send("GET", url, {}, {}, {}, {}, 30s, -1)));
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "transport_test.moc"
