/*
 * Draws one onboarding page: a glowing round emblem with a glyph, and under it a centred title and
 * body text. relayout sizes the emblem and title from the pane's height and centres the whole
 * stack vertically. It stores the emblem's top in the artTop property that paintEvent reads, and
 * it runs from the constructor and on every resize.
 */
#include "app/account/onboard_pane.h"

#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QRadialGradient>

namespace orvo::account {

_OnboardPane::_OnboardPane(const QString &title, const QString &body, QChar glyph, QWidget *parent)
    : QWidget(parent), icon(glyph), titleLabel(new ui::OrvoLabel(title, this)), bodyLabel(new ui::OrvoLabel(body, this))
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    titleLabel->setObjectName(QStringLiteral("onboardTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel->setWordWrap(true);
    bodyLabel->setObjectName(QStringLiteral("onboardBody"));
    bodyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bodyLabel->setWordWrap(true);
    bodyLabel->setFont(theme.font(15.5));
    bodyLabel->setColor(theme.muted.lighter(135));
    setAccessibleName(title);
    relayout();
}

QString _OnboardPane::title() const
{
    return titleLabel->text();
}

QString _OnboardPane::body() const
{
    return bodyLabel->text();
}

void _OnboardPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void _OnboardPane::relayout()
{
    const int available = height();
    // The emblem takes 34% of the height, kept within 96 to 168: a 400-pixel pane gives 136, a
    // 200-pixel one gives 96.
    art = qBound(96, qRound(available * 0.34), 168);
    // Panes of 360 pixels or more get the 30-point title and a 34-pixel gap; shorter ones get 24
    // and 20.
    const bool roomy = available >= 360;
    titleSize = roomy ? 30 : 24;
    gap = roomy ? 34 : 20;
    titleLabel->setFont(ui::orvoTheme().font(titleSize, QFont::Bold, -0.6));

    // Text is at most 440 pixels wide, keeps 4 pixels free on each side of a narrow pane, and is
    // centred.
    const int textWidth = qMin(width() - 8, 440);
    const int x = (width() - textWidth) / 2;
    const int titleHeight = titleLabel->heightForWidth(textWidth);
    const int bodyHeight = bodyLabel->heightForWidth(textWidth);
    const int total = art + gap + titleHeight + 12 + bodyHeight;
    // Clamped at 0 so a stack taller than the pane starts at its top rather than above it.
    const int top = qMax(0, (available - total) / 2);
    titleLabel->setGeometry(x, top + art + gap, textWidth, titleHeight);
    bodyLabel->setGeometry(x, top + art + gap + titleHeight + 12, textWidth, bodyHeight);
    setProperty("artTop", top);
    update();
}

void _OnboardPane::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, property("artTop").toInt() + art / 2.0);
    const qreal r = art / 2.0;

    // Drawn from the outside in: a primary glow fading to transparent at the full radius, a thin
    // ring at 70% of it, then a disc of half the radius filled diagonally from secondary to
    // primary.
    QRadialGradient glow(centre, r);
    QColor inner = theme.primary;
    inner.setAlphaF(0.30f);
    QColor outer = theme.primary;
    outer.setAlpha(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, r, r);

    QColor ring = theme.primary;
    ring.setAlphaF(0.55f);
    painter.setPen(QPen(ring, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, r * 0.7, r * 0.7);

    const qreal disc = r * 0.5;
    ui::paintOrbGlow(painter, centre, disc, 0.45, 28, 2);
    QLinearGradient fill(centre - QPointF(disc, disc), centre + QPointF(disc, disc));
    fill.setColorAt(0, theme.secondary);
    fill.setColorAt(1, theme.primary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, disc, disc);

    painter.setPen(Qt::white);
    painter.setFont(theme.iconFont(disc * 0.95));
    // The glyph is drawn in white, centred in the disc's bounding square, with an icon font sized
    // at 95% of the disc radius.
    painter.drawText(QRectF(centre.x() - disc, centre.y() - disc, 2 * disc, 2 * disc), Qt::AlignCenter, QString(icon));
}

} // namespace orvo::account
