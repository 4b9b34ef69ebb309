#pragma once
// The settings page: auto-connect at launch, sharing and reviews, support and legal pages, the
// on-demand update check and the version of the application.

#include "app/account/account_page.h"
#include "app/desktop/autostart_entry.h"

#include <QCoro/QCoroTask>
#include <QUrl>

namespace orvo::ui {
class OrvoSwitch;
}

namespace orvo::account {

class AccountCard;
class AccountRow;

class SettingsScreen : public AccountPage
{
    Q_OBJECT
public:
    static const QString kShareText;
    static const QString kCopied;
    static const QString kCouldNotCopy;
    static const QString kUpToDate;
    static const QString kDownloadRefused;
    static const QString kReviewSubtitle;
    static const QString kUpdatesSubtitle;
    static const QString kChecking;
    static const QString kOpenAtLoginSubtitle;
    static const QString kStartInTraySubtitle;
    static const QString kCouldNotChangeLogin;

    explicit SettingsScreen(QWidget *parent = nullptr);

    bool autoConnect() const { return _autoConnect; }
    bool checking() const { return _checking; }
    QString versionLabel() const { return _versionLabel; }
    // "Version 1.1.0 (26) · by <maker>"
    QString aboutText() const;

    void _setAutoConnect(bool value);
    // "Open at login" and "Start in the tray" write the desktop's autostart entry at once.
    bool openAtLogin() const { return _openAtLogin; }
    bool startInTray() const { return _startInTray; }
    void _setOpenAtLogin(bool value);
    void _setStartInTray(bool value);
    QCoro::Task<> _shareApp();
    QCoro::Task<> _openUrl(QUrl url);
    QCoro::Task<> _checkForUpdates();

private:
    QCoro::Task<> _storeAutoConnect(bool value);
    void _addLoginRows(AccountCard *card);
    void _writeAutostart(const desktop::AutostartState &wanted);

    bool _autoConnect;
    bool _checking = false;
    bool _sharing = false;
    QString _versionLabel = QStringLiteral("1.0.0");
    ui::OrvoSwitch *autoConnectSwitch;
    bool _openAtLogin = false;
    bool _startInTray = false;
    ui::OrvoSwitch *openAtLoginSwitch = nullptr;
    ui::OrvoSwitch *startInTraySwitch = nullptr;
    AccountRow *trayRow = nullptr;
    AccountRow *updatesRow;
    AccountRow *aboutRow;
};

} // namespace orvo::account
