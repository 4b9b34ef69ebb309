/*
 * Builds the frame the threat screens share and the back control they use. The constructor stacks
 * an optional title bar over a scroll area whose body centres one column capped at maxWidth, then
 * places that page inside an OrvoBackground that fills the widget. Screens then add their parts
 * through column(). makeBackButton connects a BackButton's click to popping a given page from the
 * navigator found for that page.
 */
#include "app/threat/screens/threat_page.h"

#include "app/threat/screens/threat_glyphs.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_pressable.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace orvo::threat {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;

namespace {

// A small rounded square with the back arrow.
class BackButton : public orvo::ui::OrvoPressable
{
public:
    // Fixed at 40 by 40. It takes focus by Tab only, so a mouse click does not move focus onto it.
    explicit BackButton(QWidget *parent) : OrvoPressable(parent)
    {
        setObjectName(u"backButton"_s);
        setAccessibleName(u"Back"_s);
        setFixedSize(40, 40);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(orvo::ui::orvoHairline().color, orvo::ui::orvoHairline().width));
        // Pressed wins over hovered: the fill alpha is 30 while down, 22 under the pointer and 12
        // at rest.
        painter.setBrush(QColor(255, 255, 255, isDown() ? 30 : isHovered() ? 22 : 12));
        painter.drawRoundedRect(box, 12, 12);
        painter.setFont(orvoTheme().iconFont(20));
        painter.setPen(orvoTheme().text);
        painter.drawText(rect(), Qt::AlignCenter, QString(glyphs::arrowBack));
        paintFocusRing(painter, box, 12);
    }
};

} // namespace

QWidget *ThreatPage::makeBackButton(QWidget *page, QWidget *parent)
{
    auto *back = new BackButton(parent);
    // The page is held through a QPointer and checked, and the page is also the connection's
    // context, so a click after the page is gone does nothing. When no navigator is found for the
    // page, the click is ignored as well.
    QObject::connect(back, &QAbstractButton::clicked, page, [page = QPointer<QWidget>(page)] {
        if (!page) return;
        if (auto *navigator = orvo::ui::OrvoNavigator::of(page)) navigator->popPage(page);
    });
    return back;
}

ThreatPage::ThreatPage(const QString &title, bool backControl, const QColor &tint, int maxWidth, QWidget *parent)
    : QWidget(parent)
{
    const auto &theme = orvoTheme();
    auto *page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    if (!title.isEmpty()) {
        // The bar lines up with the column below it.
        auto *barRow = new QWidget(page);
        auto *barRowLayout = new QHBoxLayout(barRow);
        barRowLayout->setContentsMargins(16, 12, 16, 4);
        // Stretches of 1, 100 and 1 give the bar nearly all spare width until maxWidth caps it;
        // after that the two equal side stretches split what is left and centre it. The 16-pixel
        // side margins match the body's, which keeps the bar over the column.
        barRowLayout->addStretch(1);
        auto *bar = new QWidget(barRow);
        bar->setObjectName(u"titleBar"_s);
        bar->setMaximumWidth(maxWidth);
        barRowLayout->addWidget(bar, 100);
        barRowLayout->addStretch(1);
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(0, 0, 0, 0);
        barLayout->setSpacing(12);
        // A back control exists only with a title, so a page without a title leaves backButton()
        // null.
        if (backControl) {
            _back = makeBackButton(this, bar);
            barLayout->addWidget(_back);
        }
        auto *heading = new QLabel(title, bar);
        heading->setObjectName(u"pageTitle"_s);
        heading->setFont(theme.heading());
        heading->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.text.name()));
        barLayout->addWidget(heading, 1);
        bar->setMinimumHeight(44);
        pageLayout->addWidget(barRow);
    }

    _scroll = new QScrollArea(page);
    _scroll->setObjectName(u"pageScroll"_s);
    // Resizable content and no horizontal bar, so the body always takes the viewport's width and
    // scrolls only vertically.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the viewport and its content transparent so the tinted background shows through, and
    // slims the scroll bar to a 6-pixel handle with no arrow buttons.
    _scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.14); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"_s);
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(16, 8, 16, 28);
    bodyLayout->addStretch(1);
    auto *column = new QWidget(body);
    column->setObjectName(u"pageColumn"_s);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Uses the same 1/100/1 stretch scheme as the title bar, so the column, capped at maxWidth,
    // sits centred in the viewport.
    bodyLayout->addWidget(column, 100);
    bodyLayout->addStretch(1);
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);
    _scroll->setWidget(body);
    pageLayout->addWidget(_scroll, 1);

    // The finished page goes into an OrvoBackground with the tint, and that background is the only
    // item in this widget's root layout.
    auto *background = new orvo::ui::OrvoBackground(page, tint, 260, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(background);
}

} // namespace orvo::threat
