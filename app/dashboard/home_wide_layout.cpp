/*
 * Builds the wide home layout: a side rail beside tab pages. The first page is the VPN pane; the
 * others are the threat protection, security, device scan and products pages. The rail and the
 * pane's buttons call back into HomeScreen, which records the choice and calls showDest. The
 * controller's changed and elapsedChanged signals drive refresh and refreshClock. All widgets are
 * created once in the constructor through the build helpers, which also fill the member pointers
 * refresh relies on. refresh creates nothing but the update banner; it restyles the existing
 * widgets from a fresh HomeStatus.
 */
#include "app/dashboard/home_wide_layout.h"

#include "app/dashboard/connect_button.h"
#include "app/dashboard/dashboard_pages.h"
#include "app/dashboard/elided_label.h"
#include "app/dashboard/home_screen.h"
#include "app/dashboard/home_status.h"
#include "app/dashboard/icon_tile.h"
#include "app/dashboard/orvo_badge.h"
#include "app/dashboard/orvo_side_rail.h"
#include "app/dashboard/orvo_world_map.h"
#include "app/dashboard/pressable_row.h"
#include "app/dashboard/products_screen.h"
#include "app/dashboard/round_button.h"
#include "app/dashboard/search_bar.h"
#include "app/dashboard/server_row.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_tab_pages.h"
#include "app/ui/orvo_theme.h"
#include "app/update/orvo_update_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

namespace {

// Green marks on and available badges, grey marks off and coming-soon ones.
const QColor kGrey(0x8A, 0x8F, 0x9C);
const QColor kGreen(0x21, 0xC9, 0x82);

// Plain text keeps markup-like characters literal. The colour goes into the style sheet with its
// alpha (HexArgb), and the background is transparent so the glass behind shows through.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    return label;
}

// Body copy for the cards: a little lighter than the theme's muted colour, and wrapped to the card
// width.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, ui::orvoTheme().font(13.5), ui::orvoTheme().muted.lighter(112), parent);
    label->setWordWrap(true);
    return label;
}

// Same platform check as elsewhere: no installed platform means no haptic.
void selectionTick()
{
    if (platform::Platform::isInstalled()) platform::Platform::instance().haptic(platform::HapticKind::selectionClick);
}

// The pill's small glowing dot.
class GlowDot : public QWidget
{
public:
    explicit GlowDot(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }
    // Repaints only when the colour really changes, so refresh can call this on every controller
    // change.
    void setColor(const QColor &value)
    {
        if (value == color) return;
        color = value;
        update();
    }

protected:
    // The halo has radius 9 on the 18x18 box. Everything up to 30% of the radius (2.7 px) takes
    // the first stop, 45% alpha. It then fades to fully transparent at 9 px, and a solid dot of
    // radius 3.5 is drawn on top at the centre.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient halo(QRectF(rect()).center(), 9);
        QColor soft = color;
        soft.setAlphaF(0.45f);
        halo.setColorAt(0.3, soft);
        soft.setAlphaF(0);
        halo.setColorAt(1, soft);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(rect());
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()).center(), 3.5, 3.5);
    }

private:
    QColor color;
};

} // namespace

// Order matters. The build helpers fill pill, pillDot, map, lockTile, title, subtitle, details,
// the connect button, rows and the threat widgets, and products is set, all before showDest and
// the first refresh read them. The order of addTab calls must match railDests(), because showDest
// turns a destination into its index in that list.
HomeWideLayout::HomeWideLayout(HomeScreen &screen, QWidget *parent) : QWidget(parent), home(screen)
{
    setObjectName(u"HomeWideLayout"_s);
    ConnectionController &controller = home.controller();
    auto *content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The rail starts at HomeScreen's stored destination. A pick goes through _selectDest, which
    // calls back into showDest only when the destination changes.
    _rail = new OrvoSideRail(home.railDest(), [this](OrvoRailDest dest) { home._selectDest(dest); },
                             [this] { home._openSettings(); }, content);
    row->addWidget(_rail);
    pages = new ui::OrvoTabPages(content);
    pages->addTab(buildMainPane());
    pages->addTab(pages::threatProtection(true));
    pages->addTab(pages::security(true, [this] { home.controller()._loadDwm(); }));
    pages->addTab(pages::deviceScan(true));
    // Cast because refresh calls ProductsScreen::setState on it. The page starts with the
    // controller's current threat flag and reloads it through the callback.
    products = static_cast<ProductsScreen *>(pages::products(controller.threatEnabled(), false,
                                                             [this] { home.controller()._loadThreatEnabled(); }));
    pages->addTab(products);
    row->addWidget(pages, 1);
    column->addLayout(row, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // content is wrapped in an OrvoBackground. column stays as content's top-level layout, which
    // is where refresh inserts the banner.
    outer->addWidget(new ui::OrvoBackground(content));
    showDest(home.railDest());

    // changed restyles everything; elapsedChanged only updates the two texts that carry the clock
    // and the handshake age.
    connect(&controller, &ConnectionController::changed, this, &HomeWideLayout::refresh);
    connect(&controller, &ConnectionController::elapsedChanged, this, &HomeWideLayout::refreshClock);
    // The first refresh fills the empty labels and styles immediately instead of waiting for the
    // next change.
    refresh();
}

// A destination at position 2 of railDests() shows the third page added in the constructor. The
// rail's highlight is set as well, so it stays in step when the change starts elsewhere, e.g. from
// the threat card's header.
void HomeWideLayout::showDest(OrvoRailDest dest)
{
    pages->showTab(int(railDests().indexOf(dest)));
    _rail->setCurrent(dest);
}

// A top bar sits above two columns. The fixed-width server column holds the hero above the server
// panel, and the panel takes the spare height. The scrolling feature column takes the remaining
// width.
QWidget *HomeWideLayout::buildMainPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(u"vpnPane"_s);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 18, 24, 22);
    layout->setSpacing(18);
    layout->addWidget(buildTopBar());
    auto *columns = new QHBoxLayout;
    columns->setSpacing(20);
    auto *server = new QWidget(pane);
    server->setFixedWidth(kServerColumnWidth);
    auto *serverLayout = new QVBoxLayout(server);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    serverLayout->setSpacing(16);
    serverLayout->addWidget(buildHero());
    serverLayout->addWidget(buildServerPanel(), 1);
    columns->addWidget(server);

    auto *features = new QWidget;
    auto *featureLayout = new QVBoxLayout(features);
    featureLayout->setContentsMargins(0, 0, 6, 0);
    featureLayout->setSpacing(16);
    featureLayout->addWidget(buildThreatCard());
    featureLayout->addWidget(buildDarkWebCard());
    featureLayout->addStretch(1);
    // Horizontal scrolling is off so the feature cards follow the column width and wrap their
    // text.
    auto *scroll = new QScrollArea(pane);
    scroll->setObjectName(u"featureColumn"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(features);
    columns->addWidget(scroll, 1);
    layout->addLayout(columns, 1);
    return pane;
}

QWidget *HomeWideLayout::buildTopBar()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *pillInner = new QWidget;
    auto *pillRow = new QHBoxLayout(pillInner);
    pillRow->setContentsMargins(0, 0, 4, 0);
    pillRow->setSpacing(6);
    // refresh casts this back to GlowDot to set its colour.
    pillDot = new GlowDot(pillInner);
    pillRow->addWidget(pillDot);
    pill = plainLabel(QString(), theme.font(13.5, QFont::DemiBold), theme.text, pillInner);
    pill->setObjectName(u"statusPill"_s);
    pillRow->addWidget(pill);
    auto *glass = new ui::OrvoGlass(pillInner, 10, 19);
    glass->setFixedHeight(40);
    row->addWidget(glass);
    row->addStretch(1);
    auto *bell = new RoundButton(ui::icons::notificationsNone, u"Notifications"_s, bar);
    bell->setObjectName(u"bellButton"_s);
    // The bell only gives the haptic tick; nothing else is connected to it.
    connect(bell, &QAbstractButton::clicked, this, [] { selectionTick(); });
    row->addWidget(bell);
    person = new RoundButton(ui::icons::person, u"Profile"_s, bar);
    person->setObjectName(u"profileButton"_s);
    connect(person, &QAbstractButton::clicked, this, [this] {
        selectionTick();
        home._openProfile();
    });
    row->addWidget(person);
    return bar;
}

// The map is a child of inner but is not in its layout. It is created first, so the laid-out
// children draw over it. refresh raises its intensity from 0.10 to 0.16 while connected.
QWidget *HomeWideLayout::buildHero()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    inner->setObjectName(u"desktopHero"_s);
    map = new OrvoWorldMap(0.10, u"GB"_s, inner);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(20, 22, 20, 20);
    layout->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // Starts with the open lock and no colours; refresh sets the icon and colours for the blocked,
    // connected and idle cases.
    lockTile = new IconTile(ui::icons::lockOpen, {}, 52, inner);
    lockTile->setGlow(true);
    top->addWidget(lockTile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    title = plainLabel(QString(), theme.font(22, QFont::Bold, -0.4), theme.text, inner);
    title->setObjectName(u"heroTitle"_s);
    texts->addWidget(title);
    subtitle = new ElidedLabel(inner);
    subtitle->setFont(theme.font(13.5));
    subtitle->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.muted.lighter(115).name()));
    subtitle->setObjectName(u"heroSubtitle"_s);
    texts->addWidget(subtitle);
    details = new ElidedLabel(inner);
    details->setFont(theme.font(12));
    details->setStyleSheet(u"color: %1; background: transparent;"_s.arg(theme.muted.name()));
    details->setObjectName(u"heroDetails"_s);
    // Hidden until refreshClock finds details text to show.
    details->hide();
    texts->addWidget(details);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    layout->addSpacing(34);
    _primaryConnectButton = new ConnectButton(44, true, inner);
    _primaryConnectButton->setObjectName(u"primaryConnectButton"_s);
    // The button only toggles the tunnel; refresh sets its look from the status.
    connect(_primaryConnectButton, &QAbstractButton::clicked, this, [this] { home.controller()._toggle(); });
    layout->addWidget(_primaryConnectButton);
    return new ui::OrvoGlass(inner, 0, 22);
}

// Available countries get rows that select the country when clicked. Coming-soon rows get no click
// handler and start unselected. Every row goes into rows so refresh can move the selection mark.
QWidget *HomeWideLayout::buildServerPanel()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *search = new SearchBar(u"Countries, cities, or servers"_s, false, inner);
    search->setObjectName(u"serverSearch"_s);
    layout->addWidget(search);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 4, 8, 4);
    listLayout->setSpacing(2);
    auto section = [&](const QString &text) {
        QLabel *label = plainLabel(text, theme.font(12.5, QFont::DemiBold, 0.2), theme.muted, list);
        label->setContentsMargins(6, 8, 0, 4);
        listLayout->addWidget(label);
    };
    // The selection is read once here to mark the first row; refresh keeps it in step afterwards.
    const QString selected = home.controller().selectedCountry().code;
    section(u"Available now"_s);
    for (const vpn::Country &entry : vpn::availableCountries()) {
        auto *row = new ServerRow(entry, ServerRow::Kind::available, entry.code == selected, list);
        // entry is captured by value, so each row keeps its own country after the loop moves on.
        connect(row, &QAbstractButton::clicked, this, [this, entry] {
            selectionTick();
            home.controller().selectCountry(entry);
        });
        listLayout->addWidget(row);
        rows.append(row);
    }
    section(u"Coming soon"_s);
    for (const vpn::Country &entry : vpn::comingSoonCountries()) {
        auto *row = new ServerRow(entry, ServerRow::Kind::comingSoon, false, list);
        listLayout->addWidget(row);
        rows.append(row);
    }
    listLayout->addStretch(1);
    auto *scroll = new QScrollArea(inner);
    scroll->setObjectName(u"serverList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return new ui::OrvoGlass(inner, 12, 22);
}

QWidget *HomeWideLayout::buildThreatCard()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *header = new PressableRow(inner);
    header->setObjectName(u"threatHeader"_s);
    header->setAccessibleName(u"Threat Protection"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 6, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(new IconTile(ui::icons::shield, {QColor(0x4B, 0x7B, 0xFF), QColor(0x25, 0x63, 0xEB),
                                                          QColor(0x1D, 0x4E, 0xD8)}, 36, header));
    headerRow->addWidget(plainLabel(u"Threat Protection"_s, theme.font(17, QFont::Bold, -0.2), theme.text, header));
    _threatBadge = new OrvoBadge(u"On"_s, kGreen, header);
    headerRow->addWidget(_threatBadge, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(new ui::OrvoIcon(ui::icons::arrowForward, 20, theme.muted, header));
    header->seal();
    // The whole header row opens the threat destination on the rail.
    connect(header, &QAbstractButton::clicked, this, [this] { home._selectDest(OrvoRailDest::threat); });
    layout->addWidget(header);
    layout->addWidget(wrapped(u"Blocks ads, trackers, malware and scam websites the moment you connect. Across every "
                              u"browser and every app."_s, inner));

    auto *panel = new QWidget;
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(4, 0, 4, 0);
    panelRow->setSpacing(12);
    panelRow->addWidget(new ui::OrvoIcon(ui::icons::shield, 20, theme.good, panel));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(u"Threat blocking"_s, theme.font(14.5, QFont::DemiBold), theme.text, panel));
    texts->addWidget(plainLabel(u"On for every site you visit"_s, theme.font(12.5), theme.muted, panel));
    panelRow->addLayout(texts, 1);
    _threatSwitch = new ui::OrvoSwitch(panel);
    _threatSwitch->setObjectName(u"threatSwitch"_s);
    _threatSwitch->setAccessibleName(u"Threat blocking"_s);
    // Starts at the controller's threatOn value.
    _threatSwitch->setCheckedImmediately(home.controller().threatOn());
    // A click saves the switch's new checked state through _setThreatEnabled.
    connect(_threatSwitch, &QAbstractButton::clicked, this,
            [this](bool checked) { home.controller()._setThreatEnabled(checked); });
    panelRow->addWidget(_threatSwitch);
    auto *panelGlass = new ui::OrvoGlass(panel, 12, 14);
    layout->addWidget(panelGlass);
    return new ui::OrvoGlass(inner, 18, 22);
}

QWidget *HomeWideLayout::buildDarkWebCard()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconTile(ui::icons::fingerprint, {QColor(0xB1, 0x4C, 0xFF), QColor(0x6E, 0x2B, 0xD9),
                                                            QColor(0x2E, 0x10, 0x71)}, 36, inner));
    header->addWidget(plainLabel(u"Dark Web Monitor"_s, theme.font(17, QFont::Bold, -0.2), theme.text, inner));
    header->addWidget(new OrvoBadge(u"Free"_s, kGreen, inner), 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(wrapped(u"Type any password to find out if it's been leaked in a real-world data breach. Only its "
                              u"SHA-1 hash is sent for the check, never the password itself."_s, inner));
    // Each feature is a row with a name, a wrapped line and a badge in its own glass, added
    // straight to the card's layout.
    auto feature = [&](const QString &name, const QString &line, const QString &badge, const QColor &color) {
        auto *row = new QWidget(inner);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 2, 4, 2);
        rowLayout->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(plainLabel(name, theme.font(14.5, QFont::DemiBold), theme.text, row));
        QLabel *detail = plainLabel(line, theme.font(12.5), theme.muted, row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(new OrvoBadge(badge, color, row), 0, Qt::AlignVCenter);
        layout->addWidget(new ui::OrvoGlass(row, 12, 14));
    };
    feature(u"Password leak check"_s, u"Check any password against billions of leaks."_s, u"Available"_s, kGreen);
    feature(u"Email leak alerts"_s, u"We watch your inbox addresses 24/7 for new leaks."_s, u"Soon"_s, kGrey);
    auto *open = new ui::OrvoButton(u"Open Dark Web Monitor"_s, ui::OrvoButton::Style::outlined, inner);
    open->setObjectName(u"openDarkWeb"_s);
    open->setIconGlyph(ui::icons::arrowForward);
    // Like the threat header, this button selects a rail destination rather than pushing a page.
    connect(open, &QAbstractButton::clicked, this, [this] { home._selectDest(OrvoRailDest::darkWeb); });
    layout->addWidget(open);
    return new ui::OrvoGlass(inner, 18, 22);
}

void HomeWideLayout::refresh()
{
    const ConnectionController &controller = home.controller();
    const HomeStatus now = HomeStatus::of(controller);

    const update::UpdateStatus &update = controller.updateStatus();
    // A banner appears only for an available update the user hasn't dismissed. A mandatory update
    // shows HomeScreen's gate instead of this layout.
    const bool wantBanner = update.kind == update::UpdateKind::available && !home.bannerDismissed();
    if (wantBanner && !_banner) {
        _banner = new update::OrvoUpdateBanner(update, [this] { home._dismissBanner(); }, this);
        // Index 0 of column puts the banner above the row holding the rail and the pages.
        column->insertWidget(0, _banner);
    } else if (!wantBanner && _banner) {
        // Hidden first so it disappears now. deleteLater frees it once control returns to the
        // event loop, and clearing the pointer lets a later refresh build a new one.
        _banner->hide();
        _banner->deleteLater();
        _banner = nullptr;
    }

    static_cast<GlowDot *>(pillDot)->setColor(now.color);
    pill->setText(now.pill);
    map->setIntensity(now.connected ? 0.16 : 0.10);
    // Blocked is checked before connected because a blocked status also has connected set; the
    // other order would show the green lock.
    if (now.blocked)
        lockTile->set(ui::icons::lock, {QColor(0xFF, 0x8A, 0x8E), QColor(0xFF, 0x5A, 0x5F), QColor(0x9A, 0x1F, 0x25)});
    else if (now.connected)
        lockTile->set(ui::icons::lock, {QColor(0x34, 0xE0, 0x9A), QColor(0x21, 0xC9, 0x82), QColor(0x12, 0x8A, 0x4D)});
    else
        lockTile->set(ui::icons::lockOpen, {QColor(0xFF, 0xB7, 0x5E), QColor(0xEB, 0x6B, 0x1F), QColor(0x8A, 0x33, 0x08)});
    title->setText(now.heroTitle);
    // Subtitle and details also depend on the clock, so they are refreshed with the rest.
    refreshClock();
    // Busy is checked first, so any busy state shows the busy look whatever connected says.
    _primaryConnectButton->setLook(now.busy        ? ConnectButton::Look::busy
                                   : now.connected ? ConnectButton::Look::connected
                                                   : ConnectButton::Look::idle);
    const QString selected = controller.selectedCountry().code;
    // Marks only the row whose code matches the selected country and clears all the others.
    for (ServerRow *row : std::as_const(rows)) row->setSelected(row->country().code == selected);

    const bool on = controller.threatOn();
    _threatBadge->set(on ? u"On"_s : u"Off"_s, on ? kGreen : kGrey);
    // The switch is synced only when it differs and is not held down, so a refresh during a press
    // does not move it under the finger.
    if (_threatSwitch->isChecked() != on && !_threatSwitch->isDown()) _threatSwitch->setCheckedImmediately(on);
    // A second flip waits until the first is saved.
    _threatSwitch->setEnabled(!controller.savingThreat());
    // The second value is true only while connected with threatOn set.
    products->setState(controller.threatEnabled(), controller._isConnected() && on);
}

// Runs on each elapsedChanged tick and from refresh. It builds a whole HomeStatus but uses only
// the subtitle, which carries the elapsed clock, and the details, which carry the handshake age.
void HomeWideLayout::refreshClock()
{
    const HomeStatus now = HomeStatus::of(home.controller());
    subtitle->setFullText(now.heroSubtitle);
    details->setFullText(now.details);
    details->setVisible(!now.details.isEmpty());
}

} // namespace orvo::dashboard
