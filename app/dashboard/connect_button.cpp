/*
 * Draws the connect button in three looks: idle, connected and busy. setLook keeps the enabled
 * state, cursor, accessible name and spinner in step with the look. paintEvent fills the rounded
 * shape and centres an optional glyph or the spinner together with the label. placeSpinner and
 * paintEvent use the same 10 px gap, so the spinner and the label line up.
 */
#include "app/dashboard/connect_button.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

namespace {
const QColor kDark(0x26, 0x27, 0x30);
}

ConnectButton::ConnectButton(int height, bool withIcons, QWidget *parent)
    : OrvoPressable(parent), fixedHeight(height), icons(withIcons), spinner(new ui::OrvoSpinner(18, this))
{
    setObjectName(QStringLiteral("connectButton"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner->setColor(Qt::white);
    spinner->hide();
    // Applied at construction so the cursor, the accessible name and the hidden spinner start
    // consistent.
    setLook(Look::idle);
}

QString ConnectButton::label() const
{
    switch (shown) {
    case Look::idle: return QStringLiteral("Secure my connection");
    case Look::connected: return QStringLiteral("Disconnect");
    // Without icons the busy look has no label, so only the centred spinner shows.
    case Look::busy: return icons ? QStringLiteral("Working\u2026") : QString();
    }
    return {};
}

void ConnectButton::setLook(Look look)
{
    shown = look;
    // Busy: it is working, not unavailable, and a tap must do nothing.
    setEnabled(look != Look::busy);
    if (look == Look::busy) unsetCursor();
    else setCursor(Qt::PointingHandCursor);
    // The busy look gets "Working" as its accessible name even when its visible label is empty.
    setAccessibleName(look == Look::busy ? QStringLiteral("Working") : label());
    spinner->setVisible(look == Look::busy);
    placeSpinner();
    update();
}

void ConnectButton::resizeEvent(QResizeEvent *event)
{
    OrvoPressable::resizeEvent(event);
    placeSpinner();
}

void ConnectButton::placeSpinner()
{
    const QSize s = spinner->sizeHint();
    spinner->resize(s);
    if (!icons) {
        spinner->move((width() - s.width()) / 2, (height() - s.height()) / 2);
        return;
    }
    const QFontMetrics metrics(ui::orvoTheme().button());
    // Example: width 300, spinner 18, label 80 gives content 108, so the spinner sits at x = (300
    // - 108) / 2 = 96, with the label 28 px after it.
    const int content = s.width() + 10 + metrics.horizontalAdvance(label());
    spinner->move((width() - content) / 2, (height() - s.height()) / 2);
}

void ConnectButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, so a large theme radius still gives a pill shape, not a distorted
    // one.
    const qreal radius = qMin<qreal>(theme.buttonRadius, height() / 2.0);
    QColor fill = shown == Look::connected ? kDark : theme.primary;
    // The busy fill ignores press and hover, because the button is disabled then.
    if (shown == Look::busy) fill = theme.primary.darker(135);
    else if (isDown()) fill = fill.darker(115);
    else if (isHovered()) fill = fill.lighter(shown == Look::connected ? 135 : 112);
    if (icons && shown == Look::idle) ui::paintOrbGlow(painter, box.center(), box.height() / 2, 0.25, 14, 0);
    painter.setPen(shown == Look::connected ? QPen(ui::orvoHairline().color, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    paintFocusRing(painter, box, radius);

    const QString text = label();
    // Only the busy look without icons has no text, and it needs only the spinner.
    if (text.isEmpty()) return;
    const QFont font = theme.button();
    const QFontMetrics metrics(font);
    QChar glyph;
    if (icons && shown == Look::idle) glyph = ui::icons::bolt;
    if (icons && shown == Look::connected) glyph = ui::icons::powerSettings;
    // A glyph takes a 20 px box plus a 6 px gap, which is the 26 px lead. Busy reserves the
    // spinner's width plus the same 10 px gap as placeSpinner.
    const int lead = shown == Look::busy ? spinner->width() + 10 : (glyph.isNull() ? 0 : 26);
    const int content = lead + metrics.horizontalAdvance(text);
    int x = (width() - content) / 2;
    painter.setPen(Qt::white);
    if (!glyph.isNull()) {
        painter.setFont(theme.iconFont(19));
        painter.drawText(QRect(x, 0, 20, height()), Qt::AlignCenter, QString(glyph));
    }
    x += lead;
    painter.setFont(font);
    // The text rectangle runs from x to the right edge and is left-aligned, so the label starts
    // just after the lead.
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace orvo::dashboard
