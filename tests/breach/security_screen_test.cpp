// The security screen driven as a person uses it, against the stand-in backend: the states of the
// e-mail card, adding addresses through the sheet, breach cards, failures and Retry, and its places.

#include "app/backend/brain.h"
#include "app/breach/add_email_row.h"
#include "app/breach/add_email_sheet.h"
#include "app/breach/breach_card.h"
#include "app/breach/email_row.h"
#include "app/breach/security_screen.h"
#include "app/breach/status_header.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_chips.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_text_field.h"
#include "shell/support/app_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace orvo;
using namespace Qt::StringLiterals;
using breach::SecurityScreen;

namespace {

// Lets QCoro::waitFor block on the Brain's sign-in from a test helper.
QCoro::Task<> signIn(QString email, QString password)
{
    co_await backend::Brain::instance().signIn(email, password);
}

QCoro::Task<> signOut()
{
    co_await backend::Brain::instance().signOut();
}

// Widgets replaced by a render are deleted on the next turn of the event loop.
void settle()
{
    // Runs pending work such as renders, then delivers DeferredDelete so widgets passed to
    // deleteLater are gone before findChildren looks.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every descendant of type T that is visible relative to root, in findChildren order; hidden ones
// do not count.
template <typename T> QList<T *> shown(QWidget *root)
{
    settle();
    QList<T *> result;
    for (T *widget : root->findChildren<T *>())
        if (widget->isVisibleTo(root)) result << widget;
    return result;
}

// The first visible descendant of type T, filtered by object name when one is given; nullptr when
// there is none.
template <typename T> T *one(QWidget *root, const QString &name = {})
{
    settle();
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisibleTo(root)) return widget;
    return nullptr;
}

QStringList chipsOf(breach::BreachCard *card)
{
    // A card without an OrvoChips widget gives an empty list.
    auto *chips = card->findChild<ui::OrvoChips *>();
    return chips ? chips->texts() : QStringList{};
}

} // namespace

// One fixture serves the class; each test gets a fresh account in init and a fresh screen from
// open, which cleanup destroys.
class SecurityScreenTest : public QObject
{
    Q_OBJECT
private:
    shell::AppFixture app;
    // Numbers the accounts, so the first test signs up breach1, the next breach2, and so on.
    int accounts = 0;
    std::unique_ptr<SecurityScreen> screen;
    // How many times the screen's change callback has run since the last open.
    int changes = 0;

    // A fresh account for every test: nothing monitored yet.
    void signInFresh()
    {
        // Signs out only when a session exists.
        if (backend::Brain::instance().currentSession()) QCoro::waitFor(signOut());
        const QString email = u"breach%1@orvo.test"_s.arg(++accounts);
        // addUser returns an empty string on failure.
        QVERIFY(!app.backend().addUser(email, u"breach-password"_s).isEmpty());
        QCoro::waitFor(signIn(email, u"breach-password"_s));
    }

    void open(bool embedded, bool withCallback = true)
    {
        // Reset so each open counts only the callbacks of its own screen.
        changes = 0;
        // With withCallback false the screen gets an empty std::function.
        screen = std::make_unique<SecurityScreen>(embedded, withCallback ? std::function<void()>([this] { ++changes; })
                                                                         : std::function<void()>());
        screen->resize(480, 1100);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    void waitIdle()
    {
        // Idle means no listing in flight and no add flow running; this polls for up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loadInFlight() && !screen->addFlowRunning(), 10000);
        settle();
    }

    // The topmost modal over the screen, or nullptr when there is none or it is not the add sheet.
    breach::AddEmailSheet *sheet() { return qobject_cast<breach::AddEmailSheet *>(ui::OrvoModal::topmost(screen.get())); }

    breach::AddEmailRow *addRow() { return one<breach::AddEmailRow>(screen.get()); }

    void openSheet()
    {
        // Opening needs the add row on show; the sheet appears and takes focus later, so both are
        // polled.
        QVERIFY(addRow());
        QTest::mouseClick(addRow(), Qt::LeftButton);
        QTRY_VERIFY(sheet());
        QTRY_VERIFY(sheet()->field()->input()->hasFocus());
    }

    void typeInSheet(const QString &text)
    {
        // Replaces the whole field text rather than appending to it.
        QLineEdit *input = sheet()->field()->input();
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    QString notice()
    {
        // Empty when no notice is on show.
        auto *current = ui::OrvoNotice::current(screen.get());
        return current ? current->text() : QString();
    }

    void shot(const QString &name) { QVERIFY(!shell::AppFixture::screenshot(screen.get(), name).isEmpty()); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
    }

    void init()
    {
        // Drops planted answers from earlier tests, then signs in a new account with nothing
        // monitored.
        app.backend().clearFaults();
        signInFresh();
    }

    void cleanup()
    {
        // Destroying the screen and flushing deferred deletes keeps its widgets from outliving the
        // test.
        screen.reset();
        settle();
    }

    void cleanupTestCase()
    {
        if (backend::Brain::instance().currentSession()) QCoro::waitFor(signOut());
        app.stop();
    }

    // Not monitoring → a refused address → an address with spaces around it → hits → another address.
    void addingAddressesShowsTheirBreaches()
    {
        // Embedded, with a callback that counts changes.
        open(true);
        waitIdle();
        QCOMPARE(screen->statusHeader()->title(), u"Stay ahead of leaks"_s);
        QCOMPARE(screen->statusHeader()->subtitle(),
                 u"Check a password or add an email to start monitoring the dark web for your details."_s);
        QVERIFY(shown<breach::EmailRow>(screen.get()).isEmpty());
        QCOMPARE(addRow()->label(), u"Add an email to monitor"_s);
        // There is no breach section while nothing is monitored.
        QVERIFY(!one<QWidget>(screen.get(), u"breachSection"_s));
        shot(u"breach_not_monitoring"_s);

        openSheet();
        shot(u"breach_add_sheet"_s);
        // There is no dot after the @, so the sheet refuses it.
        typeInSheet(u"leaked@orvo"_s);
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Return);
        QCOMPARE(sheet()->emailError(), u"Enter a valid email address."_s);
        // A refused address keeps the sheet open.
        QVERIFY(sheet()->isOpen());
        // The message gets a line of its own below the field, above the button.
        {
            auto *field = sheet()->field();
            auto *message = field->findChild<QLabel *>(u"fieldError"_s);
            // The message sits below the input and inside the field, and the field does not
            // overlap the submit button.
            QVERIFY(message->geometry().top() > field->input()->geometry().bottom());
            QVERIFY(message->geometry().bottom() < field->height());
            QVERIFY(!field->geometry().intersects(sheet()->submitButton()->geometry()));
        }
        shot(u"breach_add_sheet_invalid"_s);
        // Any key that changes the text clears the error.
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Period);
        QVERIFY(sheet()->emailError().isEmpty()); // any change clears it

        // The stand-in refuses an address with spaces, so success shows it was sent trimmed.
        typeInSheet(u"  leaked@orvo.example\t "_s);
        // Status 0 with an empty body lets the backend answer as usual, held back 600 ms so the
        // adding state can be seen.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-add-asset"_s, 0, {}, u"application/json"_s, 600));
        QTest::mouseClick(sheet()->submitButton(), Qt::LeftButton);
        // Submitting closes the sheet and puts the screen into its adding state.
        QTRY_VERIFY(screen->adding());
        QTRY_VERIFY(!sheet());
        shot(u"breach_adding"_s);
        // A second tap while adding does nothing: no sheet opens.
        QTest::mouseClick(addRow(), Qt::LeftButton);
        settle();
        QVERIFY(!sheet());
        waitIdle();

        // The notice shows the trimmed address.
        QCOMPARE(notice(), u"Now monitoring leaked@orvo.example"_s);
        // The callback runs once for each added address.
        QCOMPARE(changes, 1);
        QCOMPARE(screen->emails().size(), 1);
        QCOMPARE(screen->emails().first().value, u"leaked@orvo.example"_s);
        // The backend reports four breaches for this address.
        QCOMPARE(screen->statusHeader()->title(), u"4 breaches found"_s);
        const auto rows = shown<breach::EmailRow>(screen.get());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->findChild<QLabel *>(u"emailStatus"_s)->text(), u"Found in a breach"_s);
        // An address with hits shows no watch dot; the clean address added later does.
        QVERIFY(!rows.first()->findChild<QWidget *>(u"watchDot"_s));
        QCOMPARE(addRow()->label(), u"Add another email"_s);

        const auto cards = shown<breach::BreachCard>(screen.get());
        QCOMPARE(cards.size(), 4);
        QStringList titles, years;
        for (auto *card : cards) {
            titles << card->findChild<QLabel *>(u"breachTitle"_s)->text();
            auto *year = card->findChild<QLabel *>(u"breachYear"_s);
            // A dash marks a card with no year label; the third breach has none.
            years << (year ? year->text() : u"-"_s);
        }
        QCOMPARE(titles, (QStringList{u"Pixel Forum"_s, u"Arcade Vault"_s, u"Old Mailer"_s, u"QuietDating"_s}));
        QCOMPARE(years, (QStringList{u"2021"_s, u"2017"_s, u"-"_s, u"2019"_s}));
        QCOMPARE(chipsOf(cards[1]).size(), 6); // nine kinds of data, six chips
        // The sixth and last chip.
        QCOMPARE(chipsOf(cards[1]).last(), u"Genders"_s);
        // A breach with no data kinds shows no chips.
        QVERIFY(chipsOf(cards[2]).isEmpty());
        shot(u"breach_monitoring_hits"_s);
        // Takes a screenshot of the wide layout, then restores the size the later steps expect.
        screen->resize(1000, 760);
        settle();
        shot(u"breach_monitoring_hits_wide"_s);
        screen->resize(480, 1100);

        openSheet();
        typeInSheet(u"fresh@orvo.example"_s);
        // Return submits just as the button does.
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Return);
        waitIdle();
        // A second address brings a second callback.
        QCOMPARE(changes, 2);
        const auto both = shown<breach::EmailRow>(screen.get());
        QCOMPARE(both.size(), 2);
        // The newest row comes last.
        QCOMPARE(both.last()->findChild<QLabel *>(u"emailStatus"_s)->text(), u"No breaches found"_s);
        QVERIFY(both.last()->findChild<QWidget *>(u"watchDot"_s));
    }

    void sheetValidation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        // Only trimmed text is checked here, so none of these rows has spaces at either end.
        QTest::newRow("plain") << u"a@b.co"_s << true;
        QTest::newRow("unicode letters") << u"jos\u00e9@ex\u00e4mple.de"_s << true;
        QTest::newRow("no dot after @") << u"name@example"_s << false;
        QTest::newRow("dot right after @") << u"name@.com"_s << false;
        QTest::newRow("two @") << u"a@b@c.de"_s << false;
        QTest::newRow("space inside") << u"na me@example.com"_s << false;
        // U+2003 em space here, and U+00A0 no-break space below, count as spaces inside the
        // address.
        QTest::newRow("unicode space inside") << u"name@exa\u2003mple.com"_s << false;
        QTest::newRow("no-break space inside") << u"name\u00a0x@example.com"_s << false;
        // 242 letters plus the 12 characters of @example.com make 254, the longest accepted; 243
        // letters make 255, which is refused.
        QTest::newRow("254 characters") << (QString(242, u'a') + u"@example.com"_s) << true;
        QTest::newRow("255 characters") << (QString(243, u'a') + u"@example.com"_s) << false;
    }

    // The rule on the trimmed text (the sheet trims before it asks).
    void sheetValidation()
    {
        QFETCH(QString, typed);
        QTEST(breach::AddEmailSheet::_isValidEmail(typed), "valid");
    }

    // The field takes no 255th character; Escape closes the sheet and nothing is sent.
    void sheetCapAndDismiss()
    {
        // Not embedded, but with a callback, so the count checked below would catch any change.
        open(false, true);
        waitIdle();
        openSheet();
        QLineEdit *input = sheet()->field()->input();
        QTest::keyClicks(input, QString(260, u'x'));
        // The field stops at 254, the longest address the rule accepts.
        QCOMPARE(input->text().size(), 254);
        input->clear();
        QTest::keyClicks(input, u"gone@orvo.example"_s);
        QTest::keyClick(input, Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        settle();
        QVERIFY(!screen->adding());
        QVERIFY(!screen->loadInFlight());
        QCOMPARE(changes, 0);
        QVERIFY(notice().isEmpty());
        // Nothing reached the backend: a fresh listing has no asset.
        QCoro::waitFor(screen->_load());
        QVERIFY(screen->emails().isEmpty());
    }

    void addFailureSaysSoAndReloadsNothing()
    {
        open(true);
        waitIdle();
        openSheet();
        typeInSheet(u"someone@orvo.example"_s);
        // The add call answers 500.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-add-asset"_s, 500, R"({"error":"boom"})"));
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Return);
        QTRY_COMPARE(notice(), u"Couldn't add that email. Try again."_s);
        // The notice is of the failure kind.
        QCOMPARE(ui::OrvoNotice::current(screen.get())->kind(), ui::OrvoNotice::Kind::failure);
        waitIdle();
        // No callback, no address and the first-time add label: nothing was added and nothing was
        // reloaded.
        QCOMPARE(changes, 0);
        QVERIFY(screen->emails().isEmpty());
        QCOMPARE(addRow()->label(), u"Add an email to monitor"_s);
        shot(u"breach_add_failed"_s);
    }

    // The address is added, but the listing after it fails: the e-mail card says so, the notice still confirms.
    void reloadFailureAfterAdd()
    {
        open(true);
        waitIdle();
        openSheet();
        typeInSheet(u"later@orvo.example"_s);
        // Only the listing fails; the add itself succeeds.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, 500, R"({"error":"down"})"));
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Return);
        waitIdle();
        // The success notice still shows and the callback still runs, while the card shows the
        // load error with Retry.
        QCOMPARE(notice(), u"Now monitoring later@orvo.example"_s);
        QCOMPARE(changes, 1);
        QVERIFY(screen->loadError());
        QVERIFY(one<QWidget>(screen.get(), u"retryButton"_s));
    }

    void loadFailureShowsRetry_data()
    {
        // Five ways a listing can fail: an error status, an empty body, a non-JSON content type, a
        // JSON array instead of an object, and a hit missing its fields.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"internal"})") << u"application/json"_s;
        QTest::newRow("empty body") << 200 << QByteArray() << u"application/json"_s;
        QTest::newRow("plain text") << 200 << QByteArray("all good") << u"text/plain"_s;
        QTest::newRow("array body") << 200 << QByteArray("[]") << u"application/json"_s;
        QTest::newRow("malformed hit") << 200 << QByteArray(R"({"hits":[{"id":"x"}]})") << u"application/json"_s;
    }

    // Each failure shows the error row; Retry is busy while it runs, so a second tap starts nothing, and it recovers.
    void loadFailureShowsRetry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        // Planted before open, so the screen's very first load gets it.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, status, body, contentType));
        open(true);
        // Taken before waitIdle, while the first load may still be running.
        shot(u"breach_loading"_s);
        waitIdle();
        QVERIFY(screen->loadError());
        QVERIFY(!screen->summary());
        QCOMPARE(one<QLabel>(screen.get(), u"loadErrorText"_s)->text(), u"Couldn't load your monitoring."_s);
        QCOMPARE(screen->statusHeader()->title(), u"Stay ahead of leaks"_s);
        // The add row is hidden while there is no summary.
        QVERIFY(!addRow());
        // Screenshots are taken on one row only, so the other rows do not overwrite the same
        // files.
        if (QTest::currentDataTag() == QByteArrayLiteral("server error")) shot(u"breach_load_error"_s);

        // Now the usual answer, held back 500 ms, so Retry can be seen in flight.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, 0, {}, u"application/json"_s, 500));
        auto *retry = one<ui::OrvoButton>(screen.get(), u"retryButton"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        // The click starts the load at once and disables the button.
        QVERIFY(screen->loadInFlight());
        QVERIFY(!retry->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton); // ignored
        QVERIFY(screen->loadError()); // the row stays until the answer
        if (QTest::currentDataTag() == QByteArrayLiteral("server error")) shot(u"breach_retrying"_s);
        waitIdle();
        // After the answer the error row is gone, and the summary and add row are back.
        QVERIFY(!screen->loadError());
        QVERIFY(screen->summary());
        QVERIFY(addRow());
    }

    // A failing Retry keeps the last good summary on show.
    void failedRetryKeepsSummary()
    {
        open(true);
        waitIdle();
        openSheet();
        // This address has four breaches, so a good summary is on show before the listing fails.
        typeInSheet(u"leaked@orvo.example"_s);
        QTest::keyClick(sheet()->field()->input(), Qt::Key_Return);
        waitIdle();
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, 502, R"({"error":"gateway"})"));
        // Awaited directly; here the retry is _load itself.
        QCoro::waitFor(screen->_load());
        settle();
        QVERIFY(screen->loadError());
        // The header and the four cards from before stay on show.
        QCOMPARE(screen->statusHeader()->title(), u"4 breaches found"_s);
        QCOMPARE(shown<breach::BreachCard>(screen.get()).size(), 4);
        shot(u"breach_load_error_with_hits"_s);
    }

    // The stand-in down: the error row; back up on the same port: Retry recovers.
    void backendDown()
    {
        open(true);
        waitIdle();
        // The port is kept so the restarted backend is reached at the same base URL.
        const int port = app.backend().baseUrl().port();
        app.backend().stop();
        // Not awaited; waitIdle waits for it.
        screen->_load();
        waitIdle();
        QVERIFY(screen->loadError());
        app.backend().setExtraArguments({u"--port"_s, QString::number(port)});
        QString error;
        QVERIFY2(app.backend().start(&error), qPrintable(error));
        // Cleared so later starts of this backend do not carry the port.
        app.backend().setExtraArguments({});
        QTest::mouseClick(one<ui::OrvoButton>(screen.get(), u"retryButton"_s), Qt::LeftButton);
        waitIdle();
        QVERIFY(!screen->loadError());
        QVERIFY(screen->summary());
    }

    // A slow old answer never overwrites a newer one.
    void olderAnswerIsDropped()
    {
        open(true);
        waitIdle();
        // The next listing answers 500 after 700 ms.
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, 500, R"({"error":"late"})", u"application/json"_s, 700));
        // Started at about 0 ms and left running.
        screen->_load();
        QTest::qWait(100);
        // Started about 100 ms later and awaited; it gets the usual answer, because the first load
        // took the planted one.
        QCoro::waitFor(screen->_load());
        QVERIFY(!screen->loadError());
        // By about 1000 ms the 700 ms failure has long arrived, yet the screen still shows the
        // newer summary.
        QTest::qWait(900);
        QVERIFY(!screen->loadError());
        QVERIFY(screen->summary());
    }

    // Summary edge cases from the backend: hits without a total, a total without hits, other kinds.
    void headerFollowsTheSummary_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("addLabel");
        // A hit whose date does not parse still makes a card.
        const QByteArray hit = R"({"id":1,"asset_id":1,"breach_name":"x","breach_date":"not a date"})";
        // A hit with total_hits 0: the header follows the total, the card follows the hit.
        QTest::newRow("hits but total 0")
            << (R"({"total_hits":0,"assets":[{"id":1,"kind":"email","value":"a@b.co"}],"hits":[)" + hit + "]}")
            << u"You're being watched over"_s << 1 << u"Add another email"_s;
        QTest::newRow("total 1 no hits") << QByteArray(R"({"total_hits":1})") << u"1 breach found"_s << 0
                                         << u"Add an email to monitor"_s;
        // 2.9 is cut to 2, not rounded to 3.
        QTest::newRow("total 2.9") << QByteArray(R"({"total_hits":2.9})") << u"2 breaches found"_s << 0
                                   << u"Add an email to monitor"_s;
        // A phone asset is not an email, so there is no row and the header stays idle.
        QTest::newRow("only a phone")
            << QByteArray(R"({"assets":[{"id":1,"kind":"phone","value":"+100"}]})") << u"Stay ahead of leaks"_s << 0
            << u"Add an email to monitor"_s;
    }

    void headerFollowsTheSummary()
    {
        QFETCH(QByteArray, body);
        QVERIFY(app.backend().setFault(u"/functions/v1/dwm-list"_s, 200, body));
        open(true);
        waitIdle();
        QVERIFY(!screen->loadError());
        QTEST(screen->statusHeader()->title(), "title");
        QTEST(int(shown<breach::BreachCard>(screen.get()).size()), "cards");
        QTEST(addRow()->label(), "addLabel");
        const auto rows = shown<breach::EmailRow>(screen.get());
        // An address with no counted hits reads Watching.
        if (!rows.isEmpty()) QCOMPARE(rows.first()->findChild<QLabel *>(u"emailStatus"_s)->text(), u"Watching"_s);
        if (QTest::currentDataTag() == QByteArrayLiteral("hits but total 0")) shot(u"breach_watching"_s);
    }

    // Pushed on its own: a back control that pops it; embedded: none.
    void placesAndBack()
    {
        ui::OrvoNavigator navigator;
        navigator.resize(480, 900);
        navigator.setRoot(new QWidget);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // QPointer turns null if the navigator deletes the screen after the pop.
        QPointer<SecurityScreen> pushed = new SecurityScreen(false);
        navigator.push(pushed);
        // The root plus the pushed screen.
        QCOMPARE(navigator.depth(), 2);
        QTRY_VERIFY(!pushed->loadInFlight());
        settle();
        auto *back = pushed->findChild<QAbstractButton *>(u"backButton"_s);
        QVERIFY(back);
        QVERIFY(!shell::AppFixture::screenshot(&navigator, u"breach_pushed"_s).isEmpty());
        QTest::mouseClick(back, Qt::LeftButton);
        // The click pops the screen at once.
        QCOMPARE(navigator.depth(), 1);

        open(true);
        QVERIFY(!screen->findChild<QAbstractButton *>(u"backButton"_s));
        QCOMPARE(screen->findChild<QLabel *>(u"pageTitle"_s)->text(), u"Dark Web Monitor"_s);
        waitIdle();
        // Switching tabs hides and shows the page: it keeps what it has and loads nothing.
        screen->hide();
        screen->show();
        // Hiding and showing again starts no new load.
        QVERIFY(!screen->loadInFlight());
    }
};

// A QApplication, because the screen is a widget.
QTEST_MAIN(SecurityScreenTest)
#include "security_screen_test.moc"
