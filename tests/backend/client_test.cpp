// The backend client against the dev backend as a real process: sign-in, the split store of the
// session, restore across restarts, refresh (refused, unreachable, retried, single-flight), the PKCE
// verifier, links, plain GETs, and that no secret ever reaches a log line.

#include "app/backend/client/backend_client.h"
#include "app/ui/orvo_clock.h"
#include "backend/support/device.h"
#include "backend/support/raw_http_server.h"
#include "backend/support/run_task.h"
#include "backend/support/shifted_clock.h"
#include "backend/support/flaky_secret_store.h"
#include "support/dev_backend.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>
#include <array>

using namespace orvo::backend;
using backend_test::Device;
using backend_test::run;
using namespace std::chrono_literals;

namespace {

// The tests never add these accounts, so the dev backend must already hold them; kCodeUser is used
// for the email-code and link flows.
const QString kDemo = QStringLiteral("demo@orvo.example");
const QString kDemoPassword = QStringLiteral("orvo-demo-password");
const QString kCodeUser = QStringLiteral("code@orvo.example");

// Every message sent through Qt's handler during the run is kept here for the secret check in
// cleanupTestCase. A plain global is needed because qInstallMessageHandler takes a free function.
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

// Appends the message and then hands it to whatever handler was installed before, so the usual
// output still appears.
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLines.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Subscribes in its constructor, through the member context, and records each event in seen and
// each full state in states. Because the client sends the latest state on registration, seen holds
// one entry as soon as the object exists.
struct Events {
    QObject context;
    QList<AuthEvent> seen;
    QList<AuthState> states;
    explicit Events(BackendClient &client)
    {
        client.onAuthStateChange(&context, [this](const AuthState &state) {
            seen.append(state.event);
            states.append(state);
        });
    }
    int count(AuthEvent event) const { return int(seen.count(event)); }
};

} // namespace

class ClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void signInStoresTokensApartAndSurvivesRestart();
    void undecodableStoredSessionStartsSignedOut();
    void unreadableStoreKeepsTheSessionForLater();
    void refusedSignInKeepsNothing();
    void expiredSessionRefreshesBeforeFirstRequest();
    void refusedRefreshSignsOut();
    void unreachableBackendKeepsSessionAndRetries();
    void rotatedElsewhereIsAdopted();
    void refreshRaceBetweenProcessesKeepsTheWinner();
    void signOutDuringSlowStoreEndsSignedOut();
    void authenticatedCallsFollowNoRedirect();
    void cutOffAnswersFail_data();
    void cutOffAnswersFail();
    void codeRequestReplacesVerifierAndSignOutRemovesIt();
    void signInLinks();
    void updateUserWithoutSession();
    void plainGets();
    void closingEndsRequestsInFlight();
    void functionBodiesByContentType();

private:
    // Adds both tokens of the session to the list the final log check searches for, and returns
    // the access token.
    QString remember(const Session &session);
    DevBackend backend;
    QStringList secrets;
};

void ClientTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Turns on every matching logging category, debug output included, so the secret check covers
    // lines that would otherwise be filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("orvo.*=true"));
    previousHandler = qInstallMessageHandler(recordLog);
    backend.setExtraArguments({QStringLiteral("--email-code-interval"), QStringLiteral("0")});
    QString error;
    QVERIFY2(backend.start(&error), qPrintable(error));
    // The account password is searched for in the log along with every token and verifier gathered
    // later.
    secrets << kDemoPassword;
}

void ClientTest::cleanup()
{
    backend.clearFaults();
    // The backend's clock offset persists across tests like faults do, so it is set back to zero
    // here.
    backend.setClockOffset(0);
}

void ClientTest::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    backend.stop();
    // Whatever the tests did, no token, password or verifier reached a log line.
    for (const QString &secret : std::as_const(secrets)) {
        // An empty secret would match every log line, so it is skipped.
        if (secret.isEmpty())
            continue;
        for (const QString &line : std::as_const(logLines))
            QVERIFY2(!line.contains(secret), qPrintable(u"a secret reached the log: "_qs + line));
    }
    // An empty log would make the secret check pass without checking anything, so at least one
    // line must have been recorded.
    QVERIFY(!logLines.isEmpty()); // the refresh and link paths do log
}

QString ClientTest::remember(const Session &session)
{
    secrets << session.accessToken << session.refreshToken;
    return session.accessToken;
}

void ClientTest::signInStoresTokensApartAndSurvivesRestart()
{
    Device device;
    QString userId;
    {
        auto client = device.client(backend);
        Events events(*client);
        run(client->start());
        // Starting with nothing stored emits only initialSession and leaves no session.
        QCOMPARE(events.seen, QList<AuthEvent>{AuthEvent::initialSession});
        QVERIFY(!client->currentSession());

        run(client->signInWithPassword(kDemo, kDemoPassword));
        QCOMPARE(events.seen.last(), AuthEvent::signedIn);
        const Session session = *client->currentSession();
        remember(session);
        userId = session.user.id;
        QCOMPARE(session.user.email, kDemo);

        // Preferences hold the session without its tokens; the credential store holds the tokens.
        const QString stored = device.storedSetting(client->sessionKey());
        QVERIFY(stored.contains(userId));
        QVERIFY(!stored.contains(session.accessToken));
        QVERIFY(!stored.contains(session.refreshToken));
        QFile settingsFile(device.settingsFile());
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!settingsFile.readAll().contains(session.refreshToken.toUtf8()));
        // The credential store entry under the same key holds the refresh token.
        const auto secret = run(device.secrets->read(client->sessionKey()));
        QVERIFY(secret && secret->contains(session.refreshToken.toUtf8()));

        // A listener that comes late still learns the state at once.
        Events late(*client);
        QCOMPARE(late.seen, QList<AuthEvent>{AuthEvent::signedIn});
    }

    // A restart restores the same session and can use it.
    auto restarted = device.client(backend);
    Events events(*restarted);
    run(restarted->start());
    QCOMPARE(events.seen, QList<AuthEvent>{AuthEvent::initialSession});
    QVERIFY(restarted->currentSession());
    QCOMPARE(restarted->currentUser()->id, userId);
    const auto row = run(restarted->selectMaybeSingle(u"profiles"_qs, u"threat_protection_enabled"_qs, u"id"_qs, userId));
    QVERIFY(row.has_value());

    // A local sign-out empties both the settings entry and the credential store entry.
    run(restarted->signOut(SignOutScope::local));
    QCOMPARE(events.seen.last(), AuthEvent::signedOut);
    QVERIFY(device.storedSetting(restarted->sessionKey()).isEmpty());
    QCOMPARE(run(device.secrets->read(restarted->sessionKey())), std::nullopt);
}

void ClientTest::undecodableStoredSessionStartsSignedOut()
{
    Device device;
    {
        auto client = device.client(backend);
        run(client->start());
        run(client->signInWithPassword(kDemo, kDemoPassword));
        remember(*client->currentSession());
    }
    // A fresh client on the same Device is built only to read the session key, which matches the
    // one the first client used.
    const QString key = device.client(backend)->sessionKey();

    // Credential entry missing, then unreadable JSON in the preferences: both start signed out.
    run(device.secrets->remove(key));
    for (int round = 0; round < 2; ++round) {
        auto client = device.client(backend);
        Events events(*client);
        run(client->start());
        QCOMPARE(events.seen, QList<AuthEvent>{AuthEvent::initialSession});
        QVERIFY(!client->currentSession());
        QVERIFY(device.storedSetting(key).isEmpty());
        QSettings(device.settingsFile(), QSettings::IniFormat).setValue(key, u"{not json"_qs);
        run(device.secrets->write(key, "{}"));
    }
}

void ClientTest::unreadableStoreKeepsTheSessionForLater()
{
    Device device;
    // The wrapper passes operations on to the Device's store after a delay (none here) and can be
    // told to refuse reads.
    auto flaky = std::make_shared<backend_test::FlakySecretStore>(device.secrets, 0ms);
    BackendClient::Config config = device.config(backend);
    config.secrets = flaky;
    QString refreshToken;
    {
        BackendClient client(config);
        run(client.start());
        run(client.signInWithPassword(kDemo, kDemoPassword));
        remember(*client.currentSession());
        refreshToken = client.currentSession()->refreshToken;
    }

    // A keyring that refuses at start (locked, timed out): signed out for this run, nothing deleted.
    flaky->refuseReads = true;
    {
        BackendClient client(config);
        Events events(client);
        // With reads refused, start yields no session and the usual single initialSession event,
        // without removing anything from the store.
        run(client.start());
        QVERIFY(!client.currentSession());
        QCOMPARE(events.seen, QList<AuthEvent>{AuthEvent::initialSession});
    }
    flaky->refuseReads = false;
    // Once reads work again, a new client restores the same refresh token, so the refused run
    // deleted nothing.
    BackendClient later(config);
    run(later.start());
    QVERIFY(later.currentSession());
    QCOMPARE(later.currentSession()->refreshToken, refreshToken);
}

void ClientTest::refusedSignInKeepsNothing()
{
    Device device;
    auto client = device.client(backend);
    run(client->start());
    // A wrong password must throw; reaching QFAIL would mean it signed in.
    try {
        run(client->signInWithPassword(kDemo, u"wrong password"_qs));
        QFAIL("a wrong password signed in");
    } catch (const AuthException &refusal) {
        QCOMPARE(refusal.status, 400);
        QCOMPARE(refusal.code, u"invalid_credentials"_qs);
        QCOMPARE(refusal.message, u"Invalid login credentials"_qs);
    }
    // After the refusal nothing is in memory and nothing was written to the settings.
    QVERIFY(!client->currentSession());
    QVERIFY(device.storedSetting(client->sessionKey()).isEmpty());
}

void ClientTest::expiredSessionRefreshesBeforeFirstRequest()
{
    Device device;
    Session first;
    {
        auto client = device.client(backend);
        run(client->start());
        run(client->signInWithPassword(kDemo, kDemoPassword));
        first = *client->currentSession();
        remember(first);
    }
    // Two hours later for the app and the backend alike: the stored access token has lapsed, and the
    // backend refuses it.
    backend_test::ShiftedClock clock(2 * 3600 * 1000);
    QVERIFY(backend.setClockOffset(2 * 3600));
    const QString refreshes = u"POST /auth/v1/token?grant_type=refresh_token"_qs;
    // Refresh requests are counted from here, so earlier tests' refreshes on the same backend do
    // not count.
    const long long refreshesBefore = backend.requestCount(refreshes);
    auto client = device.client(backend);
    Events events(*client);
    run(client->start());
    QCOMPARE(events.seen.first(), AuthEvent::initialSession);
    QVERIFY(client->currentSession());

    // Requests wait for the one background refresh instead of sending the lapsed token.
    constexpr int kRequests = 5;
    // For each request the outer optional is set when a result arrives and the inner one holds the
    // row, if any; errors and done are filled by collect alongside.
    std::array<std::optional<std::optional<QJsonObject>>, kRequests> rows;
    std::array<std::exception_ptr, kRequests> errors;
    bool done[kRequests] = {};
    // All five reads are started before any of them is awaited, so they overlap with the refresh
    // start kicked off.
    for (int i = 0; i < kRequests; ++i)
        backend_test::detail::collect(client->selectMaybeSingle(u"profiles"_qs, u"id"_qs, u"id"_qs, first.user.id),
                                      &rows[i], &errors[i], &done[i]);
    for (int i = 0; i < kRequests; ++i) {
        backend_test::detail::spin(done[i], 10s);
        QVERIFY(!errors[i]);
        QVERIFY(rows[i] && rows[i]->has_value());
    }
    // Exactly one refresh request reached the backend and one tokenRefreshed was emitted, whatever
    // the number of waiting reads.
    QCOMPARE(backend.requestCount(refreshes) - refreshesBefore, 1);
    QCOMPARE(events.count(AuthEvent::tokenRefreshed), 1);
    const Session refreshed = *client->currentSession();
    remember(refreshed);
    // The refresh rotated the token, and the credential store already holds the new one.
    QVERIFY(refreshed.refreshToken != first.refreshToken);
    const auto secret = run(device.secrets->read(client->sessionKey()));
    QVERIFY(secret->contains(refreshed.refreshToken.toUtf8()));
    QVERIFY(!events.seen.contains(AuthEvent::signedOut));
}

void ClientTest::refusedRefreshSignsOut()
{
    Device device;
    Device elsewhere;
    auto client = device.client(backend);
    auto other = elsewhere.client(backend);
    run(client->start());
    run(other->start());
    run(client->signInWithPassword(kDemo, kDemoPassword));
    run(other->signInWithPassword(kDemo, kDemoPassword));
    remember(*client->currentSession());
    remember(*other->currentSession());
    Events events(*client);

    // Signing out everywhere on another device ends this session on the server too.
    run(other->signOut(SignOutScope::global));
    // A refused refresh ends in signedOut and empties the stored session rather than throwing.
    run(client->refreshSession());
    QCOMPARE(events.seen.last(), AuthEvent::signedOut);
    QVERIFY(!client->currentSession());
    QVERIFY(device.storedSetting(client->sessionKey()).isEmpty());
}

void ClientTest::unreachableBackendKeepsSessionAndRetries()
{
    Device device;
    auto client = device.client(backend);
    run(client->start());
    run(client->signInWithPassword(kDemo, kDemoPassword));
    const Session before = *client->currentSession();
    remember(before);
    Events events(*client);

    // Answers other than a refusal of the token keep the session: a 503, a 401, a 429.
    for (const int status : {503, 401, 429}) {
        QVERIFY(backend.setFault(u"/auth/v1/token"_qs, status, R"({"code":"unavailable","message":"try later"})"));
        run(client->refreshSession());
        QCOMPARE(client->currentSession()->refreshToken, before.refreshToken);
        QVERIFY(!events.seen.contains(AuthEvent::signedOut));
    }

    // The retry runs by itself once the back-off has passed.
    backend_test::ShiftedClock clock(3600 * 1000, 1000);
    auto later = device.client(backend);
    Events laterEvents(*later);
    // The refresh met at start gets a 502; the test then only waits, up to ten seconds, for a
    // tokenRefreshed that the client must produce on its own.
    QVERIFY(backend.setFault(u"/auth/v1/token"_qs, 502, "{}"));
    run(later->start());
    QVERIFY(later->currentSession());
    QTRY_VERIFY_WITH_TIMEOUT(laterEvents.count(AuthEvent::tokenRefreshed) >= 1, 10000);
    // The clock is reset before the offline part so that part runs at real time.
    clock.offsetMs = 0;
    QVERIFY(!laterEvents.seen.contains(AuthEvent::signedOut));
    remember(*later->currentSession());

    // With the backend gone altogether the session stays too.
    auto offline = device.client(backend);
    Events offlineEvents(*offline);
    // The backend is stopped before start, so both start and the refresh meet no server at all;
    // the session is kept all the same.
    backend.stop();
    run(offline->start());
    run(offline->refreshSession());
    QVERIFY(offline->currentSession());
    QVERIFY(!offlineEvents.seen.contains(AuthEvent::signedOut));
    QString error;
    // Started again for the tests that follow.
    QVERIFY2(backend.start(&error), qPrintable(error));
}

void ClientTest::rotatedElsewhereIsAdopted()
{
    // Two processes of the app share one store; the second one's refresh rotates the token.
    Device device;
    // Both clients are built on the same Device and so share one settings file and credential
    // store.
    auto first = device.client(backend);
    run(first->start());
    run(first->signInWithPassword(kDemo, kDemoPassword));
    remember(*first->currentSession());
    auto second = device.client(backend);
    run(second->start());
    // The second client refreshes, rotating the token; the first still holds the old refresh token
    // in memory.
    run(second->refreshSession());
    const Session rotated = *second->currentSession();
    remember(rotated);

    // The first process re-reads the store before refreshing and takes the newer session.
    Events events(*first);
    run(first->refreshSession());
    // The first client's refresh ends with tokenRefreshed and the second client's refresh token,
    // not with a refusal.
    QCOMPARE(events.seen.last(), AuthEvent::tokenRefreshed);
    QCOMPARE(first->currentSession()->refreshToken, rotated.refreshToken);
}

void ClientTest::refreshRaceBetweenProcessesKeepsTheWinner()
{
    // Two processes of the app hold the same session and refresh at once with the one refresh token.
    Device device;
    // Both clients share one Device; the winner starts after the loser has signed in and so
    // restores the same session.
    auto loser = device.client(backend);
    run(loser->start());
    run(loser->signInWithPassword(kDemo, kDemoPassword));
    remember(*loser->currentSession());
    auto winner = device.client(backend);
    run(winner->start());
    Events loserEvents(*loser);

    // The loser's refresh reaches the backend late, after the winner has spent the token.
    QVERIFY(backend.setFault(u"/auth/v1/token"_qs, 0, {}, u"application/json"_qs, 1500));
    const QString refreshes = u"POST /auth/v1/token?grant_type=refresh_token"_qs;
    const long long refreshesBefore = backend.requestCount(refreshes);
    bool loserDone = false;
    std::exception_ptr loserError;
    backend_test::detail::collectVoid(loser->refreshSession(), &loserError, &loserDone);
    // The winner refreshes only after the backend has counted the loser's request, so the loser is
    // known to carry the token the winner then spends.
    QTRY_VERIFY_WITH_TIMEOUT(backend.requestCount(refreshes) > refreshesBefore, 5000);
    run(winner->refreshSession());
    const Session fresh = *winner->currentSession();
    remember(fresh);
    backend_test::detail::spin(loserDone, 10s);

    // The refused process takes the winner's session instead of signing out and wiping it.
    QVERIFY(!loserError);
    QVERIFY(!loserEvents.seen.contains(AuthEvent::signedOut));
    QVERIFY(loser->currentSession());
    QCOMPARE(loser->currentSession()->refreshToken, fresh.refreshToken);
    // The winner's session is also what the store holds, and a client started afterwards restores
    // that same refresh token.
    const auto secret = run(device.secrets->read(loser->sessionKey()));
    QVERIFY(secret && secret->contains(fresh.refreshToken.toUtf8()));
    auto restarted = device.client(backend);
    run(restarted->start());
    QVERIFY(restarted->currentSession());
    QCOMPARE(restarted->currentSession()->refreshToken, fresh.refreshToken);
}

void ClientTest::signOutDuringSlowStoreEndsSignedOut()
{
    Device device;
    // Every store operation through this wrapper takes 400 ms, and it counts the writes and
    // removals it has begun.
    auto slow = std::make_shared<backend_test::FlakySecretStore>(device.secrets, 400ms);
    BackendClient::Config config = device.config(backend);
    config.secrets = slow;

    // Sign-out while the sign-in's session is still being written to the keyring.
    {
        BackendClient client(config);
        run(client.start());
        Events events(client);
        bool signInDone = false;
        std::exception_ptr signInError;
        // The sign-in is started without awaiting so the sign-out can run while its session is
        // still being written.
        backend_test::detail::collectVoid(client.signInWithPassword(kDemo, kDemoPassword), &signInError,
                                          &signInDone);
        // Signing out only after the write has begun makes sure the two overlap.
        QTRY_VERIFY_WITH_TIMEOUT(slow->writesStarted == 1, 5000);
        run(client.signOut(SignOutScope::local));
        backend_test::detail::spin(signInDone, 5s);
        QVERIFY(!client.currentSession());
        QCOMPARE(client.latestAuthState()->event, AuthEvent::signedOut);
        // No state other than signedOut or initialSession may come without a session, so no
        // signedIn with an empty session was emitted during the overlap.
        for (const AuthState &state : std::as_const(events.states))
            QVERIFY(state.event == AuthEvent::signedOut || state.event == AuthEvent::initialSession ||
                    state.session.has_value());
        // The slow write finishing after the sign-out must not leave the session behind in either
        // store.
        QVERIFY(device.storedSetting(client.sessionKey()).isEmpty());
        QCOMPARE(run(device.secrets->read(client.sessionKey())), std::nullopt);
    }

    // Sign-out while a refused refresh is still removing the stored session: one signed-out event.
    BackendClient client(config);
    run(client.start());
    run(client.signInWithPassword(kDemo, kDemoPassword));
    remember(*client.currentSession());
    Events events(client);
    // This refusal of the refresh token makes the client remove the stored session; the 400 ms
    // store delay keeps that removal running while signOut begins.
    QVERIFY(backend.setFault(u"/auth/v1/token"_qs, 400,
                             R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token"})"));
    const int removalsBefore = slow->removalsStarted;
    bool refreshDone = false;
    std::exception_ptr refreshError;
    backend_test::detail::collectVoid(client.refreshSession(), &refreshError, &refreshDone);
    QTRY_VERIFY_WITH_TIMEOUT(slow->removalsStarted > removalsBefore, 5000);
    run(client.signOut(SignOutScope::local));
    backend_test::detail::spin(refreshDone, 5s);
    // The refused refresh and the sign-out together produce a single signedOut event, not two.
    QCOMPARE(events.count(AuthEvent::signedOut), 1);
    QVERIFY(!client.currentSession());
    QVERIFY(device.storedSetting(client.sessionKey()).isEmpty());
}

void ClientTest::authenticatedCallsFollowNoRedirect()
{
    // Another host that would collect whatever a followed redirect brings it.
    backend_test::RawHttpServer elsewhere("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                          "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
    Device device;
    auto client = device.client(backend);
    run(client->start());
    run(client->signInWithPassword(kDemo, kDemoPassword));
    remember(*client->currentSession());
    // Posts the fault straight to the backend's fault endpoint, so the answer carries a location
    // pointing at the other server.
    auto redirect = [&](const QString &endpoint, int status) {
        const QJsonObject fault{{u"endpoint"_qs, endpoint},
                                {u"status"_qs, status},
                                {u"location"_qs, elsewhere.url(u"/collect"_qs).toString()}};
        return backend.request("POST", u"/_dev/faults"_qs, QJsonDocument(fault).toJson()).status == 200;
    };

    // A 307 on a function call, a 302 on the user update and a 308 on a table insert each surface
    // as that call's own exception type, carrying the redirect status where checked.
    QVERIFY(redirect(u"/functions/v1/dwm-list"_qs, 307));
    try {
        run(client->invoke(u"dwm-list"_qs, QJsonObject{{u"ack"_qs, false}}));
        QFAIL("a redirected function call succeeded");
    } catch (const FunctionException &failure) {
        QCOMPARE(failure.status, 307);
    }
    QVERIFY(redirect(u"/auth/v1/user"_qs, 302));
    try {
        run(client->updateUser(QJsonObject{{u"email"_qs, u"new@orvo.example"_qs}}));
        QFAIL("a redirected user update succeeded");
    } catch (const AuthException &failure) {
        QCOMPARE(failure.status, 302);
    }
    QVERIFY(redirect(u"/rest/v1/client_errors"_qs, 308));
    QVERIFY_THROWS_EXCEPTION(TableException, run(client->insert(u"client_errors"_qs, {{u"area"_qs, u"x"_qs}})));

    // The short wait gives any followed request time to arrive; none did, and the session survives
    // the redirects.
    QTest::qWait(100);
    QCOMPARE(elsewhere.requests().size(), 0);
    QVERIFY(client->currentSession());
}

void ClientTest::cutOffAnswersFail_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("complete");
    const QByteArray body = R"({"count":5,"leaked":false})";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    QTest::newRow("shorter than declared")
        << head + "Content-Length: " + QByteArray::number(body.size() + 20) + "\r\n\r\n" + body << false;
    QTest::newRow("chunks without their end")
        << head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" + body +
               "\r\n"
        << false;
    QTest::newRow("declared and complete")
        << head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body << true;
    QTest::newRow("ended by closing") << head + "\r\n" + body << true;
}

void ClientTest::cutOffAnswersFail()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, complete);
    backend_test::RawHttpServer server(answer);
    Device device;
    BackendClient::Config config = device.config(backend);
    // Both the backend URL and the website URL point at the raw server, so both the function call
    // and the plain GET receive the canned answer.
    config.baseUrl = server.url();
    config.websiteUrl = server.url();
    BackendClient client(config);
    run(client.start());

    if (complete) {
        const FunctionResult result = run(client.invoke(u"dwm-check-password"_qs, {}));
        // A complete answer is parsed normally: the count field from the body comes through as 5.
        QCOMPARE(result.data.json.toObject().value(u"count"_qs).toInt(), 5);
        QCOMPARE(run(client.get(client.websiteUrl(u"/version.json"_qs), 5s, 1 << 20)).status, 200);
    } else {
        // For a cut-off answer both paths throw TransportException rather than returning the
        // partial body.
        QVERIFY_THROWS_EXCEPTION(TransportException, run(client.invoke(u"dwm-check-password"_qs, {})));
        QVERIFY_THROWS_EXCEPTION(TransportException, run(client.get(client.websiteUrl(u"/version.json"_qs), 5s, 1 << 20)));
    }
}

void ClientTest::codeRequestReplacesVerifierAndSignOutRemovesIt()
{
    Device device;
    auto client = device.client(backend);
    run(client->start());

    // Each code request stores a new verifier under verifierKey in the credential store; the first
    // must be 75 bytes long.
    run(client->signInWithOtp(kCodeUser, false));
    const auto firstVerifier = run(device.secrets->read(client->verifierKey()));
    QVERIFY(firstVerifier && firstVerifier->size() == 75);
    secrets << QString::fromLatin1(*firstVerifier);
    run(client->signInWithOtp(kCodeUser, false));
    const auto secondVerifier = run(device.secrets->read(client->verifierKey()));
    // The second request replaces the first verifier with a different one.
    QVERIFY(secondVerifier && *secondVerifier != *firstVerifier);
    secrets << QString::fromLatin1(*secondVerifier);
    // The verifier never appears in the settings file, or the file does not exist at all.
    QVERIFY(!QFile(device.settingsFile()).exists() || !device.storedSetting(client->verifierKey()).size());

    // A wrong code is refused; the mailed one signs in.
    try {
        // The wrong code is chosen to differ from the one actually mailed, so the refusal cannot
        // be a lucky match.
        run(client->verifyOtp(kCodeUser, u"000000"_qs == backend.latestCode(kCodeUser) ? u"111111"_qs : u"000000"_qs));
        QFAIL("a wrong code signed in");
    } catch (const AuthException &refusal) {
        QCOMPARE(refusal.status, 403);
        QCOMPARE(refusal.code, u"otp_expired"_qs);
    }
    run(client->verifyOtp(kCodeUser, backend.latestCode(kCodeUser)));
    QVERIFY(client->currentSession());
    remember(*client->currentSession());

    run(client->signOut(SignOutScope::global));
    // Global sign-out also removes the stored verifier.
    QCOMPARE(run(device.secrets->read(client->verifierKey())), std::nullopt);

    // An address without an account gets no code.
    try {
        // For an address without an account the request fails with 422 and no mail is sent.
        run(client->signInWithOtp(u"nobody@orvo.example"_qs, false));
        QFAIL("a code went to an address without an account");
    } catch (const AuthException &refusal) {
        QCOMPARE(refusal.status, 422);
        QCOMPARE(refusal.message, u"Signups not allowed for otp"_qs);
    }
    QVERIFY(backend.mailbox(u"nobody@orvo.example"_qs).isEmpty());
}

void ClientTest::signInLinks()
{
    Device device;
    auto client = device.client(backend);
    Events events(*client);
    run(client->start());

    // A link that carries tokens in its fragment is never adopted.
    Device donor;
    auto attacker = donor.client(backend);
    run(attacker->start());
    run(attacker->signInWithPassword(kDemo, kDemoPassword));
    const Session foreign = *attacker->currentSession();
    remember(foreign);
    // A link carrying access and refresh tokens in its fragment is refused, returns false and
    // signs nothing in.
    const QUrl tokenLink(u"orvo://auth#access_token="_qs + foreign.accessToken + u"&refresh_token="_qs +
                         foreign.refreshToken + u"&token_type=bearer"_qs);
    QCOMPARE(run(client->handleLink(tokenLink)), false);
    QVERIFY(!client->currentSession());
    // A link that carries only an error description also returns false.
    QCOMPARE(run(client->handleLink(QUrl(u"orvo://auth#error_description=Link+expired"_qs))), false);

    // A code without a stored verifier is ignored.
    run(attacker->signInWithOtp(kCodeUser, false));
    const QString foreignLink = backend.mailbox(kCodeUser).last().toObject().value(u"link"_qs).toString();
    QVERIFY(foreignLink.contains(u"code="_qs));
    QCOMPARE(run(client->handleLink(QUrl(foreignLink))), false);
    QVERIFY(!client->currentSession());

    // Our own request's link is exchanged with our verifier, which is then spent.
    run(client->signInWithOtp(kCodeUser, false));
    const QString link = backend.mailbox(kCodeUser).last().toObject().value(u"link"_qs).toString();
    // This client's own request stores a verifier, and its link signs in with signedIn as the
    // latest event.
    QCOMPARE(run(client->handleLink(QUrl(link))), true);
    QCOMPARE(events.seen.last(), AuthEvent::signedIn);
    QCOMPARE(client->currentUser()->email, kCodeUser);
    remember(*client->currentSession());
    // The exchange removes the verifier, so the same link fails the second time.
    QCOMPARE(run(device.secrets->read(client->verifierKey())), std::nullopt);
    QCOMPARE(run(client->handleLink(QUrl(link))), false);
}

void ClientTest::updateUserWithoutSession()
{
    Device device;
    auto client = device.client(backend);
    run(client->start());
    // An update without a session is refused as session-missing, with the message checked exactly.
    try {
        run(client->updateUser(QJsonObject{{u"password"_qs, u"another-password"_qs}}));
        QFAIL("an update without a session went through");
    } catch (const AuthException &refusal) {
        QVERIFY(refusal.isSessionMissing());
        QCOMPARE(refusal.message, u"Auth session missing!"_qs);
    }
}

void ClientTest::plainGets()
{
    Device device;
    auto client = device.client(backend);
    // GETs need no start(); the last two arguments are a timeout and a byte limit, here one MiB.
    const HttpResponse manifest = run(client->get(client->websiteUrl(u"/version.json"_qs), 5s, 1 << 20));
    QCOMPARE(manifest.status, 200);
    QVERIFY(manifest.body.contains("windows"));

    // A non-2xx answer from storage comes back as a response with its status and body rather than
    // as an exception.
    const HttpResponse missing = run(client->get(client->storageUrl(u"malware-db"_qs, u"no-such.json"_qs), 5s, 1 << 20));
    QCOMPARE(missing.status, 400);
    QVERIFY(!missing.body.isEmpty());

    // With the limit cut to 8 bytes the same manifest GET throws TransportException, so the limit
    // bounds the body it accepts.
    QVERIFY_THROWS_EXCEPTION(TransportException, run(client->get(client->websiteUrl(u"/version.json"_qs), 5s, 8)));

    // The backend holds the answer for 3000 ms while the client waits only 300 ms, so the timeout
    // ends the call with TransportException.
    QVERIFY(backend.setFault(u"/version.json"_qs, 0, {}, u"application/json"_qs, 3000));
    QVERIFY_THROWS_EXCEPTION(TransportException, run(client->get(client->websiteUrl(u"/version.json"_qs), 300ms, 1 << 20)));
}

void ClientTest::closingEndsRequestsInFlight()
{
    Device device;
    auto client = device.client(backend);
    // The held answer keeps the GET in flight long enough to destroy the client under it.
    QVERIFY(backend.setFault(u"/version.json"_qs, 0, {}, u"application/json"_qs, 3000));
    std::optional<HttpResponse> answer;
    std::exception_ptr error;
    bool done = false;
    backend_test::detail::collect(client->get(client->websiteUrl(u"/version.json"_qs), 10s, 1 << 20), &answer,
                                  &error, &done);
    QTest::qWait(100);
    QVERIFY(!done);

    // The waiting caller learns at once, not on a later turn of the event loop that may never come.
    client.reset();
    // Destroying the client completes the request at once: done is set before any further event
    // loop turn, with no answer and a TransportException as the error.
    QVERIFY(done);
    QVERIFY(!answer);
    QVERIFY_THROWS_EXCEPTION(TransportException, std::rethrow_exception(error));

    // So does a request that waits for a token refresh still on the wire.
    client = device.client(backend);
    run(client->start());
    run(client->signInWithPassword(kDemo, kDemoPassword));
    remember(*client->currentSession());
    // A held token answer keeps the refresh in flight; the table read started after it waits
    // behind that refresh.
    QVERIFY(backend.setFault(u"/auth/v1/token"_qs, 0, {}, u"application/json"_qs, 3000));
    bool refreshDone = false;
    std::exception_ptr refreshError;
    backend_test::detail::collectVoid(client->refreshSession(), &refreshError, &refreshDone);
    std::optional<std::optional<QJsonObject>> row;
    done = false;
    backend_test::detail::collect(client->selectMaybeSingle(u"profiles"_qs, u"id"_qs, u"id"_qs,
                                                            client->currentUser()->id),
                                  &row, &error, &done);
    QTest::qWait(100);
    QVERIFY(!refreshDone && !done);
    // Destroying the client completes both the refresh and the waiting read, and the read delivers
    // no row.
    client.reset();
    QVERIFY(refreshDone);
    QVERIFY(done);
    QVERIFY(!row);
}

void ClientTest::functionBodiesByContentType()
{
    Device device;
    auto client = device.client(backend);
    run(client->start());
    const QString fn = u"/functions/v1/dwm-list"_qs;

    // The content type decides the body kind: octet-stream gives bytes, and text/plain gives text
    // even with a charset parameter.
    QVERIFY(backend.setFault(fn, 200, "\x01\x02", u"application/octet-stream"_qs));
    FunctionResult result = run(client->invoke(u"dwm-list"_qs, {}));
    QCOMPARE(result.data.kind, FunctionBody::Kind::bytes);
    QCOMPARE(result.data.bytes, QByteArray("\x01\x02"));

    QVERIFY(backend.setFault(fn, 200, "hello", u"text/plain; charset=utf-8"_qs));
    result = run(client->invoke(u"dwm-list"_qs, {}));
    QCOMPARE(result.data.kind, FunctionBody::Kind::text);
    QCOMPARE(result.data.text, u"hello"_qs);

    // An empty JSON body is taken as empty text rather than failing to parse.
    QVERIFY(backend.setFault(fn, 200, "", u"application/json"_qs));
    result = run(client->invoke(u"dwm-list"_qs, {}));
    QCOMPARE(result.data.kind, FunctionBody::Kind::text);
    QVERIFY(result.data.text.isEmpty());

    // A JSON string at top level is accepted as JSON, not text.
    QVERIFY(backend.setFault(fn, 200, "\"just text\"", u"application/json"_qs));
    result = run(client->invoke(u"dwm-list"_qs, {}));
    QCOMPARE(result.data.kind, FunctionBody::Kind::json);
    QCOMPARE(result.data.json.toString(), u"just text"_qs);

    // A JSON body that fails to parse throws FormatException.
    QVERIFY(backend.setFault(fn, 200, "{broken", u"application/json"_qs));
    QVERIFY_THROWS_EXCEPTION(FormatException, run(client->invoke(u"dwm-list"_qs, {})));

    // A 500 throws FunctionException carrying the status, the standard reason phrase and the body
    // as text details.
    QVERIFY(backend.setFault(fn, 500, "it broke", u"text/plain"_qs));
    try {
        run(client->invoke(u"dwm-list"_qs, {}));
        QFAIL("a 500 answer succeeded");
    } catch (const FunctionException &failure) {
        QCOMPARE(failure.status, 500);
        QCOMPARE(failure.reasonPhrase, u"Internal Server Error"_qs);
        QCOMPARE(failure.details.text, u"it broke"_qs);
    }
}

// Runs the case under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ClientTest)
#include "client_test.moc"
