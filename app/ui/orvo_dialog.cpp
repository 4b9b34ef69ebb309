/*
 * Builds the dialog as one column in the modal's panel: title, an optional message, extra content
 * and a right-aligned row of actions, each of which ends the dialog through done with its own
 * value. Focus on opening prefers a filled or outlined action, and panelGeometry sizes the panel
 * and centres it.
 */
#include "app/ui/orvo_dialog.h"

#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::ui {

OrvoDialog::OrvoDialog(QWidget *context, const QString &title, const QString &message)
    : OrvoModal(context), heading(title), text(message)
{
    const OrvoTheme &theme = orvoTheme();
    column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 22, 18, 14);
    column->setSpacing(12);
    auto *titleLabel = new OrvoLabel(title, panel());
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setFont(theme.heading());
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    if (!message.isEmpty()) {
        auto *messageLabel = new OrvoLabel(message, theme.body(), theme.muted.lighter(130), panel());
        messageLabel->setObjectName(QStringLiteral("dialogMessage"));
        messageLabel->setWordWrap(true);
        panel()->setAccessibleDescription(message);
        column->addWidget(messageLabel);
    }
    actions = new QHBoxLayout;
    actions->setSpacing(6);
    // The leading stretch pushes every added button to the right end of the row.
    actions->addStretch(1);
    column->addSpacing(6);
    column->addLayout(actions);
    panel()->setAccessibleName(title);
}

OrvoButton *OrvoDialog::addAction(const QString &label, const QVariant &value, OrvoButton::Style style)
{
    auto *button = new OrvoButton(label, style, panel());
    if (style != OrvoButton::Style::text) button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The value is captured by copy, so each button closes the dialog with the value it was added
    // with.
    connect(button, &OrvoButton::clicked, this, [this, value] { done(value); });
    actions->addWidget(button);
    buttons.append(button);
    if (isOpen()) relayout();
    return button;
}

void OrvoDialog::addContent(QWidget *content)
{
    // The last two items are the spacing and the action row, so content lands after the title, the
    // message and any earlier content, and before the buttons.
    column->insertWidget(column->count() - 2, content);
}

QWidget *OrvoDialog::initialFocus() const
{
    const QList<QWidget *> stops = tabStops();
    for (OrvoButton *button : buttons) {
        if (button->style() != OrvoButton::Style::text && stops.contains(button)) return button;
    }
    for (OrvoButton *button : buttons) {
        if (stops.contains(button)) return button;
    }
    return OrvoModal::initialFocus();
}

QRect OrvoDialog::panelGeometry() const
{
    // In a 1000 by 700 overlay the panel is 420 wide at x 290; in a 300 wide one it shrinks to
    // 252, leaving 24 on each side.
    const int width = qMin(420, this->width() - 48);
    panel()->setFixedWidth(width);
    // Word-wrapped labels make the height depend on the width; without a height-for-width answer
    // the size hint is used, and the panel never grows past the overlay height less 48.
    const int height = qMin(panel()->layout()->heightForWidth(width) > 0 ? panel()->layout()->heightForWidth(width)
                                                                          : panel()->sizeHint().height(),
                            this->height() - 48);
    return {(this->width() - width) / 2, (this->height() - height) / 2, width, height};
}

void OrvoDialog::paintEvent(QPaintEvent *event)
{
    OrvoModal::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(orvoHairline().color, orvoHairline().width));
    painter.setBrush(orvoTheme().surface);
    // The half-pixel inset puts the hairline on pixel centres.
    painter.drawRoundedRect(QRectF(panel()->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

} // namespace orvo::ui
