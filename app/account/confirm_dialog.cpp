/*
 * Builds a yes/no dialog on AccountDialog with two text-styled actions whose results are false for
 * Cancel and true for the confirm label; ask() turns the dialog's result into a bool.
 */
#include "app/account/confirm_dialog.h"

#include "app/ui/orvo_theme.h"

namespace orvo::account {

using ui::OrvoButton;

_ConfirmDialog::_ConfirmDialog(QWidget *context, const QString &title, const QString &message,
                               const QString &confirmLabel, bool destructive)
    : AccountDialog(context, title, message)
{
    setObjectName(QStringLiteral("_ConfirmDialog"));
    OrvoButton *cancel = addAction(QStringLiteral("Cancel"), false, OrvoButton::Style::text);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccent(ui::orvoTheme().muted);
    OrvoButton *confirm = addAction(confirmLabel, true, OrvoButton::Style::text);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Destructive questions tint the confirm button in the error colour, all others in the
    // secondary colour.
    confirm->setAccent(destructive ? ui::orvoTheme().error : ui::orvoTheme().secondary);
}

QCoro::Task<bool> _ConfirmDialog::ask()
{
    const QVariant answer = co_await openForResult();
    // An empty result counts as no, just as Cancel's false does.
    co_return answer.isValid() && answer.toBool();
}

} // namespace orvo::account
