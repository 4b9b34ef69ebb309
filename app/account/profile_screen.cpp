/*
 * Builds the account management page from four cards of rows and runs each row's action as a
 * coroutine. Each long action follows one pattern: a running flag refuses a second start, a dialog
 * is awaited, a QPointer guard stops the work if the page was destroyed meanwhile, and a busy flag
 * spins the row while the backend works. Sign-out and deletion disconnect the tunnel first, then
 * call the backend, then post their notice on the top-level window and pop the navigator to its
 * first page, because this page may be gone by then.
 */
#include "app/account/profile_screen.h"

#include "app/account/account_card.h"
#include "app/account/account_row.h"
#include "app/account/confirm_dialog.h"
#include "app/account/credentials_dialog.h"
#include "app/account/settings_screen.h"
#include "app/account/support_links.h"
#include "app/backend/brain.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_theme.h"
#include "app/vpn/vpn_service.h"

#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace orvo::account {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using backend::Brain;
using platform::HapticKind;
using platform::Platform;
using ui::OrvoNotice;
using ui::orvoTheme;

// These public notice texts are picked by the actions below: kEmailInUse when the backend error
// code is email_in_use, kCouldNotSave for any other failure while saving credentials.
const QString ProfileScreen::kPasswordSet = u"Password set — you can now sign in with email + password."_s;
const QString ProfileScreen::kEmailInUse = u"That email is already linked to another account. Use a different one."_s;
const QString ProfileScreen::kCouldNotSave = u"Couldn't save that. Please try again."_s;
const QString ProfileScreen::kAccountDeleted = u"Your account has been deleted."_s;
// Shown for 8 seconds when the session ended but the tunnel did not report that it went down.
const QString ProfileScreen::kSignedOutTunnelUp =
    u"You're signed out, but the VPN could not be turned off. Sign in again to turn it off."_s;
const QString ProfileScreen::kDeletedTunnelUp =
    u"Your account has been deleted, but the VPN could not be turned off. Restart your computer to turn it off."_s;

// Built on each call from the support address in the build settings, so the text always ends with
// that address and a full stop.
QString ProfileScreen::deleteFailedText()
{
    return u"Could not delete your account. Check your connection and try again, or email "_s +
           SupportLinks::address() + u"."_s;
}

namespace {

// Haptics are requested only when a platform object is installed; without one the call does
// nothing.
void haptic(HapticKind kind)
{
    if (Platform::isInstalled()) Platform::instance().haptic(kind);
}

// The object name lets each row be looked up by name with findChild.
AccountRow *profileRow(const QString &title, const QString &subtitle, const char *name)
{
    auto *row = new AccountRow(title, subtitle, 15);
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

} // namespace

// An embedded page gets 8 pixels of top spacing in place of a back button, because it sits in a
// tab and is not pushed.
ProfileScreen::ProfileScreen(bool embedded, QWidget *parent) : AccountPage(32, parent), _embedded(embedded)
{
    setObjectName(u"ProfileScreen"_s);
    const ui::OrvoTheme &theme = orvoTheme();
    if (embedded)
        column()->addSpacing(8);
    else
        addBackButton();
    addTitle(u"Manage account"_s);

    // Each card groups related rows; cards are separated by 14 pixels, and the last one by 26
    // before the footer.
    auto *account = new AccountCard(content());
    // The email row starts with an em dash placeholder and cannot be tapped; _showEmail replaces
    // its title at the end of the constructor.
    emailRow = account->addRow(profileRow(u"—"_s, u"Signed in"_s, "emailRow"));
    emailRow->setTappable(false);
    deleteRow = account->addRow(profileRow(u"Delete your account"_s, QString(), "deleteRow"));
    deleteRow->setTitleColor(theme.error);
    deleteRow->setTrailing(AccountRow::Trailing::chevron);
    // The returned task is dropped and the coroutine runs on by itself; its own running flags keep
    // repeated clicks from starting it twice.
    connect(deleteRow, &QAbstractButton::clicked, this, [this] { _deleteAccount(); });
    column()->addWidget(account);
    column()->addSpacing(14);

    auto *password = new AccountCard(content());
    passwordRow =
        password->addRow(profileRow(u"Set a password"_s, u"So you can sign in with email + password"_s, "passwordRow"));
    passwordRow->setTrailing(AccountRow::Trailing::chevron);
    connect(passwordRow, &QAbstractButton::clicked, this, [this] { _setupCredentials(); });
    column()->addWidget(password);
    column()->addSpacing(14);

    auto *more = new AccountCard(content());
    settingsRow = more->addRow(profileRow(u"Settings"_s, u"Auto-connect, support, legal"_s, "settingsRow"));
    settingsRow->setTrailing(AccountRow::Trailing::chevron);
    connect(settingsRow, &QAbstractButton::clicked, this, [this] { _openSettings(); });
    // The subtitle shows the support address from the build settings; the row opens a mail link,
    // hence the external trailing mark.
    supportRow = more->addRow(profileRow(u"Help & support"_s, SupportLinks::address(), "supportRow"));
    supportRow->setTrailing(AccountRow::Trailing::external);
    connect(supportRow, &QAbstractButton::clicked, this, [this] { _openSupport(); });
    column()->addWidget(more);
    column()->addSpacing(14);

    auto *logout = new AccountCard(content());
    logoutRow = logout->addRow(profileRow(u"Log out"_s, QString(), "logoutRow"));
    connect(logoutRow, &QAbstractButton::clicked, this, [this] { _signOut(); });
    column()->addWidget(logout);
    column()->addSpacing(26);

    addFooter(u"Orvo VPN"_s, u"footer"_s);
    column()->addStretch(1);

    // The address changes when one is attached; the latest event arrives at once.
    Brain::instance().authStateChanges(
        this, [this](const backend::AuthState &) { _showEmail(Brain::instance().currentEmail()); });
    // authStateChanges replays the last state only when one has already been seen, so the email is
    // also shown directly for a page built before any auth event.
    _showEmail(Brain::instance().currentEmail());
}

// With no signed-in email the title shows an em dash, and screen readers hear "No email address"
// instead.
void ProfileScreen::_showEmail(const std::optional<QString> &email)
{
    emailRow->setTitle(email.value_or(u"—"_s));
    emailRow->setAccessibleName(email.value_or(u"No email address"_s));
}

// Each setter stores its flag and spins the matching row: sign-out and password use the muted
// color, deletion uses the error color.
void ProfileScreen::setSigningOut(bool value)
{
    _signingOut = value;
    logoutRow->setBusy(value, orvoTheme().muted);
}

void ProfileScreen::setDeleting(bool value)
{
    _deleting = value;
    deleteRow->setBusy(value, orvoTheme().error);
}

void ProfileScreen::setSavingCredentials(bool value)
{
    _savingCredentials = value;
    passwordRow->setBusy(value, orvoTheme().muted);
}

// Opens the credentials form. If it returns values, the email (when given and non-empty) is
// attached before the password is set. A refused email throws, so the password is then left
// unchanged.
QCoro::Task<> ProfileScreen::_setupCredentials()
{
    // Either flag blocks a restart: _credentialsRunning covers the open dialog and the whole
    // action, and _savingCredentials covers the backend calls.
    if (_credentialsRunning || _savingCredentials) co_return;
    _credentialsRunning = true;
    haptic(HapticKind::lightImpact);
    QPointer guard(this);
    auto *dialog = new CredentialsDialog(this, Brain::instance().currentEmail());
    const std::optional<Credentials> credentials = co_await dialog->ask();
    // The page may have been destroyed while the dialog was open; nothing on it may be touched
    // then.
    if (!guard) co_return;
    // A cancelled form yields no credentials and only frees the action.
    if (!credentials) {
        _credentialsRunning = false;
        co_return;
    }

    setSavingCredentials(true);
    std::optional<QString> failure;
    try {
        if (credentials->email && !credentials->email->isEmpty())
            co_await Brain::instance().attachEmail(*credentials->email);
        co_await Brain::instance().setPassword(credentials->password);
    } catch (const backend::BrainException &error) {
        // attachEmail raises email_in_use for an address that is already taken, and that case gets
        // its own text; any other backend or standard exception gets the generic text.
        failure = error.error == u"email_in_use"_s ? kEmailInUse : kCouldNotSave;
    } catch (const std::exception &) {
        failure = kCouldNotSave;
    }
    if (!guard) co_return;
    setSavingCredentials(false);
    _credentialsRunning = false;
    // Success shows an info notice for 4 seconds; the failure notice is shown without an explicit
    // duration.
    if (failure)
        OrvoNotice::show(this, *failure, OrvoNotice::Kind::failure);
    else
        OrvoNotice::show(this, kPasswordSet, OrvoNotice::Kind::info, 4s);
}

// Asks for confirmation, then disconnects the tunnel and ends the session. The sign-out result is
// not checked, because Brain::signOut swallows its own errors.
QCoro::Task<> ProfileScreen::_signOut()
{
    if (_signOutRunning || _signingOut) co_return;
    _signOutRunning = true;
    haptic(HapticKind::lightImpact);
    QPointer guard(this);
    auto *confirm = new _ConfirmDialog(
        this, u"Log out?"_s, u"You'll need to sign in again to use Orvo VPN on this device."_s, u"Log out"_s, false);
    const bool confirmed = co_await confirm->ask();
    if (!guard) co_return;
    if (!confirmed) {
        _signOutRunning = false;
        co_return;
    }

    // Neither the running flag nor the busy flag is cleared after this point, so this screen never
    // starts a second sign-out once one has begun.
    setSigningOut(true);
    // The gate replaces an embedded screen as soon as the session ends; what follows must not
    // need this screen.
    const QPointer<ui::OrvoNavigator> navigator = ui::OrvoNavigator::of(this);
    // The navigator and window are captured as QPointers before any await, since this page may be
    // deleted once the session ends and can no longer be asked for them.
    const QPointer<QWidget> window = this->window();
    // The tunnel is brought down before the session ends; a false result means it may still be up,
    // and that selects the warning notice below.
    const bool tunnelDown = co_await vpn::VpnService::instance().settleAndDisconnect();
    co_await Brain::instance().signOut();
    // The notice goes on the window rather than this page, and only if the window still exists.
    if (!tunnelDown && window) OrvoNotice::show(window, kSignedOutTunnelUp, OrvoNotice::Kind::failure, 8s);
    // Returns the navigator to its first page; a navigator destroyed meanwhile is skipped.
    if (navigator) navigator->popToFirst();
}

// Deletes the account after a confirmation. On success Brain::deleteAccount signs out by itself,
// so no separate sign-out follows here.
QCoro::Task<> ProfileScreen::_deleteAccount()
{
    if (_deleteRunning || _deleting) co_return;
    _deleteRunning = true;
    haptic(HapticKind::lightImpact);
    QPointer guard(this);
    auto *confirm = new _ConfirmDialog(
        this, u"Delete your account?"_s,
        u"This permanently deletes your Orvo VPN account and all associated data, and signs you out on this device. "
        "This can't be undone."_s,
        u"Delete"_s, true);
    const bool confirmed = co_await confirm->ask();
    if (!guard) co_return;
    if (!confirmed) {
        _deleteRunning = false;
        co_return;
    }

    // The tunnel is disconnected before the delete request, whatever the request's outcome turns
    // out to be.
    setDeleting(true);
    const QPointer<ui::OrvoNavigator> navigator = ui::OrvoNavigator::of(this);
    const QPointer<QWidget> window = this->window();
    const bool tunnelDown = co_await vpn::VpnService::instance().settleAndDisconnect();
    bool deleted = false;
    // Any std::exception from deleteAccount counts as failure. Its message is not shown;
    // deleteFailedText is shown instead.
    try {
        co_await Brain::instance().deleteAccount();
        deleted = true;
    } catch (const std::exception &) {
    }
    if (!deleted) {
        // On failure the row and flags are restored only if the page still exists; clearing the
        // running flag lets the user try again.
        if (!guard) co_return;
        setDeleting(false);
        _deleteRunning = false;
        OrvoNotice::show(this, deleteFailedText(), OrvoNotice::Kind::failure, 4s);
        co_return;
    }
    // On the window, not this page: the notice outlives the pages popped under it.
    if (window) {
        // With the window alive there are two cases: deleted with the tunnel down shows an info
        // notice for 4 seconds, and deleted with the tunnel up shows a failure notice for 8
        // seconds. With the window gone no notice appears, but a surviving navigator is still
        // popped.
        if (tunnelDown)
            OrvoNotice::show(window, kAccountDeleted, OrvoNotice::Kind::info, 4s);
        else
            OrvoNotice::show(window, kDeletedTunnelUp, OrvoNotice::Kind::failure, 8s);
    }
    if (navigator) navigator->popToFirst();
}

// Pushes at most one settings page at a time. _settingsOpen is set only after a navigator is
// found, so a page without one can try again later. It is cleared when the push task finishes,
// unless this page is gone.
QCoro::Task<> ProfileScreen::_openSettings()
{
    if (_settingsOpen) co_return;
    haptic(HapticKind::lightImpact);
    ui::OrvoNavigator *navigator = ui::OrvoNavigator::of(this);
    if (!navigator) co_return;
    _settingsOpen = true;
    QPointer guard(this);
    co_await navigator->push(new SettingsScreen);
    if (guard) _settingsOpen = false;
}

// Nothing on this page is touched after the await, so this action needs neither a guard nor a
// running flag.
QCoro::Task<> ProfileScreen::_openSupport()
{
    haptic(HapticKind::selectionClick);
    // A mail link nothing can open is ignored.
    if (Platform::isInstalled()) co_await Platform::instance().launchUrl(SupportLinks::mail());
}

} // namespace orvo::account
