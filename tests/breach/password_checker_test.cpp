// The password checker tile against the stand-in backend: a check runs only when asked, its five
// states, answers for a text that has left the field, the length cap and the count formatting.

#include "app/backend/brain.h"
#include "app/breach/password_checker_tile.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon_button.h"
#include "app/ui/orvo_icons.h"
#include "shell/support/app_fixture.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace orvo;
using namespace Qt::StringLiterals;
using breach::_PasswordCheckerTile;

namespace {

// Wraps the Brain call in a task so QCoro::waitFor can block on it from a test slot.
QCoro::Task<> signIn(QString email, QString password)
{
    co_await backend::Brain::instance().signIn(email, password);
}

QCoro::Task<> signOut()
{
    co_await backend::Brain::instance().signOut();
}

// The backend path of the check function; planted answers are set on this path.
const QString kCheckFunction = u"/functions/v1/dwm-check-password"_s;

} // namespace

// One app fixture serves every test; init builds a new window and tile for each test and cleanup
// destroys them, so tile is valid only in between.
class PasswordCheckerTest : public QObject
{
    Q_OBJECT
private:
    shell::AppFixture app;
    std::unique_ptr<QWidget> window;
    _PasswordCheckerTile *tile = nullptr;

    // Focus first, so the field is in the state a person typing would leave it in.
    void type(const QString &text)
    {
        tile->input()->setFocus();
        QTest::keyClicks(tile->input(), text);
    }
    // Select all plus Backspace empties the field in one edit, as a person clearing it would.
    void clearField()
    {
        tile->input()->selectAll();
        QTest::keyClick(tile->input(), Qt::Key_Backspace);
    }
    void pressEnter() { QTest::keyClick(tile->input(), Qt::Key_Return); }
    // Polls until the tile stops checking, and fails after 10 seconds.
    void waitDone() { QTRY_VERIFY_WITH_TIMEOUT(!tile->checking(), 10000); }
    // Fails the test when no screenshot file is written.
    void shot(const QString &name) { QVERIFY(!shell::AppFixture::screenshot(window.get(), name).isEmpty()); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        // addUser returns an empty string on failure; this user stays signed in for the whole
        // class.
        QVERIFY(!app.backend().addUser(u"checker@orvo.test"_s, u"checker-password"_s).isEmpty());
        QCoro::waitFor(signIn(u"checker@orvo.test"_s, u"checker-password"_s));
    }

    void init()
    {
        // Clears planted answers left by the previous test, so each test starts with the backend's
        // own replies.
        app.backend().clearFaults();
        // The tile as the screen shows it: inside a card.
        window = std::make_unique<QWidget>();
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // The window owns the tile through the layouts, so resetting window deletes it.
        tile = new _PasswordCheckerTile;
        layout->addWidget(new ui::OrvoGlass(tile, 16, 20));
        layout->addStretch(1);
        auto *root = new QVBoxLayout(window.get());
        root->setContentsMargins(0, 0, 0, 0);
        root->addWidget(new ui::OrvoBackground(page));
        window->resize(480, 220);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void cleanupTestCase()
    {
        QCoro::waitFor(signOut());
        app.stop();
    }

    // Typing sends nothing; Enter sends one check. The first answer the stand-in gives is a planted
    // failure, so seeing it proves no check ran before Enter; the success after it clears it.
    void checksOnlyWhenAsked()
    {
        // With the field empty the tile shows its idle headline and the button is off.
        QCOMPARE(tile->headline(), u"Check any password"_s);
        QVERIFY(!tile->checkButton()->isEnabled());
        shot(u"breach_password_idle"_s);
        // Status 202 with an error text is shown as a failed check, with that text as the
        // explanation.
        QVERIFY(app.backend().setFault(kCheckFunction, 202, R"({"error":"first request"})"));
        type(u"password"_s);
        // 700 ms pass with text in the field, and still nothing is in flight or shown.
        QTest::qWait(700);
        QVERIFY(!tile->checking());
        QVERIFY(!tile->result());
        QVERIFY(tile->checkButton()->isEnabled());

        pressEnter();
        // checking turns on at once when Enter is pressed, before any answer.
        QVERIFY(tile->checking());
        QCOMPARE(tile->headline(), u"Checking\u2026"_s);
        waitDone();
        QCOMPARE(tile->headline(), u"Couldn't check"_s);
        QCOMPARE(tile->explanation(), u"first request"_s);
        shot(u"breach_password_error"_s);

        // Same text again: the planted answer is spent, so the backend's real count comes back,
        // which _fmt shows as 9.5M.
        pressEnter();
        waitDone();
        QVERIFY(!tile->checkError());
        QCOMPARE(tile->headline(), u"Found in 9.5M breaches"_s);
        QCOMPARE(tile->explanation(), u"Stop using this password. Change it everywhere it appears."_s);
        shot(u"breach_password_leaked"_s);

        clearField();
        QCOMPARE(tile->headline(), u"Check any password"_s);
        // A text the backend has no leak record of.
        type(u"a password nobody ever used 8d1f"_s);
        QTest::mouseClick(tile->checkButton(), Qt::LeftButton);
        waitDone();
        QCOMPARE(tile->headline(), u"Not found in any breach"_s);
        // After the answer the field keeps focus with no text selected, so typing can go on.
        QVERIFY(tile->input()->hasFocus());
        QVERIFY(!tile->input()->hasSelectedText());
        QCOMPARE(tile->explanation(), u"Looks unique. Keep it strong and one-site-only."_s);
        shot(u"breach_password_clean"_s);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("explanation");
        const QString leaked = u"Stop using this password. Change it everywhere it appears."_s;
        // A missing count reads as 0 and is still a leak, because leaked decides the verdict; 0
        // takes the plural.
        QTest::newRow("leaked without count") << 200 << QByteArray(R"({"leaked":true})") << u"Found in 0 breaches"_s << leaked;
        // A count of 1 takes the singular.
        QTest::newRow("once") << 200 << QByteArray(R"({"leaked":true,"count":1})") << u"Found in 1 breach"_s << leaked;
        QTest::newRow("thousands") << 200 << QByteArray(R"({"leaked":true,"count":23456})") << u"Found in 23.5k breaches"_s << leaked;
        // A count without leaked set to true is not a leak.
        QTest::newRow("count but not leaked") << 200 << QByteArray(R"({"count":5})") << u"Not found in any breach"_s
                                              << u"Looks unique. Keep it strong and one-site-only."_s;
        // An empty body, and below it a null error, both fall back to the explanation unknown.
        QTest::newRow("empty answer") << 200 << QByteArray() << u"Couldn't check"_s << u"unknown"_s;
        QTest::newRow("error null") << 202 << QByteArray(R"({"error":null})") << u"Couldn't check"_s << u"unknown"_s;
        // A 500 shows the exception text with its status and reason phrase.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"x"})") << u"Couldn't check"_s
                                      << u"FunctionException(500: Internal Server Error)"_s;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(app.backend().setFault(kCheckFunction, status, body));
        // Each row runs on a fresh tile from init, with its own planted answer.
        type(u"hunter2"_s);
        pressEnter();
        waitDone();
        QTEST(tile->headline(), "headline");
        QTEST(tile->explanation(), "explanation");
    }

    void editedWhileChecking_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("clear");
        // Status 0 is the backend's usual answer, only held back; the 500 row is a failure held
        // back the same way.
        QTest::newRow("answer, one more character") << 0 << false;
        QTest::newRow("answer, field cleared") << 0 << true;
        QTest::newRow("failure, one more character") << 500 << false;
    }

    // What arrives for a text that is no longer in the field is dropped; the tile resets at once.
    void editedWhileChecking()
    {
        QFETCH(int, status);
        QFETCH(bool, clear);
        // The last argument holds the answer back 600 ms, long enough to edit the field while the
        // check is in flight.
        QVERIFY(app.backend().setFault(kCheckFunction, status, R"({"error":"late"})", u"application/json"_s, 600));
        type(u"password"_s);
        pressEnter();
        QVERIFY(tile->checking());
        if (!clear) shot(u"breach_password_checking"_s);
        if (clear) clearField();
        else type(u"!"_s);
        // The reset happens inside the edit itself, with no event processing in between.
        QVERIFY(!tile->checking());
        QCOMPARE(tile->headline(), u"Check any password"_s);
        // 1000 ms outlasts the 600 ms delay, so the late answer has arrived and been dropped.
        QTest::qWait(1000);
        QVERIFY(!tile->result());
        QVERIFY(!tile->checkError());
        QCOMPARE(tile->headline(), u"Check any password"_s);
    }

    // Editing hides an answer that belonged to the old text.
    void editingClearsTheShownResult()
    {
        // Relies on the backend reporting this text as leaked, so a result is on show before the
        // edit.
        type(u"password"_s);
        pressEnter();
        waitDone();
        QVERIFY(tile->result());
        type(u"x"_s);
        QVERIFY(!tile->result());
        QCOMPARE(tile->headline(), u"Check any password"_s);
    }

    void eyeOnlyChangesTheDisplay()
    {
        type(u"secret"_s);
        QCOMPARE(tile->input()->echoMode(), QLineEdit::Password);
        QCOMPARE(tile->eyeButton()->glyph(), ui::icons::visibility);
        QTest::mouseClick(tile->eyeButton(), Qt::LeftButton);
        QCOMPARE(tile->input()->echoMode(), QLineEdit::Normal);
        QCOMPARE(tile->eyeButton()->glyph(), ui::icons::visibilityOff);
        // Showing the text is not an edit: no check starts and the headline stays idle.
        QVERIFY(!tile->checking());
        QCOMPARE(tile->headline(), u"Check any password"_s);
        shot(u"breach_password_visible"_s);
        QTest::mouseClick(tile->eyeButton(), Qt::LeftButton);
        QCOMPARE(tile->input()->echoMode(), QLineEdit::Password);
        QCOMPARE(tile->input()->text(), u"secret"_s);
    }

    // 128 characters, counted as code points: 128 emoji fit, a 129th character of any kind does not.
    void lengthCap()
    {
        // 130 characters are typed and 128 are kept.
        type(QString(130, u'a'));
        QCOMPARE(tile->input()->text().size(), 128);
        clearField();
        // U+1F511 is one code point but two UTF-16 units, so 128 of them give a QString size of
        // 256.
        const QString emoji = u"\U0001F511"_s;
        for (int i = 0; i < 129; ++i)
            QTest::sendKeyEvent(QTest::Click, tile->input(), Qt::Key_unknown, emoji, Qt::NoModifier);
        QCOMPARE(tile->input()->text(), emoji.repeated(128));
        // A 129th ASCII character is refused as well.
        type(u"b"_s);
        QCOMPARE(tile->input()->text(), emoji.repeated(128));
    }

    void fmt_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // The unit is chosen from the raw count: below 1000 the count prints whole, from 1000 with
        // one decimal and k, from 1,000,000 with M, so 999,950 rounds to 1000.0k and stays in k.
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("1000") << qint64(1000) << u"1.0k"_s;
        QTest::newRow("1050") << qint64(1050) << u"1.1k"_s;
        // 1049 is 1.049k, which rounds down to 1.0k; 1050 above rounds up to 1.1k.
        QTest::newRow("1049") << qint64(1049) << u"1.0k"_s;
        QTest::newRow("23456") << qint64(23456) << u"23.5k"_s;
        QTest::newRow("999949") << qint64(999949) << u"999.9k"_s;
        QTest::newRow("999950") << qint64(999950) << u"1000.0k"_s;
        QTest::newRow("1000000") << qint64(1000000) << u"1.0M"_s;
        QTest::newRow("2500000") << qint64(2500000) << u"2.5M"_s;
        QTest::newRow("37359195") << qint64(37359195) << u"37.4M"_s;
        // The largest qint64, 9,223,372,036,854,775,807, is 9223372036854.775807M, shown as
        // 9223372036854.8M.
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << u"9223372036854.8M"_s;
        // Negative counts print as they are.
        QTest::newRow("negative") << qint64(-5) << u"-5"_s;
    }

    void fmt()
    {
        QFETCH(qint64, count);
        // _fmt is static, so it is tested without a tile.
        QTEST(_PasswordCheckerTile::_fmt(count), "text");
    }
};

// QTEST_MAIN gives a QApplication, which the widgets need.
QTEST_MAIN(PasswordCheckerTest)
#include "password_checker_test.moc"
