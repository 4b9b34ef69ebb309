#include "app/dashboard/home_screen.h"

#include "app/backend/brain.h"
#include "app/dashboard/orvo_side_rail.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvo::dashboard {

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    outer->addWidget(new ui::OrvoBackground(page));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    rail = new OrvoSideRail(OrvoRailDest::vpn, [this](OrvoRailDest dest) { rail->setCurrent(dest); }, nullptr, page);
    row->addWidget(rail);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("You're signed in"), content);
    title->setFont(theme.title());
    column->addWidget(title);
    const QString email = backend::Brain::instance().currentEmail().value_or(QString());
    auto *who = new QLabel(email.isEmpty() ? QStringLiteral("Your Orvo account is ready.") : email, content);
    who->setObjectName(QStringLiteral("signedInEmail"));
    who->setFont(theme.body());
    who->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted.lighter(130).name()));
    column->addWidget(who);
    column->addSpacing(8);
    signOut = new ui::OrvoButton(QStringLiteral("Sign out"), ui::OrvoButton::Style::outlined, content);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    connect(signOut, &ui::OrvoButton::clicked, this, [this] { _signOut(); });
    column->addWidget(signOut);

    auto *card = new ui::OrvoGlass(content, 24, 20);
    card->setMinimumWidth(340);
    card->setMaximumWidth(420);
    auto *centre = new QVBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    row->addLayout(centre, 1);
}

QCoro::Task<> HomeScreen::_signOut()
{
    if (busy) co_return;
    busy = true;
    signOut->setBusy(true);
    QPointer guard(this);
    try {
        // The gate fades back to sign-in on the signed-out event.
        co_await backend::Brain::instance().signOut();
    } catch (...) {
        if (guard) ui::OrvoNotice::show(this, QStringLiteral("Could not sign out. Try again."), ui::OrvoNotice::Kind::failure);
    }
    if (!guard) co_return;
    busy = false;
    signOut->setBusy(false);
}

} // namespace orvo::dashboard
