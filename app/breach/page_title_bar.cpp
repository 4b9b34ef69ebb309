/*
 * Builds a page's title row, optionally led by a back button whose click is passed straight on as
 * backRequested.
 */
#include "app/breach/page_title_bar.h"

#include "app/ui/orvo_icon_button.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvo::breach {

using namespace Qt::StringLiterals;

PageTitleBar::PageTitleBar(const QString &title, bool withBack, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"titleBar"_s);
    const auto &theme = ui::orvoTheme();
    auto *row = new QHBoxLayout(this);
    // With a back button the left margin drops from 20 to 8, so the button rather than the title
    // sits near the edge.
    row->setContentsMargins(withBack ? 8 : 20, 10, 20, 6);
    row->setSpacing(6);
    if (withBack) {
        auto *back = new ui::OrvoIconButton(ui::icons::arrowBack, u"Back"_s, this);
        back->setObjectName(u"backButton"_s);
        // Signal-to-signal connection: a click emits backRequested with no handling here.
        connect(back, &QAbstractButton::clicked, this, &PageTitleBar::backRequested);
        row->addWidget(back);
    }
    auto *label = new QLabel(title, this);
    label->setObjectName(u"pageTitle"_s);
    label->setFont(theme.font(20, QFont::Bold, -0.3));
    label->setStyleSheet(u"color: %1;"_s.arg(theme.text.name()));
    label->setMinimumHeight(44);
    row->addWidget(label, 1);
}

} // namespace orvo::breach
