/*
 * A card for one breach hit. It shows a warning icon, the display title, the year when the date is
 * known, and chips for up to kMaxChips data classes. It is drawn as a rounded box with a
 * red-tinted border, and its content is fixed at construction.
 */
#include "app/breach/breach_card.h"

#include "app/ui/orvo_chips.h"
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

BreachCard::BreachCard(const backend::DwmHit &hit, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"breachCard"_s);
    // The widget paints its own rounded box, so the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    const auto &theme = orvoTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new ui::OrvoIcon(ui::icons::warningAmber, 22, theme.danger, this), 0, Qt::AlignTop);
    auto *title = new QLabel(hit.displayTitle(), this);
    title->setObjectName(u"breachTitle"_s);
    // Plain text, because the title comes from the backend.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme.font(15, QFont::DemiBold));
    title->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    top->addWidget(title, 1);
    if (hit.breachDate) {
        auto *year = new QLabel(QString::number(hit.breachDate->year()), this);
        year->setObjectName(u"breachYear"_s);
        year->setFont(theme.font(13, QFont::Medium));
        year->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
        top->addWidget(year, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    if (!hit.dataClasses.isEmpty()) {
        // Only the first six classes become chips: a hit with nine shows six and drops the rest
        // without a count.
        auto *chips = new ui::OrvoChips(hit.dataClasses.mid(0, kMaxChips), QColor(0xFF, 0x5A, 0x5F, 0x1F),
                                        QColor(0xFF, 0xB3, 0xB5), this);
        chips->setObjectName(u"dataClassChips"_s);
        auto *indent = new QHBoxLayout;
        // The 34-pixel indent is the 22-pixel icon plus the 12-pixel spacing, so the chips line up
        // under the title.
        indent->setContentsMargins(34, 0, 0, 0);
        indent->addWidget(chips);
        column->addLayout(indent);
    }
}

void BreachCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels and is not clipped at the
    // edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0xFF, 0x5A, 0x5F, 0x59), 1));
    painter.setBrush(orvoTheme().card);
    painter.drawRoundedRect(box, 18, 18);
}

} // namespace orvo::breach
