/*
 * A bottom sheet with a title, an explanation, an e-mail field and a submit button. Any edit
 * clears the error. Enter and the button both run _submitEmail, which trims the text, checks it
 * with _isValidEmail, and then either shows an error or closes the sheet with the address through
 * done. If the sheet is destroyed while still open, the destructor emits finished with an empty
 * value.
 */
#include "app/breach/add_email_sheet.h"

#include "app/breach/code_point_limit.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

namespace {
const QString kTitle = u"Monitor an email"_s;
const QString kExplanation = u"We'll watch the dark web and alert you if this email turns up in a known data breach."_s;
const QString kHint = u"you@example.com"_s;
const QString kInvalid = u"Enter a valid email address."_s;
const QString kSubmit = u"Start monitoring"_s;
} // namespace

AddEmailSheet::AddEmailSheet(QWidget *context) : OrvoBottomSheet(context)
{
    setObjectName(u"AddEmailSheet"_s);
    const auto &theme = orvoTheme();
    QWidget *parent = contentParent();

    auto *title = new QLabel(kTitle, parent);
    title->setObjectName(u"sheetTitle"_s);
    title->setFont(theme.heading());
    title->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    content()->addWidget(title);

    auto *explanation = new QLabel(kExplanation, parent);
    explanation->setObjectName(u"sheetExplanation"_s);
    explanation->setFont(theme.font(14));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
    content()->addWidget(explanation);
    content()->addSpacing(4);

    _field = new ui::OrvoTextField(kHint, parent);
    _field->setObjectName(u"emailField"_s);
    QLineEdit *input = _field->input();
    input->setObjectName(u"emailInput"_s);
    // The validator refuses any edit that would take the text past 254 code points, so the field
    // never holds a longer text.
    input->setValidator(new CodePointLimit(kMaxEmailLength, input));
    input->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    content()->addWidget(_field);
    // Any edit clears the message; _showError returns early when there is none, so keystrokes
    // cause no relayout.
    connect(_field, &ui::OrvoTextField::textChanged, this, [this] { _showError({}); });
    connect(_field, &ui::OrvoTextField::returnPressed, this, &AddEmailSheet::_submitEmail);

    _submit = new ui::OrvoButton(kSubmit, ui::OrvoButton::Style::filled, parent);
    _submit->setObjectName(u"startMonitoringButton"_s);
    connect(_submit, &QAbstractButton::clicked, this, &AddEmailSheet::_submitEmail);
    content()->addSpacing(4);
    content()->addWidget(_submit);
}

AddEmailSheet::~AddEmailSheet()
{
    // Torn down with its window while open: the opener still gets its "nothing" and is not left waiting.
    if (isOpen()) emit finished(QVariant());
}

bool AddEmailSheet::_isValidEmail(const QString &trimmed)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Length is counted in code points, as the field's validator counts it, so the two limits
    // agree.
    return CodePointLimit::count(trimmed) <= kMaxEmailLength && pattern.match(trimmed).hasMatch();
}

QString AddEmailSheet::emailError() const
{
    return _field->error();
}

void AddEmailSheet::showEvent(QShowEvent *event)
{
    OrvoBottomSheet::showEvent(event);
    // Focus is set on the next event-loop turn, after the show event has returned.
    QTimer::singleShot(0, _field, [field = _field] { field->input()->setFocus(Qt::PopupFocusReason); });
}

void AddEmailSheet::_showError(const QString &message)
{
    // Setting the same message again is skipped, and so is the relayout it would cause.
    if (_field->error() == message) return;
    _field->setError(message);
    // The sheet was sized for its content when it opened; the message line needs room of its own.
    if (isOpen()) relayout();
}

void AddEmailSheet::_submitEmail()
{
    // An Enter or a click that arrives after the sheet has closed is ignored.
    if (!isOpen()) return;
    const QString email = _field->text().trimmed();
    if (!_isValidEmail(email)) {
        _showError(kInvalid);
        return;
    }
    done(email);
}

} // namespace orvo::breach
