/*
 * Builds the set-password dialog: an optional address field, a password field and a hidden error
 * label above Cancel and Save. Typing in either field clears the error. Enter in the password
 * field and the Save button both run _save, which checks the address, then the short password,
 * then the long one, and closes with a Credentials value only when all pass. ask() awaits the
 * dialog and unwraps that value, so any other result comes back as none.
 */
#include "app/account/credentials_dialog.h"

#include "app/account/auth_screen.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvo::account {

using namespace Qt::StringLiterals;
using ui::OrvoButton;

const QString CredentialsDialog::kInvalidEmail = u"Enter a valid email address."_s;
const QString CredentialsDialog::kShortPassword = u"Use a password of at least 8 characters."_s;
const QString CredentialsDialog::kLongPassword = u"Use a password of at most 128 characters."_s;

namespace {

// An absent address and an empty one count alike: both make the dialog ask for an address and pick
// the add-an-email message.
bool isBlank(const std::optional<QString> &email)
{
    return !email || email->isEmpty();
}

// What a person counts as characters: an emoji is one, not two.
qsizetype characterCount(const QString &text)
{
    // Counts code points, not UTF-16 units: seven letters plus one emoji are 9 units but 8 code
    // points, so that password meets the 8-character minimum.
    return text.toUcs4().size();
}

} // namespace

QString CredentialsDialog::messageFor(const std::optional<QString> &email)
{
    if (isBlank(email)) return u"Add an email and a password so you can sign in on your other devices."_s;
    return u"Set a password for "_s + *email + u"."_s;
}

CredentialsDialog::CredentialsDialog(QWidget *context, const std::optional<QString> &email)
    : AccountDialog(context, u"Set a password"_s, messageFor(email)), needsEmail(isBlank(email))
{
    setObjectName(u"CredentialsDialog"_s);
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *fields = new QWidget;
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    if (needsEmail) {
        emailField = new ui::OrvoTextField(u"you@example.com"_s, fields);
        emailField->setObjectName(u"emailField"_s);
        emailField->input()->setObjectName(u"emailInput"_s);
        emailField->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                                 Qt::ImhNoPredictiveText);
        // Enter in the address moves on to the password.
        connect(emailField, &ui::OrvoTextField::returnPressed, this, [this] { passwordField->setFocus(); });
        connect(emailField, &ui::OrvoTextField::textEdited, this, [this] { setErrorText(std::nullopt); });
        layout->addWidget(emailField);
    }
    passwordField = new ui::OrvoTextField(u"Password (8+ characters)"_s, fields);
    passwordField->setObjectName(u"passwordField"_s);
    passwordField->input()->setObjectName(u"passwordInput"_s);
    passwordField->setObscured(true);
    passwordField->input()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    connect(passwordField, &ui::OrvoTextField::returnPressed, this, &CredentialsDialog::_save);
    connect(passwordField, &ui::OrvoTextField::textEdited, this, [this] { setErrorText(std::nullopt); });
    layout->addWidget(passwordField);

    errorLabel = new QLabel(fields);
    errorLabel->setObjectName(u"errorText"_s);
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    errorLabel->setFont(theme.font(12.5, QFont::Medium));
    errorLabel->setStyleSheet(u"color: %1; padding-left: 4px;"_s.arg(theme.error.name()));
    errorLabel->hide();
    layout->addWidget(errorLabel);
    addContent(fields);

    OrvoButton *cancel = addAction(u"Cancel"_s, QVariant(), OrvoButton::Style::text);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAccent(theme.muted);
    OrvoButton *save = addAction(u"Save"_s, QVariant(), OrvoButton::Style::filled);
    save->setObjectName(u"saveButton"_s);
    // "Save" checks the fields first: it closes only through _save.
    disconnect(save, &OrvoButton::clicked, this, nullptr);
    // Connected after the disconnect, because that call removes every link from Save's click to
    // this dialog, including any made before it.
    connect(save, &OrvoButton::clicked, this, &CredentialsDialog::_save);
    // Focus given to the dialog goes to the first field it shows: the address when one is asked
    // for, otherwise the password.
    setFocusProxy(needsEmail ? emailField : passwordField);
}

void CredentialsDialog::setErrorText(const std::optional<QString> &text)
{
    error = text;
    errorLabel->setText(text.value_or(QString()));
    errorLabel->setVisible(text.has_value());
    // Only an open dialog is laid out again to fit the label appearing or disappearing; during
    // construction it is skipped.
    if (isOpen()) relayout();
}

void CredentialsDialog::_save()
{
    // Ignored unless the dialog is open, so done() is reached only on an open dialog.
    if (!isOpen()) return;
    // The address is trimmed before it is checked and saved; the password is kept exactly as
    // typed, spaces included.
    const QString email = emailField ? emailField->text().trimmed() : QString();
    const QString password = passwordField->text();
    if (needsEmail && !AuthScreen::_looksLikeEmail(email)) {
        setErrorText(kInvalidEmail);
        emailField->setFocus();
        return;
    }
    // Checks stop at the first failure and move focus to the field to fix, so an invalid address
    // with a 3-character password reports only the address.
    if (characterCount(password) < kMinPasswordLength) {
        setErrorText(kShortPassword);
        passwordField->setFocus();
        return;
    }
    if (characterCount(password) > kMaxPasswordLength) {
        setErrorText(kLongPassword);
        passwordField->setFocus();
        return;
    }
    // The address goes into the result only when the dialog asked for one; otherwise email is
    // none.
    done(QVariant::fromValue(Credentials{needsEmail ? std::optional<QString>(email) : std::nullopt, password}));
}

QCoro::Task<std::optional<Credentials>> CredentialsDialog::ask()
{
    const QVariant answer = co_await openForResult();
    // Cancel's empty QVariant, or any result that is not a Credentials, becomes none.
    if (!answer.canConvert<Credentials>()) co_return std::nullopt;
    co_return answer.value<Credentials>();
}

} // namespace orvo::account
