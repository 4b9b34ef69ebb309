/*
 * Lays out the products page as one column capped at kMaxWidth. Stretches centre the column, and
 * it sits inside a scroll area with no horizontal scrolling, over the shared background. The two
 * live rows open pages through the navigator. The threat row takes its subtitle and badge from
 * setState, and the three soon rows only show a notice. _openPage allows one push at a time, stops
 * cleanly if the screen is destroyed while it waits, and calls onRefresh once the push it awaited
 * finishes.
 */
#include "app/dashboard/products_screen.h"

#include "app/dashboard/dashboard_pages.h"
#include "app/dashboard/product_row.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

namespace {

// A rounded panel with a faint fill and hairline border; rows are split by inset lines.
class ProductPanel : public QWidget
{
public:
    explicit ProductPanel(QWidget *parent = nullptr) : QWidget(parent)
    {
        column = new QVBoxLayout(this);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
    }

    // rows keeps insertion order, and paintEvent relies on that order to place the dividers.
    void addRow(QWidget *row)
    {
        column->addWidget(row);
        rows.append(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(255, 255, 255, 8));
        painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
        // The half-pixel inset puts the border stroke on pixel centres inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.setPen(QPen(QColor(255, 255, 255, 16), 1));
        // A divider goes at the top edge of every row except the first, inset 18 pixels from both
        // sides. With three rows, this draws two lines.
        for (int i = 1; i < rows.size(); ++i) {
            const int y = rows[i]->geometry().top();
            painter.drawLine(QPointF(18, y), QPointF(width() - 18, y));
        }
    }

private:
    QVBoxLayout *column;
    QList<QWidget *> rows;
};

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(ui::orvoTheme().font(13, QFont::DemiBold, 0.2));
    label->setStyleSheet(u"color: %1;"_s.arg(ui::orvoTheme().muted.name()));
    return label;
}

void haptic(platform::HapticKind kind)
{
    // The call is skipped when no platform is installed.
    if (platform::Platform::isInstalled()) platform::Platform::instance().haptic(kind);
}

// Badge colours: grey for Off and Soon, green for On and Free, amber for Idle.
const QColor kGrey(0x8A, 0x8F, 0x9C);
const QColor kGreen(0x21, 0xC9, 0x82);
const QColor kAmber(0xFF, 0xB1, 0x55);

} // namespace

ProductsScreen::ProductsScreen(bool embedded, std::optional<bool> threatEnabled, bool threatActive,
                               std::function<void()> refresh, QWidget *parent)
    : QWidget(parent), onRefresh(std::move(refresh))
{
    (void)embedded; // no title bar either way
    setObjectName(u"ProductsScreen"_s);
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(10);
    auto *heading = new QLabel(u"Products"_s, column);
    heading->setFont(theme.display());
    layout->addWidget(heading);
    auto *lead = new QLabel(u"Everything Orvo includes, in one place."_s, column);
    lead->setFont(theme.body());
    lead->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
    layout->addWidget(lead);
    layout->addSpacing(14);

    layout->addWidget(sectionLabel(u"Your security suite"_s, column));
    auto *suite = new ProductPanel(column);
    // The threat row starts with an empty subtitle and badge. setState, at the end of the
    // constructor, fills them in.
    threat = new _ProductRow({QColor(0x4B, 0x7B, 0xFF), QColor(0x25, 0x63, 0xEB), QColor(0x1D, 0x4E, 0xD8)},
                             ui::icons::shield, u"Threat Protection"_s, QString(), QString(), kGrey, false, suite);
    // The returned task is discarded. The opening flag in _openPage is what stops a second tap
    // from pushing another page.
    connect(threat, &QAbstractButton::clicked, this, [this] { _openThreat(); });
    suite->addRow(threat);
    darkWeb = new _ProductRow({QColor(0xB1, 0x4C, 0xFF), QColor(0x6E, 0x2B, 0xD9), QColor(0x2E, 0x10, 0x71)},
                              ui::icons::fingerprint, u"Dark Web Monitor"_s,
                              u"Check a password against billions of leaks."_s, u"Free"_s, kGreen, false, suite);
    connect(darkWeb, &QAbstractButton::clicked, this, [this] { _openDarkWeb(); });
    suite->addRow(darkWeb);
    layout->addWidget(suite);
    layout->addSpacing(14);

    layout->addWidget(sectionLabel(u"Coming soon"_s, column));
    auto *later = new ProductPanel(column);
    struct Soon
    {
        QList<QColor> gradient;
        QChar icon;
        QString title;
        QString subtitle;
    };
    // Each entry becomes a muted row with a grey "Soon" badge that only shows the coming-soon
    // notice.
    const QList<Soon> soon{
        {{QColor(0x26, 0xD0, 0x7C), QColor(0x12, 0x8A, 0x4D), QColor(0x0B, 0x52, 0x32)}, ui::icons::locationOn,
         u"Dedicated IP"_s, u"A static IP address that's yours alone."_s},
        {{QColor(0xFF, 0xB7, 0x5E), QColor(0xEB, 0x6B, 0x1F), QColor(0x8A, 0x33, 0x08)}, ui::icons::bolt,
         u"Auto-connect"_s, u"Connect automatically on untrusted Wi-Fi."_s},
        {{QColor(0xFF, 0x5A, 0x5F), QColor(0xC9, 0x2B, 0x30), QColor(0x6E, 0x12, 0x16)}, ui::icons::removeCircleOutline,
         u"Kill switch"_s, u"Block traffic if the tunnel ever drops."_s},
    };
    for (const Soon &entry : soon) {
        auto *row = new _ProductRow(entry.gradient, entry.icon, entry.title, entry.subtitle, u"Soon"_s, kGrey, true, later);
        connect(row, &QAbstractButton::clicked, this, &ProductsScreen::_comingSoonTap);
        later->addRow(row);
        soonRows.append(row);
    }
    layout->addWidget(later);
    layout->addSpacing(10);
    auto *note = new QLabel(
        u"New features ship to your subscription automatically \u2014 no extra charge. We'll email you when each one lands."_s,
        column);
    note->setWordWrap(true);
    note->setFont(theme.font(12.5));
    note->setStyleSheet(u"color: %1;"_s.arg(theme.faint.lighter(125).name()));
    layout->addWidget(note);
    layout->addStretch(1);

    auto *centre = new QWidget;
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addStretch(1);
    // A stretch factor of 100 against 1 on each side gives the column almost all the free width up
    // to kMaxWidth. Past that width, the side stretches centre it.
    centreRow->addWidget(column, 100);
    centreRow->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Horizontal scrolling is off. The resizable scroll area keeps the content as wide as the
    // viewport.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ui::OrvoBackground(scroll));
    // This must come last, because setState writes to the threat row created above.
    setState(threatEnabled, threatActive);
}

void ProductsScreen::setState(std::optional<bool> threatEnabled, bool threatActive)
{
    // `threatEnabled == false` matches only an engaged optional holding false. nullopt falls
    // through to the other branches, so nullopt with threatActive true shows On, and nullopt with
    // threatActive false shows Idle.
    if (threatEnabled == false) threat->setState(u"Off \u2014 tap to turn back on"_s, u"Off"_s, kGrey);
    else if (threatActive) threat->setState(u"Protecting you"_s, u"On"_s, kGreen);
    else threat->setState(u"Connect VPN to start"_s, u"Idle"_s, kAmber);
}

QCoro::Task<> ProductsScreen::_openThreat()
{
    haptic(platform::HapticKind::lightImpact);
    co_await _openPage(pages::threatProtection(false));
}

QCoro::Task<> ProductsScreen::_openDarkWeb()
{
    haptic(platform::HapticKind::lightImpact);
    co_await _openPage(pages::security(false, {}));
}

QCoro::Task<> ProductsScreen::_openPage(QWidget *page)
{
    ui::OrvoNavigator *navigator = ui::OrvoNavigator::of(this);
    // On a tap while a push is already running, or when no navigator is found, the page handed in
    // is deleted instead of shown.
    if (opening || !navigator) {
        delete page;
        co_return;
    }
    opening = true;
    // The QPointer turns null if the screen is destroyed during the await, so the code after the
    // await never touches freed members.
    QPointer guard(this);
    co_await navigator->push(page);
    if (!guard) co_return;
    opening = false;
    // This runs only when the screen outlived the push. An empty callback is skipped.
    if (onRefresh) onRefresh();
}

void ProductsScreen::_comingSoonTap()
{
    haptic(platform::HapticKind::selectionClick);
    ui::OrvoNotice::show(this, kComingSoonMessage, ui::OrvoNotice::Kind::info);
}

} // namespace orvo::dashboard
