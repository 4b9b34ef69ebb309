/*
 * Builds the settings page from four sections of rows and keeps three switches in step with the
 * values behind them. Each switch row can be toggled in two ways, by clicking the row or the
 * switch, and both lead to one setter. Setters that move a switch themselves block its signals, so
 * the change does not loop back. Auto-connect is changed in memory first and saved to the settings
 * store afterwards, while the two login switches write the desktop autostart entry first and then
 * follow what was written. Sharing and the update check are coroutines guarded by a flag and a
 * QPointer, so they neither run twice nor touch a destroyed page.
 */
#include "app/account/settings_screen.h"

#include "app/account/account_card.h"
#include "app/account/account_row.h"
#include "app/account/support_links.h"
#include "app/backend/brain.h"
#include "app/desktop/autostart_entry.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_theme.h"
#include "app/update/update_available_dialog.h"
#include "app/update/update_service.h"
#include "app/vpn/settings_store.h"

#include <orvo/build_settings.h>

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace orvo::account {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using platform::HapticKind;
using platform::Platform;
using ui::OrvoNotice;
using ui::orvoTheme;

const QString SettingsScreen::kShareText =
    u"Check out Orvo VPN — a private, fast VPN that blocks ads, trackers and scam sites."_s;
const QString SettingsScreen::kCopied = u"Copied — paste it anywhere to share Orvo VPN."_s;
const QString SettingsScreen::kOpenAtLoginSubtitle = u"Start Orvo when you log in, so auto-connect protects you from the start."_s;
const QString SettingsScreen::kStartInTraySubtitle = u"Open quietly in the tray instead of showing the window."_s;
// Prefix for a failure notice; the autostart entry's own error text is appended after it.
const QString SettingsScreen::kCouldNotChangeLogin = u"Could not change the login setting: "_s;
const QString SettingsScreen::kCouldNotCopy = u"Couldn't copy the link. Please try again."_s;
const QString SettingsScreen::kUpToDate = u"You're on the latest version of Orvo."_s;
// Shown when the update service refuses to open the download address taken from the update status.
const QString SettingsScreen::kDownloadRefused =
    u"That download link isn't a secure web address, so it wasn't opened. Get the latest version from the Orvo website."_s;
const QString SettingsScreen::kReviewSubtitle = u"Enjoying Orvo? Leave us a review."_s;
const QString SettingsScreen::kUpdatesSubtitle = u"Make sure you have the latest version."_s;
const QString SettingsScreen::kChecking = u"Checking…"_s;

namespace {

// Icon code points for the rows, drawn through setIcon with the given tint.
constexpr QChar kBolt{0xea0b};
constexpr QChar kPowerIcon{0xe8ac};
constexpr QChar kTrayIcon{0xe8f5};
constexpr QChar kShare{0xe80d};
constexpr QChar kStar{0xe838};
constexpr QChar kEnvelope{0xe158};
constexpr QChar kDocument{0xe873};

void haptic(HapticKind kind)
{
    if (Platform::isInstalled()) Platform::instance().haptic(kind);
}

// Like the profile rows, but with an icon and tint and a different size argument.
AccountRow *settingsRow(const QString &title, const QString &subtitle, QChar icon, const QColor &tint, const char *name)
{
    auto *row = new AccountRow(title, subtitle, 14);
    row->setObjectName(QString::fromLatin1(name));
    row->setIcon(icon, tint);
    return row;
}

// Goes through Brain::client(), so it throws logic_error if Brain::initialize has not completed.
QUrl websitePage(const QString &path)
{
    return backend::Brain::instance().client().websiteUrl(path);
}

} // namespace

// _autoConnect is read from the settings store in the initializer list, before the switch exists,
// so the switch starts in the stored position.
SettingsScreen::SettingsScreen(QWidget *parent)
    : AccountPage(36, parent), _autoConnect(vpn::SettingsStore::instance().autoConnect())
{
    setObjectName(u"SettingsScreen"_s);
    const ui::OrvoTheme &theme = orvoTheme();
    addBackButton();
    addTitle(u"Settings"_s);

    addSectionLabel(u"VPN"_s);
    auto *vpnCard = new AccountCard(content());
    AccountRow *autoConnectRow = vpnCard->addRow(
        settingsRow(u"Auto-connect on launch"_s, u"Secure your connection automatically every time you open Orvo."_s,
                    kBolt, theme.good, "autoConnectRow"));
    autoConnectSwitch = new ui::OrvoSwitch(autoConnectRow);
    autoConnectSwitch->setObjectName(u"autoConnectSwitch"_s);
    autoConnectSwitch->setAccessibleName(u"Auto-connect on launch"_s);
    // The starting position is set before the toggled connection is made, so this first setting
    // cannot run _setAutoConnect.
    autoConnectSwitch->setCheckedImmediately(_autoConnect);
    autoConnectRow->setTrailingWidget(autoConnectSwitch);
    // A click on the row flips the remembered value, and a toggle of the switch passes its new
    // state; both end in _setAutoConnect.
    connect(autoConnectRow, &QAbstractButton::clicked, this, [this] { _setAutoConnect(!_autoConnect); });
    connect(autoConnectSwitch, &QAbstractButton::toggled, this, [this](bool on) { _setAutoConnect(on); });
    _addLoginRows(vpnCard);
    column()->addWidget(vpnCard);
    column()->addSpacing(22);

    addSectionLabel(u"Spread the word"_s);
    auto *shareCard = new AccountCard(content());
    AccountRow *share = shareCard->addRow(settingsRow(
        u"Tell a friend"_s, u"Share Orvo VPN with the people you care about."_s, kShare, theme.secondary, "shareRow"));
    // The desktop has no share sheet: the link goes to the clipboard.
    share->setTrailing(AccountRow::Trailing::copy);
    connect(share, &QAbstractButton::clicked, this, [this] { _shareApp(); });
    AccountRow *rate =
        shareCard->addRow(settingsRow(u"Rate Orvo VPN"_s, kReviewSubtitle, kStar, theme.warning, "rateRow"));
    rate->setTrailing(AccountRow::Trailing::external);
    // The review address comes from the build settings; _openUrl ignores an address that is not a
    // valid URL.
    connect(rate, &QAbstractButton::clicked, this, [this] { _openUrl(QUrl(QString::fromUtf8(build::kReviewUrl))); });
    column()->addWidget(shareCard);
    column()->addSpacing(22);

    addSectionLabel(u"Help"_s);
    auto *helpCard = new AccountCard(content());
    AccountRow *support = helpCard->addRow(
        settingsRow(u"Contact support"_s, SupportLinks::address(), kEnvelope, theme.secondary, "supportRow"));
    support->setTrailing(AccountRow::Trailing::external);
    connect(support, &QAbstractButton::clicked, this, [this] { _openUrl(SupportLinks::mail()); });
    AccountRow *privacy = helpCard->addRow(
        settingsRow(u"Privacy Policy"_s, u"How we handle your data."_s, ui::icons::lock, theme.muted, "privacyRow"));
    privacy->setTrailing(AccountRow::Trailing::external);
    // Legal pages are paths such as /privacy and /terms on the website address held by the backend
    // client.
    connect(privacy, &QAbstractButton::clicked, this, [this] { _openUrl(websitePage(u"/privacy"_s)); });
    AccountRow *terms = helpCard->addRow(
        settingsRow(u"Terms of Service"_s, u"The rules of using Orvo VPN."_s, kDocument, theme.muted, "termsRow"));
    terms->setTrailing(AccountRow::Trailing::external);
    connect(terms, &QAbstractButton::clicked, this, [this] { _openUrl(websitePage(u"/terms"_s)); });
    column()->addWidget(helpCard);
    column()->addSpacing(22);

    addSectionLabel(u"About"_s);
    auto *aboutCard = new AccountCard(content());
    updatesRow = aboutCard->addRow(
        settingsRow(u"Check for updates"_s, kUpdatesSubtitle, ui::icons::systemUpdate, theme.primary, "updatesRow"));
    updatesRow->setTrailing(AccountRow::Trailing::chevron);
    connect(updatesRow, &QAbstractButton::clicked, this, [this] { _checkForUpdates(); });
    // The about row only displays information; its subtitle is filled at the end of the
    // constructor.
    aboutRow = aboutCard->addRow(settingsRow(u"Orvo VPN"_s, QString(), ui::icons::shield, theme.good, "aboutRow"));
    aboutRow->setTappable(false);
    column()->addWidget(aboutCard);
    column()->addSpacing(26);

    addFooter(QString::fromUtf8(build::kMakerNotice), u"footer"_s);
    column()->addStretch(1);

    // Without a platform, or when it reports an empty version, the label keeps its default
    // "1.0.0". For example, version "2.4.0" with build "31" gives "2.4.0 (31)".
    if (Platform::isInstalled()) {
        const platform::VersionInfo info = Platform::instance().versionInfo();
        if (!info.version.isEmpty()) _versionLabel = info.version + u" ("_s + info.buildNumber + u")"_s;
    }
    aboutRow->setSubtitle(aboutText());
}

QString SettingsScreen::aboutText() const
{
    return u"Version "_s + _versionLabel + u" · by "_s + QString::fromUtf8(build::kCompanyName);
}

// _autoConnect is updated before the save, so the page reflects the choice even if storing fails
// later. The switch is touched only when it disagrees, and with its signals blocked, so a row
// click does not raise toggled and call this setter again.
void SettingsScreen::_setAutoConnect(bool value)
{
    haptic(HapticKind::selectionClick);
    _autoConnect = value;
    if (autoConnectSwitch->isChecked() != value) {
        const QSignalBlocker quiet(autoConnectSwitch);
        autoConnectSwitch->setChecked(value);
    }
    // Not awaited: the save runs on by itself while this setter returns at once.
    _storeAutoConnect(value);
}

// Reads the autostart state once, when the page is built. Both switches start from it, and the
// tray row is enabled only while opening at login is on.
void SettingsScreen::_addLoginRows(AccountCard *card)
{
    const ui::OrvoTheme &theme = orvoTheme();
    const desktop::AutostartState state = desktop::AutostartEntry().read();
    _openAtLogin = state.openAtLogin;
    _startInTray = state.startInTray;
    AccountRow *loginRow = card->addRow(settingsRow(u"Open at login"_s, kOpenAtLoginSubtitle, kPowerIcon, theme.secondary,
                                                    "openAtLoginRow"));
    openAtLoginSwitch = new ui::OrvoSwitch(loginRow);
    openAtLoginSwitch->setObjectName(u"openAtLoginSwitch"_s);
    openAtLoginSwitch->setAccessibleName(u"Open at login"_s);
    openAtLoginSwitch->setCheckedImmediately(_openAtLogin);
    loginRow->setTrailingWidget(openAtLoginSwitch);
    connect(loginRow, &QAbstractButton::clicked, this, [this] { _setOpenAtLogin(!_openAtLogin); });
    connect(openAtLoginSwitch, &QAbstractButton::toggled, this, [this](bool on) { _setOpenAtLogin(on); });

    trayRow = card->addRow(settingsRow(u"Start in the tray"_s, kStartInTraySubtitle, kTrayIcon, theme.secondary,
                                       "startInTrayRow"));
    startInTraySwitch = new ui::OrvoSwitch(trayRow);
    startInTraySwitch->setObjectName(u"startInTraySwitch"_s);
    startInTraySwitch->setAccessibleName(u"Start in the tray"_s);
    startInTraySwitch->setCheckedImmediately(_startInTray);
    trayRow->setTrailingWidget(startInTraySwitch);
    connect(trayRow, &QAbstractButton::clicked, this, [this] { _setStartInTray(!_startInTray); });
    connect(startInTraySwitch, &QAbstractButton::toggled, this, [this](bool on) { _setStartInTray(on); });
    trayRow->setEnabled(_openAtLogin);
}

// Keeps the current tray choice and changes only whether the application opens at login.
void SettingsScreen::_setOpenAtLogin(bool value)
{
    _writeAutostart({value, _startInTray});
}

void SettingsScreen::_setStartInTray(bool value)
{
    // Starting in the tray applies only while opening at login is on; the tray row is disabled
    // then, and this early return refuses any call made in that state.
    if (!_openAtLogin) return;
    _writeAutostart({true, value});
}

// The remembered values change only after a successful write, so after a failure they still
// describe the entry as it was before.
void SettingsScreen::_writeAutostart(const desktop::AutostartState &wanted)
{
    haptic(HapticKind::selectionClick);
    desktop::AutostartEntry entry;
    // The path of the running executable is written together with the wanted state.
    const bool written = entry.write(wanted, QCoreApplication::applicationFilePath());
    if (written) {
        _openAtLogin = wanted.openAtLogin;
        _startInTray = wanted.startInTray;
    } else {
        // For example, turning open at login on when the write fails keeps _openAtLogin false,
        // shows this notice, and flips the switch back off below.
        OrvoNotice::show(this, kCouldNotChangeLogin + entry.error(), OrvoNotice::Kind::failure);
    }
    // The switches show what the file now says, also after a failed write.
    for (auto [toggle, on] : {std::pair{openAtLoginSwitch, _openAtLogin}, std::pair{startInTraySwitch, _startInTray}}) {
        if (toggle->isChecked() == on) continue;
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }
    trayRow->setEnabled(_openAtLogin);
}

// Any exception from the store is swallowed here, so it cannot escape a task that nobody awaits.
QCoro::Task<> SettingsScreen::_storeAutoConnect(bool value)
{
    try {
        co_await vpn::SettingsStore::instance().setAutoConnect(value);
    } catch (const std::exception &) {
        // The switch keeps its position: the value holds for this run even when it cannot be kept.
    }
}

// The shared text is the fixed sentence, a space, and the website's root address.
QCoro::Task<> SettingsScreen::_shareApp()
{
    if (_sharing) co_return;
    haptic(HapticKind::selectionClick);
    // Without a platform nothing is shared and no notice appears; _sharing has not been set yet,
    // so there is nothing to reset.
    if (!Platform::isInstalled()) co_return;
    _sharing = true;
    QPointer guard(this);
    const QString text = kShareText + u' ' + websitePage(QString()).toString();
    // share reports whether the text was copied, and both the notice text and its kind follow from
    // that one result.
    const bool copied = co_await Platform::instance().share(text, u"Orvo VPN"_s);
    if (!guard) co_return;
    _sharing = false;
    OrvoNotice::show(this, copied ? kCopied : kCouldNotCopy,
                     copied ? OrvoNotice::Kind::info : OrvoNotice::Kind::failure);
}

// Takes the URL by value because the coroutine can outlive the caller's temporary.
QCoro::Task<> SettingsScreen::_openUrl(QUrl url)
{
    haptic(HapticKind::selectionClick);
    // A link the platform cannot open is ignored.
    if (Platform::isInstalled() && url.isValid()) co_await Platform::instance().launchUrl(url);
}

// Shows a busy row with a "Checking…" subtitle while the update service checks, then either
// reports that the version is current or offers the update in a dialog.
QCoro::Task<> SettingsScreen::_checkForUpdates()
{
    if (_checking) co_return;
    haptic(HapticKind::selectionClick);
    _checking = true;
    updatesRow->setSubtitle(kChecking);
    updatesRow->setBusy(true, orvoTheme().muted);
    QPointer guard(this);
    const update::UpdateStatus status = co_await update::UpdateService::instance().check();
    // If the page was destroyed during the check, the row and flag are left alone, because they no
    // longer exist.
    if (!guard) co_return;
    _checking = false;
    updatesRow->setSubtitle(kUpdatesSubtitle);
    updatesRow->setBusy(false, orvoTheme().muted);
    // Only UpdateKind::none counts as up to date; every other kind opens the dialog.
    if (status.kind == update::UpdateKind::none) {
        OrvoNotice::show(this, kUpToDate, OrvoNotice::Kind::info, 4s);
        co_return;
    }
    auto *dialog = new update::_UpdateAvailableDialog(this, status);
    const bool download = co_await dialog->ask();
    // Both a destroyed page and a declined dialog end the action here.
    if (!guard || !download) co_return;
    // The address comes from the manifest: only a secure page may reach the browser.
    const bool opened = co_await update::UpdateService::_openDownload(status.url);
    // The page may disappear while the download is opening; only the notice needs the page, so
    // only the notice is guarded.
    if (guard && !opened) OrvoNotice::show(this, kDownloadRefused, OrvoNotice::Kind::failure);
}

} // namespace orvo::account
