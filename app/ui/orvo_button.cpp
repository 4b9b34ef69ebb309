/*
 * Draws the filled, outlined and text buttons on top of OrvoPressable, whose hover and down state
 * it reads when painting. The enabled state is split in two: wantsEnabled is what callers asked
 * for, and busy is whether a spinner replaces the label. applyEnabled sets QWidget's flag from
 * both, and changeEvent catches enabling that bypasses the override. The spinner is made the first
 * time the button goes busy and is re-centred on each resize.
 */
#include "app/ui/orvo_button.h"

#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvo::ui {

OrvoButton::OrvoButton(const QString &label, Style style, QWidget *parent)
    : OrvoPressable(parent), buttonStyle(style), textPx(style == Style::text ? 14 : orvoTheme().buttonTextPx)
{
    setText(label);
    accent = style == Style::text ? orvoTheme().secondary : orvoTheme().primary;
    setAccessibleName(label);
    // Text buttons keep their preferred width, while the other styles stretch across the row. Only
    // filled buttons get the 48 px minimum height.
    setSizePolicy(style == Style::text ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (style == Style::filled) setMinimumHeight(48);
}

void OrvoButton::setBusy(bool value)
{
    if (busy == value) return;
    busy = value;
    // The spinner is created once. It uses onPrimary on a filled button and the accent otherwise,
    // and after that it is only shown or hidden.
    if (busy && !spinner) {
        spinner = new OrvoSpinner(20, this);
        spinner->setColor(buttonStyle == Style::filled ? orvoTheme().onPrimary : accent);
    }
    if (spinner) {
        spinner->setVisible(busy);
        spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
    }
    // Going busy shuts the button to clicks. Leaving busy restores whatever the caller last asked
    // for.
    applyEnabled();
    update();
}

void OrvoButton::setEnabled(bool enabled)
{
    wantsEnabled = enabled;
    applyEnabled();
}

void OrvoButton::applyEnabled()
{
    // applying marks the change as ours, so changeEvent does not read it back as a caller's wish.
    applying = true;
    QWidget::setEnabled(wantsEnabled && !busy);
    applying = false;
}

void OrvoButton::changeEvent(QEvent *event)
{
    // Enabled through a QWidget pointer (a slot, a loop over widgets): the wish still counts, and
    // a busy button stays closed to clicks.
    if (event->type() == QEvent::EnabledChange && !applying) {
        // Qt sets WA_ForceDisabled when setEnabled(false) is called on the widget itself, so its
        // absence means no direct disable is in force.
        const bool forced = testAttribute(Qt::WA_ForceDisabled);
        if (!busy) {
            wantsEnabled = !forced;
        } else if (!forced) {
            // When the button is enabled while busy, the wish is stored and applyEnabled switches
            // the button off again until busy ends.
            wantsEnabled = true;
            applyEnabled();
        }
    }
    OrvoPressable::changeEvent(event);
}

void OrvoButton::setAccent(const QColor &color)
{
    accent = color;
    update();
}

void OrvoButton::setTextPx(int px)
{
    textPx = px;
    updateGeometry();
    update();
}

void OrvoButton::setIconGlyph(QChar glyph)
{
    icon = glyph;
    updateGeometry();
    update();
}

QSize OrvoButton::sizeHint() const
{
    const QFontMetrics metrics(orvoTheme().font(textPx, QFont::DemiBold));
    // Example: a filled button whose label measures 100 px wants 140 px, or 164 px with an icon at
    // text size 16 (16 + 8 more). Text buttons pad by 16 instead of 40 and are at least 32 px
    // tall.
    int width = metrics.horizontalAdvance(text()) + (buttonStyle == Style::text ? 16 : 40);
    if (!icon.isNull()) width += textPx + 8;
    return {width, buttonStyle == Style::text ? qMax(32, metrics.height() + 12) : qMax(minimumHeight(), 48)};
}

QSize OrvoButton::minimumSizeHint() const
{
    // Buttons other than text buttons may shrink to 80 px and have their label elided when
    // painted. Text buttons never go below their full label.
    return {buttonStyle == Style::text ? sizeHint().width() : 80, sizeHint().height()};
}

void OrvoButton::resizeEvent(QResizeEvent *event)
{
    OrvoPressable::resizeEvent(event);
    if (spinner) spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
}

void OrvoButton::paintEvent(QPaintEvent *)
{
    const OrvoTheme &theme = orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = buttonStyle == Style::text ? 10 : theme.buttonRadius;
    // A busy button keeps its full colour: it is working, not unavailable.
    const bool dimmed = !isEnabled() && !busy;

    QColor fill = Qt::transparent;
    QColor label = accent;
    if (buttonStyle == Style::filled) {
        fill = accent;
        // A filled button is darker(115) when pressed and lighter(112) when hovered. The other
        // styles get a faint accent wash instead: 0.16 alpha when pressed and 0.09 when hovered.
        if (isDown()) fill = fill.darker(115);
        else if (isHovered()) fill = fill.lighter(112);
        label = theme.onPrimary;
    } else if (isHovered() || isDown()) {
        fill = accent;
        fill.setAlphaF(isDown() ? 0.16f : 0.09f);
    }
    if (dimmed) {
        // Dimming scales the fill's alpha, so a transparent fill stays transparent. The label's
        // alpha is set to 0.45 outright.
        fill.setAlphaF(fill.alphaF() * 0.45f);
        label.setAlphaF(0.45f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (buttonStyle == Style::outlined) {
        QColor outline = accent;
        outline.setAlphaF(float(theme.outlineOpacity) * (dimmed ? 0.5f : 1.0f));
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }
    paintFocusRing(painter, box, radius);
    // A busy button stops after its background and focus ring, which leaves the spinner child
    // alone in the middle.
    if (busy) return;

    painter.setPen(label);
    const QFont font = buttonStyle == Style::text ? theme.font(textPx, QFont::DemiBold)
                                                  : theme.font(textPx, QFont::DemiBold, theme.buttonLetterSpacing);
    const QFontMetrics metrics(font);
    int contentWidth = metrics.horizontalAdvance(text());
    const int iconGap = icon.isNull() ? 0 : textPx + 8;
    contentWidth += iconGap;
    // Icon and label are centred as one block. With a width of 200, a 100 px label and textPx 16,
    // iconGap is 24, x starts at 38, the icon gets a 19 px box and the label starts at 62.
    int x = (width() - contentWidth) / 2;
    if (!icon.isNull()) {
        painter.setFont(theme.iconFont(textPx + 3));
        painter.drawText(QRect(x, 0, textPx + 3, height()), Qt::AlignCenter, QString(icon));
        x += iconGap;
    }
    painter.setFont(font);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, width() - x));
}

} // namespace orvo::ui
