#pragma once
// The dashboard a signed-in user sees. Below 920 px of width a narrow layout with four tabs and a
// bottom bar; from 920 px a wide layout with the side rail and five destinations; while an update
// is required, the update gate instead. Each layout is built the first time it is needed and kept,
// so crossing the width never loses state or an operation under way.

#include "app/dashboard/connection_controller.h"
#include "app/dashboard/orvo_rail_dest.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace orvo::ui {
class OrvoButton;
}
namespace orvo::update {
class OrvoUpdateGate;
}

namespace orvo::dashboard {

class HomeNarrowLayout;
class HomeWideLayout;

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kWideFrom = 920;
    enum class Layout { none, gate, narrow, wide };

    explicit HomeScreen(QWidget *parent = nullptr);
    explicit HomeScreen(HomeServices services, QWidget *parent = nullptr);
    ~HomeScreen() override;

    ConnectionController &controller() const { return *_controller; }
    static bool _isWide(qreal width) { return width >= kWideFrom; }

    Layout shownLayout() const;
    HomeNarrowLayout *narrowLayout() const { return narrow; }
    HomeWideLayout *wideLayout() const { return wide; }
    update::OrvoUpdateGate *updateGate() const { return gate; }
    ui::OrvoButton *gateDisconnectButton() const { return gateDisconnect; }

    int tabIndex() const { return _tabIndex; }
    OrvoRailDest railDest() const { return _railDest; }
    bool bannerDismissed() const { return _bannerDismissed; }

    void _switchTab(int index);
    void _selectDest(OrvoRailDest dest);
    void _activateLayer(const QString &key);
    void _dismissBanner();
    QCoro::Task<> _openLocations();
    QCoro::Task<> _openProfile();
    QCoro::Task<> _openSettings();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _chooseLayout();
    void _refreshGate();
    void _showNotice(const QString &text, ConnectionController::NoticeAction action);
    QCoro::Task<> _signInAgain();
    QCoro::Task<QVariant> _push(QWidget *page);

    ConnectionController *_controller;
    QStackedWidget *stack;
    HomeNarrowLayout *narrow = nullptr;
    HomeWideLayout *wide = nullptr;
    QWidget *gatePage = nullptr;
    update::OrvoUpdateGate *gate = nullptr;
    ui::OrvoButton *gateDisconnect = nullptr;

    int _tabIndex = 0;
    OrvoRailDest _railDest = OrvoRailDest::vpn;
    bool _bannerDismissed = false;
    // One page pushed from here at a time.
    bool pushing = false;
    bool signingOut = false;
};

} // namespace orvo::dashboard
