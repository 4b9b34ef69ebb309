/*
 * Builds the scrolling frame that account screens derive from. A transparent QScrollArea sits
 * inside OrvoBackground and holds a horizontal layout whose stretches centre _content, and
 * subclasses stack widgets into _column through the add helpers. Each helper appends to the end of
 * the column, so the order of calls is the order on screen. addTitle and addFooter add their own
 * spacing around their label.
 */
#include "app/account/account_page.h"

#include "app/account/square_back_button.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo::account {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

AccountPage::AccountPage(int bottomMargin, QWidget *parent) : QWidget(parent)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and its widget are made transparent so OrvoBackground shows through. The
    // vertical bar is slimmed to 6 px, and its arrow buttons are collapsed to zero height.
    scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.14); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"_s);

    auto *holder = new QWidget;
    auto *centring = new QHBoxLayout(holder);
    // bottomMargin comes from the subclass, so each screen sets its own room below the last item.
    centring->setContentsMargins(24, 16, 24, bottomMargin);
    centring->addStretch(1);
    _content = new QWidget(holder);
    _content->setMaximumWidth(kMaxContentWidth);
    // The scroll area sizes the page by its minimum height, which wrapped lines would inflate
    // at an arbitrarily narrow width.
    _content->setMinimumWidth(280);
    _content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretch 100 against 1 on each side, _content takes nearly all spare width up to 560,
    // and past that the side stretches split the rest. For example, an 800 px page leaves 752
    // inside the margins; the column stops at 560 and each side gets 96.
    centring->addWidget(_content, 100);
    centring->addStretch(1);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    scroll->setWidget(holder);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::OrvoBackground(scroll));
}

void AccountPage::addBackButton()
{
    auto *back = new SquareBackButton(_content);
    back->setObjectName(u"backButton"_s);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The navigator is looked up at click time; if the page is not under one, the click does
        // nothing.
        if (auto *navigator = ui::OrvoNavigator::of(this)) navigator->pop();
    });
    _column->addWidget(back, 0, Qt::AlignLeft);
}

void AccountPage::addTitle(const QString &text)
{
    auto *title = new QLabel(text, _content);
    title->setObjectName(u"pageTitle"_s);
    title->setFont(orvoTheme().title());
    title->setStyleSheet(u"color: %1;"_s.arg(orvoTheme().text.name()));
    _column->addSpacing(14);
    _column->addWidget(title);
    _column->addSpacing(18);
}

void AccountPage::addSectionLabel(const QString &text)
{
    // The label shows the text in upper case, while the accessible name keeps the original casing.
    auto *label = new QLabel(text.toUpper(), _content);
    label->setObjectName(u"sectionLabel"_s);
    label->setAccessibleName(text);
    label->setFont(orvoTheme().font(11.5, QFont::DemiBold, 0.8));
    label->setStyleSheet(u"color: %1;"_s.arg(orvoTheme().muted.name()));
    label->setContentsMargins(6, 0, 0, 0);
    _column->addWidget(label);
    _column->addSpacing(8);
}

void AccountPage::addFooter(const QString &text, const QString &objectName)
{
    auto *footer = new QLabel(text, _content);
    footer->setObjectName(objectName);
    footer->setTextFormat(Qt::PlainText);
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    footer->setFont(orvoTheme().caption());
    footer->setStyleSheet(u"color: %1;"_s.arg(orvoTheme().faint.name()));
    _column->addSpacing(6);
    _column->addWidget(footer);
}

} // namespace orvo::account
