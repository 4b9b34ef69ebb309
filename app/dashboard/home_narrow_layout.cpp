/*
 * Builds the narrow home layout: a stack of the home, threat, dark-web and profile pages above a
 * bottom nav bar, drawn over the app background. The home page is a centred, scrolling column
 * holding the search bar, the connect card with map and status, the recents strip and the
 * protection score. The controller's changed signal runs refresh, which reads one HomeStatus
 * snapshot and updates every widget from it. elapsedChanged runs only refreshClock, which rewrites
 * the status texts. Taps go back to HomeScreen for navigation or to the controller for connection
 * work.
 */
#include "app/dashboard/home_narrow_layout.h"

#include "app/dashboard/connect_button.h"
#include "app/dashboard/dashboard_pages.h"
#include "app/dashboard/elided_label.h"
#include "app/dashboard/home_screen.h"
#include "app/dashboard/home_status.h"
#include "app/dashboard/icon_with_dot.h"
#include "app/dashboard/location_card.h"
#include "app/dashboard/nav_tab.h"
#include "app/dashboard/orvo_bottom_nav.h"
#include "app/dashboard/orvo_world_map.h"
#include "app/dashboard/pressable_row.h"
#include "app/dashboard/protection_score.h"
#include "app/dashboard/score_card.h"
#include "app/dashboard/search_bar.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_tab_pages.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

namespace {

// Nav dots: Threat shows the good colour while protection is on, where unknown counts as on, and
// Dark Web shows danger once there is at least one hit.
QList<OrvoNavItem> navItems(const ConnectionController &controller)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    return {{ui::icons::public_, u"Home"_s, std::nullopt},
            {ui::icons::shield, u"Threat"_s, controller.threatOn() ? std::optional(theme.good) : std::nullopt},
            {ui::icons::travelExplore, u"Dark Web"_s, controller.dwmHits() >= 1 ? std::optional(theme.danger) : std::nullopt},
            {ui::icons::person, u"Profile"_s, std::nullopt}};
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // HexArgb keeps the colour's alpha in the style sheet.
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

HomeNarrowLayout::HomeNarrowLayout(HomeScreen &screen, QWidget *parent) : QWidget(parent), home(screen)
{
    setObjectName(u"HomeNarrowLayout"_s);
    ConnectionController &controller = home.controller();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pages = new ui::OrvoTabPages(content);
    pages->addTab(buildHomePage());
    pages->addTab(pages::threatProtection(true));
    // When assets change, the dark-web summary is loaded again, so the nav dot and the score
    // follow it.
    pages->addTab(pages::security(true, [this] { home.controller()._loadDwm(); }));
    pages->addTab(pages::profile(true));
    // The stack and the nav bar both start on the home screen's current tab.
    pages->showTab(home.tabIndex());
    column->addWidget(pages, 1);
    nav = new OrvoBottomNav(home.tabIndex(), [this](int index) { home._switchTab(index); }, navItems(controller), content);
    column->addWidget(nav);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ui::OrvoBackground(content));

    connect(&controller, &ConnectionController::changed, this, &HomeNarrowLayout::refresh);
    // Notices stand above the bottom bar, not over it.
    ui::OrvoNotice::setBottomInset(this, OrvoBottomNav::kHeight);
    connect(&controller, &ConnectionController::elapsedChanged, this, &HomeNarrowLayout::refreshClock);
    // The first fill, so nothing shows empty before the controller changes.
    refresh();
}

void HomeNarrowLayout::showTab(int index)
{
    pages->showTab(index);
    // The nav bar is moved too, so its highlight matches the page shown.
    nav->setCurrent(index);
}

QWidget *HomeNarrowLayout::buildHomePage()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 20, 18, 24);
    layout->setSpacing(16);
    search = new SearchBar(u"Search all locations"_s, true, column);
    search->setObjectName(u"locationSearch"_s);
    connect(search, &QAbstractButton::clicked, this, [this] { home._openLocations(); });
    layout->addWidget(search);
    layout->addWidget(buildConnectCard());
    layout->addWidget(buildRecents());
    auto *label = plainLabel(u"Your protection"_s, theme.font(16, QFont::DemiBold, -0.2), theme.text, column);
    layout->addSpacing(2);
    layout->addWidget(label);
    score = new ScoreCard([this](const QString &key) { home._activateLayer(key); }, column);
    layout->addWidget(score);
    layout->addStretch(1);

    auto *centre = new QWidget;
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The stretch weights give the column almost all the width, up to kMaxColumnWidth, and centre
    // it beyond that.
    row->addWidget(column, 100);
    row->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"homePage"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centre);
    return scroll;
}

QWidget *HomeNarrowLayout::buildConnectCard()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto *upper = new QWidget(inner);
    upper->setObjectName(u"connectCardMap"_s);
    upper->setFixedHeight(188);
    // The map starts on the selected country; refresh moves its highlight later.
    map = new OrvoWorldMap(0.14, home.controller().selectedCountry().code, upper);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(4, 0, 4, 4);
    upperLayout->addStretch(1);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    statusBadge = new QWidget(upper);
    statusBadge->setObjectName(u"statusBadge"_s);
    // 44 × 44 with the 22 px radius set in refresh makes the badge a circle.
    statusBadge->setFixedSize(44, 44);
    auto *badgeLayout = new QHBoxLayout(statusBadge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    statusIcon = new ui::OrvoIcon(ui::icons::gppMaybe, 22, theme.danger, statusBadge);
    badgeLayout->addWidget(statusIcon, 0, Qt::AlignCenter);
    statusRow->addWidget(statusBadge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    country = new ElidedLabel(upper);
    country->setFont(theme.font(19, QFont::Bold, -0.3));
    country->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.text.name()));
    country->setObjectName(u"connectCountry"_s);
    texts->addWidget(country);
    status = plainLabel(QString(), theme.font(13.5, QFont::Medium), theme.danger, upper);
    status->setObjectName(u"connectStatus"_s);
    texts->addWidget(status);
    details = plainLabel(QString(), theme.font(12), theme.muted, upper);
    details->setObjectName(u"connectDetails"_s);
    details->setWordWrap(true);
    // Hidden until refreshClock has detail text to show.
    details->hide();
    texts->addWidget(details);
    statusRow->addLayout(texts, 1);
    upperLayout->addLayout(statusRow);
    layout->addWidget(upper);

    // The narrow variant: height 52, with no icons.
    _connectButton = new ConnectButton(52, false, inner);
    connect(_connectButton, &QAbstractButton::clicked, this, [this] { home.controller()._toggle(); });
    layout->addWidget(_connectButton);
    auto *card = new ui::OrvoGlass(inner, 16, 22);
    card->setObjectName(u"connectCard"_s);
    return card;
}

QWidget *HomeNarrowLayout::buildRecents()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    heading = plainLabel(QString(), theme.font(16, QFont::DemiBold, -0.2), theme.text, section);
    heading->setObjectName(u"recentsHeading"_s);
    top->addWidget(heading);
    top->addStretch(1);
    auto *all = new PressableRow(section, 10);
    all->setObjectName(u"allLocations"_s);
    all->setAccessibleName(u"All locations"_s);
    auto *allRow = new QHBoxLayout(all);
    allRow->setContentsMargins(8, 4, 2, 4);
    allRow->setSpacing(0);
    allRow->addWidget(plainLabel(u"All locations"_s, theme.font(13, QFont::DemiBold), theme.secondary, all));
    allRow->addWidget(new ui::OrvoIcon(ui::icons::chevronRight, 18, theme.secondary, all));
    all->seal();
    connect(all, &QAbstractButton::clicked, this, [this] { home._openLocations(); });
    top->addWidget(all);
    layout->addLayout(top);

    auto *stripHolder = new QWidget;
    strip = new QHBoxLayout(stripHolder);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(10);
    // The trailing stretch keeps the cards packed to the left; cards are inserted before it by
    // index.
    strip->addStretch(1);
    auto *scroll = new QScrollArea(section);
    scroll->setObjectName(u"recentsStrip"_s);
    scroll->setFixedHeight(LocationCard::kHeight + 10);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(stripHolder);
    layout->addWidget(scroll);
    return section;
}

void HomeNarrowLayout::refreshRecents()
{
    const ConnectionController &controller = home.controller();
    const QList<vpn::Country> &recents = controller.recents();
    heading->setText(recents.isEmpty() ? u"Quick connect"_s : u"Recents"_s);
    // With no recents yet, the first three available countries are offered under "Quick connect".
    const QList<vpn::Country> shown = recents.isEmpty() ? vpn::availableCountries().mid(0, 3) : recents;
    QStringList codes;
    for (const vpn::Country &entry : shown) codes.append(entry.code);
    const QString selected = controller.selectedCountry().code;
    // Cards are rebuilt only when the list of codes changes; otherwise only their selection marks
    // are updated.
    if (codes != shownCodes) {
        shownCodes = codes;
        for (LocationCard *card : std::as_const(cards)) {
            // Later: the card may be the one whose tap got us here.
            strip->removeWidget(card);
            // Hidden now, so it leaves the strip at once while its deletion waits.
            card->hide();
            card->deleteLater();
        }
        cards.clear();
        for (int i = 0; i < shown.size(); ++i) {
            auto *card = new LocationCard(shown[i], shown[i].code == selected, strip->parentWidget());
            connect(card, &QAbstractButton::clicked, this,
                    [this, place = shown[i]] { home.controller()._switchLocation(place); });
            strip->insertWidget(i, card);
            cards.append(card);
        }
    }
    for (LocationCard *card : std::as_const(cards)) card->setSelected(card->country().code == selected);
}

void HomeNarrowLayout::refresh()
{
    const ConnectionController &controller = home.controller();
    const ui::OrvoTheme &theme = ui::orvoTheme();
    const HomeStatus now = HomeStatus::of(controller);
    map->setHighlightCode(controller.selectedCountry().code);
    country->setFullText(now.country.name);
    // The good shield shows only when connected and not blocked.
    statusIcon->setGlyph(now.connected && !now.blocked ? ui::icons::gppGood : ui::icons::gppMaybe);
    statusIcon->setColor(now.color);
    QColor ground = now.color;
    // The badge background is the status colour at 16% opacity.
    ground.setAlphaF(0.16f);
    statusBadge->setStyleSheet(u"#statusBadge { background: %1; border-radius: 22px; }"_s.arg(ground.name(QColor::HexArgb)));
    status->setStyleSheet(u"color: %1; background: transparent;"_s.arg(now.color.name()));
    refreshClock();
    // Busy wins over connected, so the button shows the ring during a disconnect or reconnect.
    _connectButton->setLook(now.busy        ? ConnectButton::Look::busy
                            : now.connected ? ConnectButton::Look::connected
                                            : ConnectButton::Look::idle);
    refreshRecents();
    score->setScore(ProtectionScore(controller.dwmOn(), controller.threatOn(), controller._isConnected()));
    const QList<OrvoNavItem> items = navItems(controller);
    // Only the dots change; the loop stops at whichever is shorter, the nav bar's tabs or the item
    // list.
    for (int i = 0; i < nav->count() && i < items.size(); ++i) nav->tab(i)->icon()->setDot(items[i].dot);
    (void)theme;
}

void HomeNarrowLayout::refreshClock()
{
    // It builds a fresh snapshot, since it also runs on each clock tick without going through
    // refresh.
    const HomeStatus now = HomeStatus::of(home.controller());
    status->setText(now.cardLine);
    details->setText(now.details);
    details->setVisible(!now.details.isEmpty());
}

} // namespace orvo::dashboard
