/*
 * A pressable row with an icon and a caption, whose caption depends on whether it adds the first
 * address. setAdding swaps the icon for a spinner that shares the same 22-pixel box and stops the
 * row taking input. paintEvent draws hover, press and focus feedback only while the row is not
 * adding.
 */
#include "app/breach/add_email_row.h"

#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

AddEmailRow::AddEmailRow(bool firstAddress, QWidget *parent) : OrvoPressable(parent)
{
    setObjectName(u"addEmailRow"_s);
    const auto &theme = orvoTheme();
    const QString caption = firstAddress ? u"Add an email to monitor"_s : u"Add another email"_s;
    setAccessibleName(caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto *iconBox = new QWidget(this);
    iconBox->setFixedSize(22, 22);
    // The icon box lets clicks through, so a press on the icon counts as a press of the row
    // itself.
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon = new ui::OrvoIcon(ui::icons::addCircleOutline, 22, theme.secondary, iconBox);
    spinner = new ui::OrvoSpinner(18, iconBox);
    // The 18-pixel spinner is offset by 2 so it sits centred in the 22-pixel box, over the spot
    // the icon takes.
    spinner->move(2, 2);
    spinner->hide();
    row->addWidget(iconBox);
    text = new QLabel(caption, this);
    text->setObjectName(u"addEmailText"_s);
    text->setFont(theme.font(15, QFont::DemiBold));
    text->setStyleSheet(u"color: %1;"_s.arg(theme.secondary.name()));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
}

void AddEmailRow::setAdding(bool value)
{
    adding = value;
    icon->setVisible(!adding);
    spinner->setVisible(adding);
    // Not setEnabled(false): the row keeps its colours while it works, it only stops reacting.
    setAttribute(Qt::WA_TransparentForMouseEvents, adding);
    setFocusPolicy(adding ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(adding ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QString AddEmailRow::label() const
{
    return text->text();
}

QSize AddEmailRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize AddEmailRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void AddEmailRow::paintEvent(QPaintEvent *)
{
    // While adding, nothing is painted: no hover tint and no focus ring.
    if (adding) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white overlay with alpha 22 while pressed and 12 while only hovered.
    if (isHovered() || isDown()) painter.fillRect(rect(), QColor(255, 255, 255, isDown() ? 22 : 12));
    paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 12);
}

} // namespace orvo::breach
