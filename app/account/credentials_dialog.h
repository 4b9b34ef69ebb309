#pragma once
// Asks for a new password, and for an e-mail address when the account has none.

#include "app/account/account_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;

namespace orvo::ui {
class OrvoTextField;
}

namespace orvo::account {

struct Credentials
{
    std::optional<QString> email; // only when the dialog asked for one
    QString password;             // as typed, never trimmed
};

class CredentialsDialog : public AccountDialog
{
    Q_OBJECT
public:
    static constexpr int kMinPasswordLength = 8;
    static constexpr int kMaxPasswordLength = 128;
    static const QString kInvalidEmail;
    static const QString kShortPassword;
    static const QString kLongPassword;

    // `email` is the account's address, or none when it has no address.
    CredentialsDialog(QWidget *context, const std::optional<QString> &email);

    bool _needsEmail() const { return needsEmail; }
    std::optional<QString> errorText() const { return error; }

    // Opens the dialog; the credentials on "Save", none on "Cancel" or a dismissal.
    QCoro::Task<std::optional<Credentials>> ask();
    // Checks the fields and closes with them, or shows why not.
    void _save();

private:
    static QString messageFor(const std::optional<QString> &email);
    void setErrorText(const std::optional<QString> &text);

    bool needsEmail;
    ui::OrvoTextField *emailField = nullptr;
    ui::OrvoTextField *passwordField;
    QLabel *errorLabel;
    std::optional<QString> error;
};

} // namespace orvo::account

Q_DECLARE_METATYPE(orvo::account::Credentials)
