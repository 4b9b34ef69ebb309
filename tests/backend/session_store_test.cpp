// The stored session on its own: both halves written and read back, never half on disk, a newer
// session of another process left alone, and what cannot be decoded reported, not guessed.

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/file_secret_store.h"
#include "app/backend/client/session_store.h"
#include "backend/support/run_task.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace orvo::backend;
using backend_test::run;

namespace {

// Refuses every write, as a locked keyring does.
class RefusingStore final : public SecretStore {
public:
    // Reads find nothing. Writes fail with `SecretStoreException`, as a locked keyring does.
    QCoro::Task<std::optional<QByteArray>> read(QString) override { co_return std::nullopt; }
    // The `co_return` after the `throw` makes this a coroutine. The exception is then stored in
    // the task and raised when the caller awaits it, as with a real store, not thrown during the
    // call itself.
    QCoro::Task<> write(QString, QByteArray) override
    {
        throw SecretStoreException("the keyring is locked");
        co_return;
    }
    QCoro::Task<> remove(QString) override { co_return; }
    QString name() const override { return QStringLiteral("refusing"); }
};

// Both tokens are derived from `refreshToken`, so each test can tell sessions apart and can search
// the preferences text for "r1" or "access-".
Session sessionWith(const QString &refreshToken)
{
    Session session;
    session.accessToken = QStringLiteral("access-") + refreshToken;
    session.refreshToken = refreshToken;
    session.tokenType = QStringLiteral("bearer");
    session.expiresIn = 3600;
    session.expiresAt = 1'900'000'000;
    session.user.id = QStringLiteral("user-1");
    session.user.email = QStringLiteral("member@orvo.test");
    session.user.raw = QJsonObject{{QStringLiteral("id"), session.user.id}, {QStringLiteral("email"), session.user.email}};
    return session;
}

} // namespace

class SessionStoreTest : public QObject {
    Q_OBJECT
private:
    // One folder serves every test function. `init` empties its preferences file and secrets
    // folder before each one, so no stored session carries over.
    QTemporaryDir dir;
    QString settingsFile() const { return dir.filePath(QStringLiteral("preferences.ini")); }
    std::shared_ptr<SecretStore> files() const
    {
        // Each call builds a new store over the same folder, the way another process or a later
        // run would see it.
        return std::make_shared<FileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    }
    const QString key = QStringLiteral("orvo-test-auth-token");

private slots:
    void init()
    {
        QFile::remove(settingsFile());
        QDir(dir.filePath(QStringLiteral("secrets"))).removeRecursively();
    }

    void bothHalvesRoundTripAndTheTokensStayOutOfThePreferences()
    {
        SessionStore store(settingsFile(), files(), key);
        QVERIFY(!run(store.read()).has_value());
        run(store.store(sessionWith(QStringLiteral("r1"))));

        // A second store reads the session written by the first, with both halves put back
        // together.
        SessionStore again(settingsFile(), files(), key); // as the next run of the application
        const std::optional<Session> back = run(again.read());
        QVERIFY(back.has_value());
        QCOMPARE(back->refreshToken, u"r1"_qs);
        QCOMPARE(back->accessToken, u"access-r1"_qs);
        QCOMPARE(back->user.email, u"member@orvo.test"_qs);

        QFile preferences(settingsFile());
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        const QByteArray text = preferences.readAll();
        QVERIFY(text.contains("member@orvo.test"));
        // Only the public half, such as the user's email, is in the preferences file. Neither
        // token may appear there.
        QVERIFY(!text.contains("r1") && !text.contains("access-"));

        // `clear` removes both halves, so a later read finds no session.
        run(store.clear());
        QVERIFY(!run(store.read()).has_value());
    }

    // An old session is stored first. Writing a new one to a store that refuses secrets must not
    // throw here, and it must also remove the public half under `key`. This leaves no public half
    // without its secret.
    void aRefusedSecretLeavesNothingHalfStored()
    {
        {
            SessionStore earlier(settingsFile(), files(), key);
            run(earlier.store(sessionWith(QStringLiteral("old"))));
        }
        SessionStore store(settingsFile(), std::make_shared<RefusingStore>(), key);
        run(store.store(sessionWith(QStringLiteral("new"))));
        QSettings preferences(settingsFile(), QSettings::IniFormat);
        QVERIFY(!preferences.contains(key));
    }

    // `clearIf` removes the session only when the stored refresh token matches its argument. A
    // spent token from one process leaves another process's newer session in place.
    void clearIfLeavesANewerSessionOfAnotherProcess()
    {
        SessionStore store(settingsFile(), files(), key);
        run(store.store(sessionWith(QStringLiteral("newer"))));
        run(store.clearIf(QStringLiteral("spent")));
        QCOMPARE(run(store.read())->refreshToken, u"newer"_qs);
        run(store.clearIf(QStringLiteral("newer")));
        QVERIFY(!run(store.read()).has_value());
    }

    // Each row damages one half after a good session is stored: the public part is not JSON, the
    // public part has no user, or the secret is removed.
    void whatCannotBeDecodedIsAnError_data()
    {
        QTest::addColumn<QString>("publicPart");
        QTest::addColumn<bool>("withSecret");
        QTest::newRow("public part not JSON") << u"{nope"_qs << true;
        QTest::newRow("public part without a user") << u"{\"token_type\":\"bearer\"}"_qs << true;
        QTest::newRow("tokens missing") << QString() << false;
    }
    void whatCannotBeDecodedIsAnError()
    {
        QFETCH(QString, publicPart);
        QFETCH(bool, withSecret);
        SessionStore store(settingsFile(), files(), key);
        run(store.store(sessionWith(QStringLiteral("r1"))));
        // `isNull` tells the row with no public part, written as `QString()`, apart from one that
        // gives text, so that row changes only the secret.
        if (!publicPart.isNull()) {
            QSettings preferences(settingsFile(), QSettings::IniFormat);
            preferences.setValue(key, publicPart);
        }
        if (!withSecret)
            run(files()->remove(key));
        // A half that cannot be decoded, or is missing, raises `FormatException` instead of
        // producing a partial session or none.
        QVERIFY_THROWS_EXCEPTION(FormatException, run(store.read()));
    }
};

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "session_store_test.moc"
