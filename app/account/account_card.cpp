/*
 * Stacks AccountRow widgets in a zero-spacing vertical layout and paints the card behind them as a
 * translucent white rounded rectangle stroked with the theme hairline. addRow puts a one-pixel
 * Separator before each row except the first, so separators only sit between rows.
 */
#include "app/account/account_card.h"

#include "app/account/account_row.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvo::account {

namespace {

constexpr qreal kRadius = 22;

class Separator : public QWidget
{
public:
    explicit Separator(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The line is inset 16 px on each side so it stops short of the card edges, and alpha 16
        // of 255 keeps it faint.
        QPainter(this).fillRect(rect().adjusted(16, 0, -16, 0), QColor(255, 255, 255, 16));
    }
};

} // namespace

AccountCard::AccountCard(QWidget *parent) : QWidget(parent), rows(new QVBoxLayout(this))
{
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);
}

AccountRow *AccountCard::addRow(AccountRow *row)
{
    if (rows->count() > 0) rows->addWidget(new Separator(this));
    row->setParent(this);
    rows->addWidget(row);
    return row;
}

void AccountCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::OrvoHairline hairline = ui::orvoHairline();
    const qreal half = hairline.width / 2;
    painter.setPen(QPen(hairline.color, hairline.width));
    painter.setBrush(QColor(255, 255, 255, 10));
    // Shrinking the rect by half the pen width keeps the whole stroke inside the widget: with a 1
    // px hairline each edge moves in by 0.5, so the border is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
}

} // namespace orvo::account
