// The platform credential store for real: a throw-away Secret Service (gnome-keyring in its own D-Bus
// session, started by with-keyring.sh) holds the session tokens, and a locked keyring does not hang
// start-up.

#include "app/backend/client/backend_client.h"
#include "app/backend/client/keychain_secret_store.h"
#include "backend/support/run_task.h"
#include "support/dev_backend.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace orvo::backend;
using backend_test::run;
using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("Orvo VPN keychain test");

bool lockLoginKeyring()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    return QDBusConnection::sessionBus().call(lock, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class KeychainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void defaultStoreIsTheKeychain();
    void theChoiceIsKeptAcrossRuns();
    void entriesRoundTrip();
    void sessionTokensLiveInTheKeychain();
    void lockedKeychainAnswersInBoundedTime();

private:
    BackendClient::Config config() const;
    DevBackend backend;
    QTemporaryDir dir;
};

void KeychainTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the session bus of with-keyring.sh");
    QString error;
    QVERIFY2(backend.start(&error), qPrintable(error));
}

void KeychainTest::cleanupTestCase()
{
    backend.stop();
}

BackendClient::Config KeychainTest::config() const
{
    BackendClient::Config config;
    config.baseUrl = backend.baseUrl();
    config.anonKey = backend.anonKey();
    config.websiteUrl = backend.baseUrl();
    config.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    config.requestTimeout = 5s;
    return config; // no secret store given: the platform default
}

void KeychainTest::defaultStoreIsTheKeychain()
{
    QVERIFY(KeychainSecretStore::serviceAnswers());
    QCOMPARE(SecretStore::createDefault(kService)->name(), u"keychain"_qs);
}

void KeychainTest::theChoiceIsKeptAcrossRuns()
{
    // The first run decides and writes its choice down ...
    QSettings first(dir.filePath(QStringLiteral("first.ini")), QSettings::IniFormat);
    QCOMPARE(SecretStore::createDefault(kService, first)->name(), u"keychain"_qs);
    QCOMPARE(first.value(u"credential-store"_qs).toString(), u"keychain"_qs);

    // ... and a later run keeps it, whatever the bus says now: the session stays where it was put.
    QSettings earlier(dir.filePath(QStringLiteral("earlier.ini")), QSettings::IniFormat);
    earlier.setValue(u"credential-store"_qs, u"file"_qs);
    QCOMPARE(SecretStore::createDefault(kService, earlier)->name(), u"file"_qs);
}

void KeychainTest::entriesRoundTrip()
{
    KeychainSecretStore store(kService);
    const QString key = QStringLiteral("round-trip");
    const QByteArray binary("\x00\xff{\"a\":1}\n\x80", 11);

    QCOMPARE(run(store.read(key)), std::nullopt);
    run(store.remove(key)); // a missing entry is not an error
    run(store.write(key, "first"));
    run(store.write(key, binary));
    QCOMPARE(run(store.read(key)), std::optional<QByteArray>(binary));
    // Another store object, as another process would have, sees the same entry.
    QCOMPARE(run(KeychainSecretStore(kService).read(key)), std::optional<QByteArray>(binary));
    run(store.remove(key));
    QCOMPARE(run(store.read(key)), std::nullopt);
}

void KeychainTest::sessionTokensLiveInTheKeychain()
{
    Session session;
    QString key;
    {
        BackendClient client(config());
        run(client.start());
        run(client.signInWithPassword(u"demo@orvo.example"_qs, u"orvo-demo-password"_qs));
        session = *client.currentSession();
        key = client.sessionKey();
    }
    QFile settings(dir.filePath(QStringLiteral("settings.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray preferences = settings.readAll();
    QVERIFY(preferences.contains(session.user.id.toUtf8()));
    QVERIFY(!preferences.contains(session.refreshToken.toUtf8()));
    QVERIFY(!preferences.contains(session.accessToken.toUtf8()));
    const auto stored = run(KeychainSecretStore(QStringLiteral("Orvo VPN")).read(key));
    QVERIFY(stored && stored->contains(session.refreshToken.toUtf8()));

    BackendClient restarted(config());
    run(restarted.start());
    QVERIFY(restarted.currentSession());
    QCOMPARE(restarted.currentSession()->refreshToken, session.refreshToken);
    run(restarted.signOut(SignOutScope::local));
    QCOMPARE(run(KeychainSecretStore(QStringLiteral("Orvo VPN")).read(key)), std::nullopt);
}

void KeychainTest::lockedKeychainAnswersInBoundedTime()
{
    {
        BackendClient client(config());
        run(client.start());
        run(client.signInWithPassword(u"demo@orvo.example"_qs, u"orvo-demo-password"_qs));
    }
    QVERIFY2(lockLoginKeyring(), "the keyring did not lock");

    // Unlocking needs a prompt that nobody can answer here. A start-up with the session's tokens out
    // of reach begins signed out rather than hanging, and deletes nothing: the session is there for
    // the next start with the keyring open.
    QElapsedTimer elapsed;
    elapsed.start();
    BackendClient restarted(config());
    run(restarted.start(), 15s);
    QVERIFY(!restarted.currentSession());
    QVERIFY(elapsed.elapsed() < 12000);
    QVERIFY(QSettings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat).contains(restarted.sessionKey()));
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "keychain_test.moc"
