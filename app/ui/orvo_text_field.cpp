/*
 * A single-line input: a HintedLineEdit above an error label that starts hidden, in a vertical
 * layout, with the wrapper passing on the edit's text signals and handing focus to it. setError
 * updates the label text, its visibility and the edit's accessible description, then restyles, so
 * the border and focus colours turn to the error colour while a message is set. setCodeStyle
 * reshapes the same edit into a large centred field. restyle rebuilds the whole style sheet each
 * time from the current error state.
 */
#include "app/ui/orvo_text_field.h"

#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

// QLineEdit hides its placeholder while a centred field has focus, which leaves the code field an
// empty box just when the user is about to type; this one keeps the hint until there is text.
class HintedLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        // It draws only when the field is empty, focused, horizontally centred and has a hint. In
        // all other cases the base painting is left as it is.
        if (!text().isEmpty() || !hasFocus() || !(alignment() & Qt::AlignHCenter) || placeholderText().isEmpty())
            return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // The hint is centred over the whole widget rectangle, which matches the centred text of
        // the code style.
        painter.drawText(rect(), Qt::AlignCenter, placeholderText());
    }
};

} // namespace

OrvoTextField::OrvoTextField(const QString &hint, QWidget *parent)
    : QWidget(parent), edit(new HintedLineEdit(this)), errorView(new OrvoLabel(QString(), this))
{
    const OrvoTheme &theme = orvoTheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    edit->setPlaceholderText(hint);
    // The hint doubles as the accessible name until setFieldName replaces it.
    edit->setAccessibleName(hint);
    edit->setFont(theme.font(15));
    edit->setMinimumHeight(52);
    // This turns off the macOS focus rectangle, so the style sheet's focus border is the only
    // focus mark.
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(edit);
    errorView->setObjectName(QStringLiteral("fieldError"));
    errorView->setFont(theme.font(12.5, QFont::Medium));
    errorView->setWordWrap(true);
    errorView->setColor(theme.error);
    errorView->setContentsMargins(4, 0, 0, 0);
    errorView->hide();
    // The alert role lets assistive tools treat the message line as an announcement.
    setAccessibleRole(errorView, QAccessible::AlertMessage);
    layout->addWidget(errorView);
    connect(edit, &QLineEdit::textEdited, this, &OrvoTextField::textEdited);
    connect(edit, &QLineEdit::textChanged, this, &OrvoTextField::textChanged);
    connect(edit, &QLineEdit::returnPressed, this, &OrvoTextField::returnPressed);
    // Focus given to the wrapper goes to the line edit.
    setFocusProxy(edit);
    restyle();
}

void OrvoTextField::setFieldName(const QString &name)
{
    edit->setAccessibleName(name);
}

void OrvoTextField::setMaxLength(int maxLength)
{
    edit->setMaxLength(maxLength);
}

QString OrvoTextField::text() const
{
    return edit->text();
}

void OrvoTextField::setText(const QString &text)
{
    edit->setText(text);
}

void OrvoTextField::setError(const QString &message)
{
    // Setting the same message again returns early, with no relabel and no restyle.
    if (errorMessage == message) return;
    errorMessage = message;
    errorView->setText(message);
    errorView->setVisible(!message.isEmpty());
    // An empty message also clears the accessible description.
    edit->setAccessibleDescription(message);
    restyle();
}

void OrvoTextField::setObscured(bool obscured)
{
    edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void OrvoTextField::setCodeStyle(int maxLength)
{
    code = true;
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignCenter);
    // This uses 28 px demi-bold text with 10 px absolute letter spacing.
    edit->setFont(orvoTheme().font(28, QFont::DemiBold, 10));
    edit->setMinimumHeight(64);
    restyle();
}

void OrvoTextField::restyle()
{
    const OrvoTheme &theme = orvoTheme();
    // The resting border is translucent white and turns to the error colour while a message is
    // set. The focus border switches the same way, from primary to error.
    const QString border = errorMessage.isEmpty() ? QStringLiteral("rgba(255,255,255,28)") : theme.error.name();
    const QString focus = errorMessage.isEmpty() ? theme.primary.name() : theme.error.name();
    // The placeholders fill in order: %1 background, %2 text, %3 border, %4 selection, %5 focus
    // border, %6 disabled text.
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 0 16px;"
        " selection-background-color: %4; }"
        "QLineEdit:focus { border: 1.5px solid %5; }"
        "QLineEdit:disabled { color: %6; }")
        .arg(theme.surface.name(), theme.onSurface.name(), border, theme.primary.name(), focus, theme.faint.name()));
}

} // namespace orvo::ui
