/*
 * Factory helpers for list pages: a transparent vertical scroll area with a thin styled bar, and a
 * one-pixel divider line. Each returns a new widget parented to the given parent.
 */
#include "app/ui/orvo_page_parts.h"

#include <QScrollArea>

namespace orvo::ui {

QScrollArea *orvoPageScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    // The content widget is resized to the viewport, so with the horizontal bar off, the cards
    // always take the visible width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar that sits beside the cards instead of eating into their rounded edge.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.14); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    return scroll;
}

QWidget *orvoDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A faint translucent white line, so it shows on whatever card colour lies beneath it.
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06);"));
    return line;
}

} // namespace orvo::ui
