#pragma once
// Small pieces that list pages share: the vertical scroller with its thin bar and the row divider.

class QScrollArea;
class QWidget;

namespace orvo::ui {

// A frameless, transparent vertical scroller whose thin bar sits beside the cards.
QScrollArea *orvoPageScroll(QWidget *parent);
// The one-pixel line between rows of a grouped card.
QWidget *orvoDivider(QWidget *parent);

} // namespace orvo::ui
