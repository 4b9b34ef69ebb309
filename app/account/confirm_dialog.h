#pragma once
// The yes/no question asked before logging out and before deleting the account.

#include "app/account/account_dialog.h"

#include <QCoro/QCoroTask>

namespace orvo::account {

class _ConfirmDialog : public AccountDialog
{
    Q_OBJECT
public:
    _ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmLabel,
                   bool destructive);

    // Opens the dialog; true only for the confirm button (Cancel, Escape and a click outside: false).
    QCoro::Task<bool> ask();
};

} // namespace orvo::account
