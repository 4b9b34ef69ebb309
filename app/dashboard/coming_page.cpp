/*
 * Builds a placeholder page: an optional back control, an icon, the title and a "Coming soon"
 * note. The whole column is passed to the common background, which fills the page edge to edge.
 */
#include "app/dashboard/coming_page.h"

#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvo::dashboard {

ComingPage::ComingPage(const QString &title, bool embedded, QWidget *parent) : QWidget(parent), heading(title)
{
    setObjectName(QStringLiteral("ComingPage"));
    setAccessibleName(title);
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(10);
    // Only a page pushed on its own gets the back control. It pops the nearest navigator, if there
    // is one.
    if (!embedded) {
        auto *back = new ui::OrvoButton(QStringLiteral("Back"), ui::OrvoButton::Style::text, content);
        back->setObjectName(QStringLiteral("backButton"));
        back->setIconGlyph(ui::icons::arrowBack);
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (auto *navigator = ui::OrvoNavigator::of(this)) navigator->pop();
        });
        column->addWidget(back, 0, Qt::AlignLeft);
    }
    // The stretches of 1 above and 2 below put one third of the spare height over the block, so it
    // sits above centre.
    column->addStretch(1);
    column->addWidget(new ui::OrvoIcon(ui::icons::apps, 40, theme.secondary, content), 0, Qt::AlignHCenter);
    auto *name = new QLabel(title, content);
    name->setObjectName(QStringLiteral("comingTitle"));
    // Plain text keeps a title containing markup characters from being read as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(theme.title());
    column->addWidget(name);
    auto *note = new QLabel(QStringLiteral("Coming soon"), content);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(theme.body());
    note->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted.name()));
    column->addWidget(note);
    column->addStretch(2);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ui::OrvoBackground(content));
}

} // namespace orvo::dashboard
