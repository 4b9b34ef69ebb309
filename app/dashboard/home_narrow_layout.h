/*
 * Declares the narrow home widget, which HomeScreen creates the first time the width is under its
 * wide threshold and then keeps in its stacked widget. The getters hand out the child widgets it
 * builds, and the nullable pointer fields stay null until the build helpers fill them in.
 * HomeScreen::_switchTab calls showTab only with an index from 0 to 3 that differs from the
 * current tab.
 */
#pragma once
// The home screen below 920 px: four tab pages over the bottom navigation bar. The home tab
// holds the location search, the connect card, the recents and the protection score.

#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace orvo::ui {
class OrvoIcon;
class OrvoTabPages;
}

namespace orvo::dashboard {

class ConnectButton;
class ElidedLabel;
class HomeScreen;
class LocationCard;
class OrvoBottomNav;
class OrvoWorldMap;
class ScoreCard;
class SearchBar;

class HomeNarrowLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 480;

    // home is a reference, so the HomeScreen must outlive this widget. HomeScreen passes itself
    // and parents this widget to its own stack, so that holds.
    HomeNarrowLayout(HomeScreen &home, QWidget *parent = nullptr);

    void refresh();
    void refreshClock();
    void showTab(int index);

    OrvoBottomNav *bottomNav() const { return nav; }
    ui::OrvoTabPages *tabPages() const { return pages; }
    SearchBar *searchBar() const { return search; }
    ConnectButton *connectButton() const { return _connectButton; }
    ElidedLabel *countryLabel() const { return country; }
    QLabel *statusLabel() const { return status; }
    QLabel *detailsLabel() const { return details; }
    QLabel *recentsHeading() const { return heading; }
    // Returns the list by value, so a caller's copy does not change when the recents strip is
    // later rebuilt.
    QList<LocationCard *> locationCards() const { return cards; }
    ScoreCard *scoreCard() const { return score; }
    OrvoWorldMap *worldMap() const { return map; }

private:
    QWidget *buildHomePage();
    QWidget *buildConnectCard();
    QWidget *buildRecents();
    void refreshRecents();

    HomeScreen &home;
    // Unlike the fields below, pages and nav have no default, so the constructor must set them
    // before any getter or method reads them.
    ui::OrvoTabPages *pages;
    OrvoBottomNav *nav;
    SearchBar *search = nullptr;
    OrvoWorldMap *map = nullptr;
    QWidget *statusBadge = nullptr;
    ui::OrvoIcon *statusIcon = nullptr;
    ElidedLabel *country = nullptr;
    QLabel *status = nullptr;
    QLabel *details = nullptr;
    ConnectButton *_connectButton = nullptr;
    QLabel *heading = nullptr;
    QHBoxLayout *strip = nullptr;
    QList<LocationCard *> cards;
    QStringList shownCodes;
    ScoreCard *score = nullptr;
};

} // namespace orvo::dashboard
