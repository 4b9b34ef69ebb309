// The rules that need no server: how function answers become BrainExceptions, the password digest,
// PKCE, the address policy and the owner-only credential files.

#include "app/backend/brain.h"
#include "app/backend/client/file_secret_store.h"
#include "app/backend/client/pkce.h"

#include "backend/support/run_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <sys/stat.h>

using namespace orvo::backend;

namespace {

// The text is wrapped in brackets and the first array element is taken, so a bare number, string
// or null can serve as a body. A document on its own would only parse as an object or array.
FunctionBody jsonBody(const char *json)
{
    FunctionBody body;
    body.kind = FunctionBody::Kind::json;
    body.json = QJsonDocument::fromJson("[" + QByteArray(json) + "]").array().first();
    return body;
}

// A body of the text kind. An empty `text` stands for an answer with no content, as in the 204 and
// empty-body rows.
FunctionBody textBody(const QString &text)
{
    FunctionBody body;
    body.kind = FunctionBody::Kind::text;
    body.text = text;
    return body;
}

} // namespace

// This registration lets `FunctionBody` be a `QTest` data column and be fetched with `QFETCH`.
Q_DECLARE_METATYPE(orvo::backend::FunctionBody)

class RulesTest : public QObject {
    Q_OBJECT
private slots:
    void textForm();
    void answerRule_data();
    void answerRule();
    void failureRule_data();
    void failureRule();
    void passwordDigest();
    void pkceShapes();
    void addressPolicy_data();
    void addressPolicy();
    void clientRefusesInsecureBackend();
    void addresses();
    void fileSecretsAreOwnerOnly();
};

// `toString`, `what` and `describe` must all give the same "BrainException(status: error)" form,
// so logs and exception text match.
void RulesTest::textForm()
{
    QCOMPARE(BrainException(409, u"email_in_use"_qs).toString(), u"BrainException(409: email_in_use)"_qs);
    const BrainException error(401, u"no_session"_qs);
    QCOMPARE(QString::fromUtf8(error.what()), u"BrainException(401: no_session)"_qs);
    QCOMPARE(describe(error), u"BrainException(401: no_session)"_qs);
}

// A successful status whose body still signals an error is handled like this. An `error` member is
// turned into text: text as is, a number as its decimal form, an object as compact JSON. A null or
// missing `error`, a non-object body, or an empty body falls back to `fallback`.
void RulesTest::answerRule_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<FunctionBody>("body");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("error");
    QTest::newRow("200 array") << 200 << jsonBody("[1, 2]") << u"unknown"_qs << u"unknown"_qs;
    QTest::newRow("200 empty json body") << 200 << textBody({}) << u"unknown"_qs << u"unknown"_qs;
    QTest::newRow("202 error number") << 202 << jsonBody(R"({"error": 5})") << u"unknown"_qs << u"5"_qs;
    QTest::newRow("202 no error member") << 202 << jsonBody(R"({"ok": true})") << u"unknown"_qs << u"unknown"_qs;
    QTest::newRow("201 error text") << 201 << jsonBody(R"({"error": "unknown_country"})") << u"unknown"_qs << u"unknown_country"_qs;
    QTest::newRow("201 error null") << 201 << jsonBody(R"({"error": null})") << u"unknown"_qs << u"unknown"_qs;
    QTest::newRow("204 delete") << 204 << textBody({}) << u"delete_failed"_qs << u"delete_failed"_qs;
    QTest::newRow("202 error object") << 202 << jsonBody(R"({"error": {"a": 1}})") << u"unknown"_qs << uR"({"a":1})"_qs;
    QTest::newRow("202 error fraction") << 202 << jsonBody(R"({"error": 2.5})") << u"unknown"_qs << u"2.5"_qs;
}

void RulesTest::answerRule()
{
    QFETCH(int, status);
    QFETCH(FunctionBody, body);
    QFETCH(QString, fallback);
    // The answer's status is kept unchanged in the exception. Only the `error` text is chosen by
    // the rule.
    const BrainException error = Brain::answerRuleError(FunctionResult{status, body}, fallback);
    QCOMPARE(error.status, status);
    QTEST(error.error, "error");
}

// For a failed call, an `error` member with text wins. Otherwise the reason phrase is used, and
// with no phrase the result is "unknown". A numeric `error` is not rendered here, unlike in
// `answerRule`.
void RulesTest::failureRule_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<FunctionBody>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("error");
    QTest::newRow("404 error text") << 404 << jsonBody(R"({"error": "unknown_country"})") << u"Not Found"_qs << u"unknown_country"_qs;
    QTest::newRow("500 plain text") << 500 << textBody(u"boom"_qs) << u"Internal Server Error"_qs << u"Internal Server Error"_qs;
    QTest::newRow("error a number, no phrase") << 418 << jsonBody(R"({"error": 7})") << QString() << u"unknown"_qs;
    QTest::newRow("array body") << 401 << jsonBody(R"(["x"])") << u"Unauthorized"_qs << u"Unauthorized"_qs;
}

void RulesTest::failureRule()
{
    QFETCH(int, status);
    QFETCH(FunctionBody, body);
    QFETCH(QString, reason);
    const BrainException error = Brain::failureRuleError(FunctionException(status, body, reason));
    QCOMPARE(error.status, status);
    QTEST(error.error, "error");
}

// The uppercase hex SHA-1 of the password is split into the first 5 characters and the remaining
// 35, 40 in all.
void RulesTest::passwordDigest()
{
    // The well-known digest of "password".
    const auto [prefix, suffix] = Brain::passwordDigestParts(u"password"_qs);
    QCOMPARE(prefix, u"5BAA6"_qs);
    QCOMPARE(suffix, u"1E4C9B93F3F0682250B6CF8331B7EE68FD8"_qs);
    // Spaces and non-ASCII text are digested exactly as typed, as UTF-8.
    for (const QString &typed : {u" password "_qs, u"pässwörd"_qs}) {
        const auto [p, s] = Brain::passwordDigestParts(typed);
        // The expected digest is computed separately from the UTF-8 bytes. This proves no trimming
        // and no other encoding happens before hashing.
        QCOMPARE(p + s, QString::fromLatin1(QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper()));
        QCOMPARE(p.size(), 5);
        QCOMPARE(s.size(), 35);
    }
    // Surrounding spaces change the digest, so input that is typed with spaces is not treated as
    // the bare word.
    QVERIFY(Brain::passwordDigestParts(u" password "_qs).first != prefix);
}

// A verifier is 75 characters of the URL-safe base64 alphabet and differs between calls. A
// challenge is 43 characters, the unpadded base64url form of a 32-byte digest.
void RulesTest::pkceShapes()
{
    const QString verifier = pkce::newVerifier();
    QCOMPARE(verifier.size(), 75);
    QVERIFY(verifier != pkce::newVerifier());
    QVERIFY(QRegularExpression(u"^[A-Za-z0-9_-]+$"_qs).match(verifier).hasMatch());
    // The example of the PKCE standard.
    QCOMPARE(pkce::challengeFor(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_qs), u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_qs);
    QCOMPARE(pkce::challengeFor(verifier).size(), 43);
}

// `https` is allowed to any host. Plain `http` is allowed only to loopback: any 127.x address,
// `::1`, or a host that is exactly "localhost", so a name merely starting with it does not count.
// Private addresses and other schemes are refused.
void RulesTest::addressPolicy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << u"https://backend.example.com"_qs << true;
    QTest::newRow("http loopback v4") << u"http://127.0.0.1:54321/x"_qs << true;
    QTest::newRow("http loopback range") << u"http://127.8.0.1/"_qs << true;
    QTest::newRow("http localhost") << u"http://localhost:1/"_qs << true;
    QTest::newRow("http loopback v6") << u"http://[::1]:8080/"_qs << true;
    QTest::newRow("http remote") << u"http://backend.example.com"_qs << false;
    QTest::newRow("http private address") << u"http://192.168.1.10/"_qs << false;
    QTest::newRow("http localhost look-alike") << u"http://localhost.example.com/"_qs << false;
    QTest::newRow("file") << u"file:///etc/passwd"_qs << false;
    QTest::newRow("ftp") << u"ftp://example.com/"_qs << false;
}

void RulesTest::addressPolicy()
{
    QFETCH(QString, url);
    QTEST(BackendClient::isAllowedUrl(QUrl(url)), "allowed");
}

// Building a client with a non-loopback `http` base address throws `TransportException`. The base
// is then switched to loopback so that construction succeeds and the request check can be tested
// on its own.
void RulesTest::clientRefusesInsecureBackend()
{
    QTemporaryDir dir;
    BackendClient::Config config;
    config.baseUrl = QUrl(u"http://backend.example.com"_qs);
    config.secrets = std::make_shared<FileSecretStore>(dir.path());
    config.settingsFile = dir.filePath(u"settings.ini"_qs);
    QVERIFY_THROWS_EXCEPTION(TransportException, BackendClient{config});

    // A plain GET to a non-loopback http address is refused before anything is sent: by the address
    // check itself, not by a name that fails to resolve (this machine may have no network at all).
    config.baseUrl = QUrl(u"http://127.0.0.1:9"_qs);
    BackendClient client(config);
    for (const QString &url : {u"http://example.com/version.json"_qs, u"http://192.0.2.7:80/version.json"_qs}) {
        try {
            // The request must throw before anything is sent. Reaching `QFAIL` means the request
            // went out, and the `catch` also checks the refusal message so a network error cannot
            // pass as a refusal.
            backend_test::run(client.get(QUrl(url), std::chrono::seconds(1), 1024));
            QFAIL("a plain http GET to another machine went out");
        } catch (const TransportException &refusal) {
            QVERIFY2(QString::fromUtf8(refusal.what()).contains(u"refused a plain http address"_qs), refusal.what());
        }
    }
}

// The storage keys come from the first label of the backend host: "abc" gives
// "orvo-abc-auth-token", and the verifier key appends "-code-verifier". Storage addresses go under
// the public object path of the base. Website paths resolve against `websiteUrl` and keep their
// fragment.
void RulesTest::addresses()
{
    QTemporaryDir dir;
    BackendClient::Config config;
    config.baseUrl = QUrl(u"https://abc.backend.example.com"_qs);
    config.websiteUrl = QUrl(u"https://orvo.example/"_qs);
    config.secrets = std::make_shared<FileSecretStore>(dir.path());
    config.settingsFile = dir.filePath(u"settings.ini"_qs);
    BackendClient client(config);
    QCOMPARE(client.sessionKey(), u"orvo-abc-auth-token"_qs);
    QCOMPARE(client.verifierKey(), u"orvo-abc-auth-token-code-verifier"_qs);
    QCOMPARE(client.storageUrl(u"malware-db"_qs, u"latest.json"_qs),
             QUrl(u"https://abc.backend.example.com/storage/v1/object/public/malware-db/latest.json"_qs));
    QCOMPARE(client.websiteUrl(u"/version.json"_qs), QUrl(u"https://orvo.example/version.json"_qs));
    QCOMPARE(client.websiteUrl(u"/#download"_qs).fragment(), u"download"_qs);
}

// Reading a key never written gives nullopt, and a second write replaces the first value.
void RulesTest::fileSecretsAreOwnerOnly()
{
    QTemporaryDir dir;
    FileSecretStore store(dir.filePath(u"credentials"_qs));
    QCOMPARE(backend_test::run(store.read(u"orvo-x-auth-token"_qs)), std::nullopt);
    backend_test::run(store.write(u"orvo-x-auth-token"_qs, "secret-1"));
    backend_test::run(store.write(u"orvo-x-auth-token"_qs, "secret-2"));
    QCOMPARE(backend_test::run(store.read(u"orvo-x-auth-token"_qs)), QByteArray("secret-2"));

    // POSIX `stat` checks the permission bits: the folder must be 0700 and each credential file
    // 0600.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(store.directory()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(store.directory() + u"/orvo-x-auth-token"_qs).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    // A key cannot reach outside the folder.
    backend_test::run(store.write(u"../escape"_qs, "x"));
    // The write of "../escape" must not create a file beside the folder. The test only proves
    // nothing lands outside.
    QVERIFY(!QFile::exists(dir.filePath(u"escape"_qs)));

    backend_test::run(store.remove(u"orvo-x-auth-token"_qs));
    // Removing a missing key must not throw, so clearing twice is harmless.
    backend_test::run(store.remove(u"orvo-x-auth-token"_qs)); // already gone: not an error
    QCOMPARE(backend_test::run(store.read(u"orvo-x-auth-token"_qs)), std::nullopt);
}

QTEST_GUILESS_MAIN(RulesTest)
#include "rules_test.moc"
