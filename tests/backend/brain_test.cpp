// Brain's operations against the dev backend: start-up, the client error log, the account, protection
// and breach-monitoring calls with their answer and failure rules.

#include "app/backend/brain.h"
#include "backend/support/device.h"
#include "backend/support/run_task.h"
#include "support/dev_backend.h"

#include <QtTest/QtTest>

using namespace orvo::backend;
using backend_test::Device;
using backend_test::run;

namespace {

// The tests sign in with this pair but never call addUser for it, so the dev backend must already
// hold this account with this password.
const QString kDemo = QStringLiteral("demo@orvo.example");
const QString kDemoPassword = QStringLiteral("orvo-demo-password");

// Runs fn and returns the BrainException it throws. If fn finishes without throwing, a
// BrainException with status -1 comes back, so the caller's comparison of status or error fails
// instead of passing by accident. Exceptions of any other type leave this function untouched.
template <typename Fn>
BrainException brainError(Fn &&fn)
{
    try {
        fn();
    } catch (const BrainException &error) {
        return error;
    }
    return BrainException(-1, QStringLiteral("no BrainException"));
}

} // namespace

// One DevBackend process serves every test in the case; each test builds its own Brain over its
// own Device, so stored settings and secrets do not carry over from one test to the next.
class BrainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void initializeOnceAndVersion();
    void errorLogRows();
    void accountRules();
    void signOutWithoutNetwork();
    void deleteAccount();
    void vpnConfig();
    void threatProtection();
    void breachMonitoring();

private:
    // An empty version function leaves Brain's own version lookup in place;
    // initializeOnceAndVersion passes one that throws to reach the fallback.
    std::unique_ptr<Brain> brain(const Device &device, std::function<std::pair<QString, int>()> version = {});
    // Reads back every client error row the backend has recorded so far, older tests' rows
    // included, as a JSON array.
    QJsonArray errorRows() const { return backend.request("GET", QStringLiteral("/_dev/client_errors")).json().toArray(); }
    DevBackend backend;
};

void BrainTest::initTestCase()
{
    // Test mode moves QStandardPaths locations to test directories, so the Brains built here do
    // not read or write the real user's files.
    QStandardPaths::setTestModeEnabled(true);
    // A send interval of zero lets the email-code requests in these tests go out back to back
    // without the backend refusing them.
    backend.setExtraArguments({QStringLiteral("--email-code-interval"), QStringLiteral("0")});
    QString error;
    QVERIFY2(backend.start(&error), qPrintable(error));
    backend.exportEnvironment();
}

void BrainTest::cleanup()
{
    // Faults stay in the backend process until cleared, so without this one test's injected
    // failure would answer the next test's requests.
    backend.clearFaults();
}

void BrainTest::cleanupTestCase()
{
    backend.stop();
}

std::unique_ptr<Brain> BrainTest::brain(const Device &device, std::function<std::pair<QString, int>()> version)
{
    Brain::Options options;
    options.secrets = device.secrets;
    options.settingsFile = device.settingsFile();
    options.versionLookup = std::move(version);
    auto made = std::make_unique<Brain>(options);
    run(made->initialize());
    return made;
}

void BrainTest::initializeOnceAndVersion()
{
    Device device;
    auto first = brain(device);
    QVERIFY(first->initialized());
    QCOMPARE(first->appVersion(), u"1.1.0+26"_qs);
    BackendClient *client = &first->client();
    // A second initialize() must keep the same client object: the pointer taken before is compared
    // with the one after.
    run(first->initialize());
    QCOMPARE(&first->client(), client);
    QCOMPARE(run(first->ensureDevSession()), false);

    // A version lookup that throws must not stop initialize(); appVersion falls back to 1.0.0, and
    // that fallback is also what later error rows carry.
    auto broken = brain(device, []() -> std::pair<QString, int> { throw std::runtime_error("no version"); });
    QCOMPARE(broken->appVersion(), u"1.0.0"_qs);
    broken->logError(u"auth"_qs, u"requestEmailOtp failed"_qs, u"detail text"_qs);
    // logError returns before its row is written, so the row is polled for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!errorRows().isEmpty(), 5000);
    QCOMPARE(errorRows().last().toObject().value(u"app_version"_qs).toString(), u"1.0.0"_qs);

    // Late listeners get the latest event at once.
    QList<AuthEvent> seen;
    QObject context;
    // The listener is called during registration with the latest event, which after initialize()
    // is initialSession; seen is filled before the next line runs.
    first->authStateChanges(&context, [&](const AuthState &state) { seen.append(state.event); });
    QCOMPARE(seen, QList<AuthEvent>{AuthEvent::initialSession});
}

void BrainTest::errorLogRows()
{
    Device device;
    auto b = brain(device);
    // Rows from earlier tests are still in the table, so only growth past this count belongs to
    // this test.
    const int before = int(errorRows().size());
    b->logError(u"auth"_qs, u"requestEmailOtp failed"_qs, u"AuthException(422 otp_disabled: Signups not allowed for otp)"_qs);
    b->logError(u"auth"_qs, u"requestEmailOtp failed"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(int(errorRows().size()), before + 2, 5000);
    // The two logs run side by side, so their rows may land in either order.
    QJsonObject withDetail = errorRows().at(before).toObject();
    QJsonObject without = errorRows().at(before + 1).toObject();
    // Two logs were sent without awaiting, so the row with a non-empty detail is identified by
    // content; swapping puts it in withDetail whatever order the backend stored them in.
    if (withDetail.value(u"detail"_qs).toString().isEmpty())
        std::swap(withDetail, without);
    // Nobody is signed in yet, so the row carries no user id at all, either as null or as a
    // missing key.
    QVERIFY(withDetail.value(u"user_id"_qs).isNull() || withDetail.value(u"user_id"_qs).isUndefined());
    // The platform field is expected to read linux, the system these tests run on.
    QCOMPARE(withDetail.value(u"platform"_qs).toString(), u"linux"_qs);
    QCOMPARE(withDetail.value(u"area"_qs).toString(), u"auth"_qs);
    QCOMPARE(withDetail.value(u"detail"_qs).toString(), u"AuthException(422 otp_disabled: Signups not allowed for otp)"_qs);
    QVERIFY(without.value(u"detail"_qs).isNull() || without.value(u"detail"_qs).isUndefined());

    run(b->signIn(kDemo, kDemoPassword));
    b->logError(u"connect"_qs, u"unexpected"_qs, u"x"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(int(errorRows().size()), before + 3, 5000);
    // Once signed in, the row carries the current user's id, taken from currentUser() here.
    QCOMPARE(errorRows().last().toObject().value(u"user_id"_qs).toString(), b->currentUser()->id);

    // A refused or unreachable log completes quietly.
    QVERIFY(backend.setFault(u"/rest/v1/client_errors"_qs, 500, R"({"message":"down"})"));
    // With the table answering 500, logError must not throw or report anything to the caller.
    b->logError(u"connect"_qs, u"unexpected"_qs);
    // The wait lets the refused request finish before signOut changes the session under it.
    QTest::qWait(200);
    run(b->signOut());
}

void BrainTest::accountRules()
{
    Device device;
    auto b = brain(device);
    // Without a session both updates are refused locally as 400.
    BrainException error = brainError([&] { run(b->attachEmail(u"x@orvo.example"_qs)); });
    // The refusal happens in Brain itself without a session; the error text is checked exactly.
    QCOMPARE(error.status, 400);
    QCOMPARE(error.error, u"Auth session missing!"_qs);
    // setPassword without a session is refused the same way, with status 400.
    QCOMPARE(brainError([&] { run(b->setPassword(u"long enough"_qs)); }).status, 400);

    const QString email = u"brain-account@orvo.example"_qs;
    // A non-empty result from addUser is what the test takes as the account having been created.
    QVERIFY(!backend.addUser(email, u"first-password-1"_qs).isEmpty());
    // The address is sent with spaces around it; exactly one mail in the trimmed address's mailbox
    // shows Brain trimmed it before the request.
    run(b->requestEmailOtp(u"  "_qs + email + u"  "_qs));
    QCOMPARE(backend.mailbox(email).size(), 1);
    // Both the address and the mailed code carry spaces here too, and verification still signs in
    // as the trimmed address.
    run(b->verifyEmailOtp(u" "_qs + email, u" "_qs + backend.latestCode(email) + u" "_qs));
    QCOMPARE(b->currentEmail(), email);

    // Another account's address: 409; any other refusal: 400 with the message as sent.
    error = brainError([&] { run(b->attachEmail(kDemo)); });
    // Asking to attach an address that another account already uses gives 409 with the code
    // email_in_use.
    QCOMPARE(error.status, 409);
    QCOMPARE(error.error, u"email_in_use"_qs);
    // A 422 validation refusal from the user endpoint is turned into status 400 carrying the
    // server's message text unchanged.
    QVERIFY(backend.setFault(u"/auth/v1/user"_qs, 422, R"({"code":"validation_failed","message":"Unable To Validate Email"})"));
    error = brainError([&] { run(b->attachEmail(u"other@orvo.example"_qs)); });
    QCOMPARE(error.status, 400);
    QCOMPARE(error.error, u"Unable To Validate Email"_qs);
    // A 422 whose message says the address is already taken, even in this mixed case and with an
    // unrelated code, is still mapped to 409.
    QVERIFY(backend.setFault(u"/auth/v1/user"_qs, 422, R"({"code":"x","message":"Address ALREADY Taken"})"));
    QCOMPARE(brainError([&] { run(b->attachEmail(u"other@orvo.example"_qs)); }).status, 409);

    // Reusing the current password is refused with the backend's message passed through as the
    // error text.
    error = brainError([&] { run(b->setPassword(u"first-password-1"_qs)); });
    QCOMPARE(error.status, 400);
    QCOMPARE(error.error, u"New password should be different from the old password."_qs);
    run(b->setPassword(u"second-password-2"_qs));
    run(b->signOut());
    // Signing in again with the new password proves setPassword changed it on the backend and not
    // just locally.
    run(b->signIn(email, u"second-password-2"_qs));
    QVERIFY(b->currentSession());

    // No account: the request fails and creates none.
    bool refused = false;
    // For an address with no account the failure surfaces as AuthException, not as a
    // BrainException.
    try {
        run(b->requestEmailOtp(u"nobody-here@orvo.example"_qs));
    } catch (const AuthException &) {
        refused = true;
    }
    QVERIFY(refused);
    run(b->signOut());
}

void BrainTest::signOutWithoutNetwork()
{
    Device device;
    auto b = brain(device);
    run(b->signIn(kDemo, kDemoPassword));
    QList<AuthEvent> seen;
    QObject context;
    b->authStateChanges(&context, [&](const AuthState &state) { seen.append(state.event); });
    // The backend is stopped before signOut, so the sign-out cannot reach the server; it must
    // still clear the local session and emit signedOut.
    backend.stop();
    run(b->signOut());
    QVERIFY(!b->currentSession());
    QVERIFY(seen.contains(AuthEvent::signedOut));
    QString error;
    // The backend is started again so the tests that follow find it running.
    QVERIFY2(backend.start(&error), qPrintable(error));
    backend.exportEnvironment();
}

void BrainTest::deleteAccount()
{
    Device device;
    auto b = brain(device);
    const QString email = u"brain-delete@orvo.example"_qs;
    QVERIFY(!backend.addUser(email, u"delete-me-please"_qs).isEmpty());
    run(b->signIn(email, u"delete-me-please"_qs));

    // A 204 with an empty text body is treated as a failed deletion: status 204 with the error
    // delete_failed.
    QVERIFY(backend.setFault(u"/functions/v1/admin-delete-user"_qs, 204, {}, u"text/plain"_qs));
    const BrainException error = brainError([&] { run(b->deleteAccount()); });
    QCOMPARE(error.status, 204);
    QCOMPARE(error.error, u"delete_failed"_qs);

    QVERIFY(backend.setFault(u"/functions/v1/admin-delete-user"_qs, 500, R"({"error":"boom"})"));
    // A 500 from the deletion function comes out as FunctionException rather than BrainException,
    // and the session is kept.
    QVERIFY_THROWS_EXCEPTION(FunctionException, run(b->deleteAccount()));
    QVERIFY(b->currentSession());

    // With no fault left, deletion goes through and ends the session; the sign-in that follows
    // must fail because the account is gone.
    run(b->deleteAccount());
    QVERIFY(!b->currentSession());
    QVERIFY_THROWS_EXCEPTION(AuthException, run(b->signIn(email, u"delete-me-please"_qs)));
}

void BrainTest::vpnConfig()
{
    Device device;
    auto b = brain(device);
    run(b->signIn(kDemo, kDemoPassword));
    // This call reaches the backend's own function with no fault set; the endpoint and config
    // checks only look for a prefix and a section header.
    const VpnConfig config = run(b->getVpnConfig(u"DE"_qs));
    QVERIFY(config.endpoint.startsWith(u"de1."_qs));
    QVERIFY(config.wgQuickConfig.contains(u"[Interface]"_qs));

    const QString fn = u"/functions/v1/get-vpn-config"_qs;
    // Each case sets a fault body and the BrainException expected from it. Traced: a 500
    // plain-text body has no error field, so the reason phrase is used; 201 with an error field
    // still fails with that field; 201 with {} and 200 with a JSON array have no usable error, so
    // the error is unknown.
    struct Case { int status; QByteArray body; QString contentType; int wantStatus; QString wantError; };
    const QList<Case> cases{
        {404, R"({"error":"unknown_country"})", u"application/json"_qs, 404, u"unknown_country"_qs},
        {500, "plain failure", u"text/plain"_qs, 500, u"Internal Server Error"_qs},
        {201, R"({"error":"later"})", u"application/json"_qs, 201, u"later"_qs},
        {201, "{}", u"application/json"_qs, 201, u"unknown"_qs},
        {200, "[1]", u"application/json"_qs, 200, u"unknown"_qs},
    };
    for (const Case &c : cases) {
        QVERIFY(backend.setFault(fn, c.status, c.body, c.contentType));
        const BrainException error = brainError([&] { run(b->getVpnConfig(u"DE"_qs)); });
        QCOMPARE(error.status, c.wantStatus);
        QCOMPARE(error.error, c.wantError);
    }
    // Unserved countries come from the real function too.
    QCOMPARE(brainError([&] { run(b->getVpnConfig(u"ZZ"_qs)); }).error, u"unknown_country"_qs);
    // Even a 200 answer whose body holds these three fields is refused with FormatException.
    QVERIFY(backend.setFault(fn, 200, R"({"country_code":"DE","endpoint":"e","wg_quick_config":"w"})"));
    QVERIFY_THROWS_EXCEPTION(FormatException, run(b->getVpnConfig(u"DE"_qs)));
    run(b->signOut());
}

void BrainTest::threatProtection()
{
    Device device;
    auto b = brain(device);
    // Signed out: true without a request, and a change is refused before anything is sent.
    QVERIFY(backend.setFault(u"/rest/v1/profiles"_qs, 500, "{}"));
    QCOMPARE(run(b->getThreatProtectionEnabled()), true);
    // The change is refused before any request, with status 401 and the error no_session.
    const BrainException error = brainError([&] { run(b->setThreatProtection(false)); });
    QCOMPARE(error.status, 401);
    QCOMPARE(error.error, u"no_session"_qs);
    backend.clearFaults();

    run(b->signIn(kDemo, kDemoPassword));
    QCOMPARE(run(b->getThreatProtectionEnabled()), true);
    run(b->setThreatProtection(false));
    QCOMPARE(run(b->getThreatProtectionEnabled()), false);
    run(b->setThreatProtection(true));
    QCOMPARE(run(b->getThreatProtectionEnabled()), true);

    // An empty row list and a row whose flag is null both read as enabled, the same default as
    // when signed out.
    for (const QByteArray &rows : {QByteArray("[]"), QByteArray(R"([{"threat_protection_enabled": null}])")}) {
        QVERIFY(backend.setFault(u"/rest/v1/profiles"_qs, 200, rows));
        QCOMPARE(run(b->getThreatProtectionEnabled()), true);
    }
    // An expired-token refusal from the table read is not turned into the default; it propagates
    // as TableException.
    QVERIFY(backend.setFault(u"/rest/v1/profiles"_qs, 401, R"({"code":"PGRST303","message":"JWT expired"})"));
    QVERIFY_THROWS_EXCEPTION(TableException, run(b->getThreatProtectionEnabled()));
    run(b->signOut());
}

void BrainTest::breachMonitoring()
{
    Device device;
    auto b = brain(device);
    run(b->signIn(kDemo, kDemoPassword));
    const DwmSummary summary = run(b->listBreaches());
    QVERIFY(!summary.assets.isEmpty());
    // The first monitored asset is the signed-in account's own address.
    QCOMPARE(summary.assets.first().value, kDemo);

    run(b->addBreachEmail(u"second@orvo.example"_qs));
    // A 200 with an empty plain-text body counts as success for addBreachEmail, while a 201 with
    // {} is refused with status 201.
    QVERIFY(backend.setFault(u"/functions/v1/dwm-add-asset"_qs, 200, "", u"text/plain"_qs));
    run(b->addBreachEmail(u"third@orvo.example"_qs));
    QVERIFY(backend.setFault(u"/functions/v1/dwm-add-asset"_qs, 201, "{}"));
    QCOMPARE(brainError([&] { run(b->addBreachEmail(u"fourth@orvo.example"_qs)); }).status, 201);

    // A common password is reported as leaked together with the count that the backend returns for
    // it.
    const PasswordCheckResult leaked = run(b->checkPassword(u"password"_qs));
    QVERIFY(leaked.leaked);
    QCOMPARE(leaked.count, 9545824);
    QCOMPARE(run(b->checkPassword(u"a password nobody ever used 8d1f"_qs)).leaked, false);

    // An empty body on a 200 JSON answer fails with status 200 and the error unknown.
    QVERIFY(backend.setFault(u"/functions/v1/dwm-list"_qs, 200, "", u"application/json"_qs));
    BrainException error = brainError([&] { run(b->listBreaches()); });
    QCOMPARE(error.status, 200);
    QCOMPARE(error.error, u"unknown"_qs);
    // A 202 carrying an error field fails with that field's text.
    QVERIFY(backend.setFault(u"/functions/v1/dwm-check-password"_qs, 202, R"({"error":"busy"})"));
    QCOMPARE(brainError([&] { run(b->checkPassword(u"x"_qs)); }).error, u"busy"_qs);
    // A hit whose seen_by_user_at cannot be read as a date makes the whole list fail with
    // FormatException.
    QVERIFY(backend.setFault(u"/functions/v1/dwm-list"_qs, 200,
                             R"({"hits":[{"id":1,"asset_id":1,"breach_name":"x","seen_by_user_at":"not a date"}]})"));
    QVERIFY_THROWS_EXCEPTION(FormatException, run(b->listBreaches()));
    run(b->signOut());
}

// QTEST_GUILESS_MAIN runs the case under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(BrainTest)
#include "brain_test.moc"
