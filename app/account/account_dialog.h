#pragma once
// The look the account dialogs share: the centred dialog on a dark gradient, its title in bold,
// every text shown as plain text (the message can carry the user's address).

#include "app/ui/orvo_dialog.h"

namespace orvo::account {

class AccountDialog : public ui::OrvoDialog
{
    Q_OBJECT
public:
    AccountDialog(QWidget *context, const QString &title, const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvo::account
