#pragma once
// The home screen from 920 px: the side rail and five destinations, with the optional-update
// banner above. The VPN destination is the main pane: the status bar, the server column with the
// hero card and the server list, and the feature column with the threat and dark web cards.

#include "app/dashboard/orvo_rail_dest.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvo::ui {
class OrvoSwitch;
class OrvoTabPages;
}
namespace orvo::update {
class OrvoUpdateBanner;
}

namespace orvo::dashboard {

class ConnectButton;
class ElidedLabel;
class HomeScreen;
class IconTile;
class OrvoBadge;
class OrvoSideRail;
class OrvoWorldMap;
class ProductsScreen;
class RoundButton;
class ServerRow;

class HomeWideLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kServerColumnWidth = 440;

    HomeWideLayout(HomeScreen &home, QWidget *parent = nullptr);

    void refresh();
    void refreshClock();
    void showDest(OrvoRailDest dest);

    OrvoSideRail *rail() const { return _rail; }
    ui::OrvoTabPages *destPages() const { return pages; }
    update::OrvoUpdateBanner *banner() const { return _banner; }
    QLabel *pillLabel() const { return pill; }
    QLabel *heroTitle() const { return title; }
    ElidedLabel *heroSubtitle() const { return subtitle; }
    ElidedLabel *heroDetails() const { return details; }
    ConnectButton *primaryConnectButton() const { return _primaryConnectButton; }
    OrvoWorldMap *worldMap() const { return map; }
    QList<ServerRow *> serverRows() const { return rows; }
    OrvoBadge *threatBadge() const { return _threatBadge; }
    ui::OrvoSwitch *threatSwitch() const { return _threatSwitch; }
    ProductsScreen *productsScreen() const { return products; }
    RoundButton *profileButton() const { return person; }

private:
    QWidget *buildMainPane();
    QWidget *buildTopBar();
    QWidget *buildHero();
    QWidget *buildServerPanel();
    QWidget *buildThreatCard();
    QWidget *buildDarkWebCard();

    HomeScreen &home;
    QVBoxLayout *column;
    update::OrvoUpdateBanner *_banner = nullptr;
    OrvoSideRail *_rail;
    ui::OrvoTabPages *pages;
    QWidget *pillDot = nullptr;
    QLabel *pill = nullptr;
    RoundButton *person = nullptr;
    OrvoWorldMap *map = nullptr;
    IconTile *lockTile = nullptr;
    QLabel *title = nullptr;
    ElidedLabel *subtitle = nullptr;
    ElidedLabel *details = nullptr;
    ConnectButton *_primaryConnectButton = nullptr;
    QList<ServerRow *> rows;
    OrvoBadge *_threatBadge = nullptr;
    ui::OrvoSwitch *_threatSwitch = nullptr;
    ProductsScreen *products = nullptr;
};

} // namespace orvo::dashboard
