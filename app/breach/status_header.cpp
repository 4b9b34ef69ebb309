/*
 * Shows the screen's status card. setState chooses the accent colour, the shield glyph and the two
 * texts from the hit count and the monitoring flag. paintEvent then draws the card in that accent.
 * The constructor ends with setState(0, false), so the card starts in the "Stay ahead of leaks"
 * state.
 */
#include "app/breach/status_header.h"

#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

StatusHeader::StatusHeader(QWidget *parent) : QWidget(parent), accent(orvoTheme().good)
{
    setObjectName(u"statusHeader"_s);
    const auto &theme = orvoTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    // A 52 px badge with a 30 px icon moved to (11, 11) centres the icon: (52 - 30) / 2 = 11.
    badge = new QWidget(this);
    badge->setFixedSize(52, 52);
    icon = new ui::OrvoIcon(ui::icons::gppGood, 30, accent, badge);
    icon->setObjectName(u"statusIcon"_s);
    icon->move(11, 11);
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(u"statusTitle"_s);
    titleLabel->setFont(theme.heading());
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    texts->addWidget(titleLabel);
    subtitleLabel = new QLabel(this);
    subtitleLabel->setObjectName(u"statusSubtitle"_s);
    subtitleLabel->setFont(theme.font(13.5));
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    setState(0, false);
}

QString StatusHeader::titleFor(qint64 totalHits, bool monitoringEmails)
{
    // Example: 1 gives "1 breach found", 3 gives "3 breaches found". Zero or a negative count
    // falls through to the monitoring texts.
    if (totalHits > 0) return QString::number(totalHits) + (totalHits == 1 ? u" breach found"_s : u" breaches found"_s);
    return monitoringEmails ? u"You're being watched over"_s : u"Stay ahead of leaks"_s;
}

QString StatusHeader::subtitleFor(qint64 totalHits, bool monitoringEmails)
{
    // Uses the same threshold as titleFor, so the title and subtitle always describe the same
    // state.
    if (totalHits > 0) return u"Review the breaches below and change those passwords."_s;
    return monitoringEmails ? u"We're keeping an eye on your details. We'll alert you if they show up in a breach."_s
                            : u"Check a password or add an email to start monitoring the dark web for your details."_s;
}

void StatusHeader::setState(qint64 totalHits, bool monitoringEmails)
{
    const auto &theme = orvoTheme();
    // Stored so paintEvent can tint the border and the disc. update() repaints them, because the
    // labels alone would not redraw the card.
    accent = totalHits > 0 ? theme.danger : theme.good;
    icon->setGlyph(totalHits > 0 ? ui::icons::gppMaybe : ui::icons::gppGood);
    icon->setColor(accent);
    titleLabel->setText(titleFor(totalHits, monitoringEmails));
    subtitleLabel->setText(subtitleFor(totalHits, monitoringEmails));
    update();
}

QString StatusHeader::title() const
{
    return titleLabel->text();
}

QString StatusHeader::subtitle() const
{
    return subtitleLabel->text();
}

void StatusHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border on whole pixels instead of blurring across two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = accent;
    border.setAlphaF(0.35f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(ui::orvoTheme().card);
    painter.drawRoundedRect(box, 20, 20);
    // The icon's tinted disc.
    QColor disc = accent;
    disc.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    // The badge is a child of this widget, so its geometry is already in this widget's
    // coordinates. The disc is painted on the header behind the badge.
    painter.drawEllipse(QRectF(badge->geometry()));
}

} // namespace orvo::breach
