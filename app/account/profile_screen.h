#pragma once
// "Manage account": the signed-in address, deleting the account, setting a password, settings,
// support by e-mail and logging out. Shown as a tab of the home screen (`embedded`, no back
// control) or pushed as a page of its own.

#include "app/account/account_page.h"

#include <QCoro/QCoroTask>

namespace orvo::account {

class AccountRow;

class ProfileScreen : public AccountPage
{
    Q_OBJECT
public:
    static const QString kPasswordSet;
    static const QString kEmailInUse;
    static const QString kCouldNotSave;
    static const QString kAccountDeleted;
    static const QString kSignedOutTunnelUp;
    static const QString kDeletedTunnelUp;
    static QString deleteFailedText();

    explicit ProfileScreen(bool embedded, QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }
    bool signingOut() const { return _signingOut; }
    bool deleting() const { return _deleting; }
    bool savingCredentials() const { return _savingCredentials; }

    QCoro::Task<> _setupCredentials();
    QCoro::Task<> _signOut();
    QCoro::Task<> _deleteAccount();

private:
    QCoro::Task<> _openSettings();
    QCoro::Task<> _openSupport();
    void _showEmail(const std::optional<QString> &email);
    void setSigningOut(bool value);
    void setDeleting(bool value);
    void setSavingCredentials(bool value);

    bool _embedded;
    bool _signingOut = false;
    bool _deleting = false;
    bool _savingCredentials = false;
    // Each action runs once at a time, its confirmation included.
    bool _signOutRunning = false;
    bool _deleteRunning = false;
    bool _credentialsRunning = false;
    bool _settingsOpen = false;

    AccountRow *emailRow;
    AccountRow *deleteRow;
    AccountRow *passwordRow;
    AccountRow *settingsRow;
    AccountRow *supportRow;
    AccountRow *logoutRow;
};

} // namespace orvo::account
