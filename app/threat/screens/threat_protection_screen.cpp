/*
 * Builds the Threat Protection hub: a breathing shield, a status pill, an on/off button, a panel
 * of what is blocked, and cards that open the scanner and device-scan screens. Two pieces of state
 * drive the view. _enabled is the protection flag read from and written to the backend Brain, and
 * _stage is the tunnel stage from VpnService. Every change to either ends in _refresh, which
 * redraws the shield, pill and button from status(). The stage is read once on first show and then
 * follows the stages signal. The flag is reloaded on every show, and _toggle writes it at once and
 * rolls it back on failure.
 */
#include "app/threat/screens/threat_protection_screen.h"

#include "app/backend/brain.h"
#include "app/threat/screens/device_scan_screen.h"
#include "app/threat/screens/scanner_screen.h"
#include "app/threat/screens/threat_glyphs.h"
#include "app/threat/screens/threat_page.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_pressable.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"
#include "app/vpn/vpn_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace orvo::threat {

using namespace Qt::StringLiterals;
using orvo::ui::orvoTheme;
using orvo::vpn::TunnelStage;

namespace {

const QString kText = u"Blocks dangerous and scam websites, hidden trackers, and the intrusive ads they push \u2014 "
                      u"across every app, the moment you connect."_s;

// Each hub label is plain text, wraps, and lets mouse events pass to the widget beneath it.
// HexArgb keeps the colour's alpha in the style sheet.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Works on a copy, so the caller's colour is unchanged; withAlpha(color, 0.35) gives an alpha of
// about 89 out of 255.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QWidget *hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,0.06);"_s);
    return line;
}

// A card of the security tools: icon, title, a one-line subtitle cut with an ellipsis, a chevron.
class ToolCard : public orvo::ui::OrvoPressable
{
public:
    ToolCard(QChar glyph, const QString &title, const QString &subtitle, QWidget *parent)
        : OrvoPressable(parent), glyph(glyph), title(title), subtitle(subtitle)
    {
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setFocusPolicy(Qt::TabFocus);
        // Height is fixed at 76 and width expands, so the card fills the column's width.
        setFixedHeight(76);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &theme = orvoTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(orvo::ui::orvoHairline().color, orvo::ui::orvoHairline().width));
        painter.setBrush(isHovered() ? theme.card.lighter(130) : theme.card);
        painter.drawRoundedRect(box, 16, 16);
        // The 44-pixel icon square is centred vertically: on a 76-pixel card its top is at (76 -
        // 44) / 2 = 16.
        const QRectF square(16, (height() - 44) / 2.0, 44, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x25, 0x63, 0xEB, 0x2E));
        painter.drawRoundedRect(square, 12, 12);
        painter.setFont(theme.iconFont(24));
        painter.setPen(QColor(0x6E, 0x9B, 0xFF));
        painter.drawText(square, Qt::AlignCenter, QString(glyph));
        // Text starts at 76 (16 margin, a 44 square, a 16 gap) and stops 44 short of the right
        // edge to leave the chevron clear; a 560-wide card gives 440 pixels. Title and subtitle
        // are each elided to that width, so each stays on one line.
        const int textLeft = 76;
        const int textWidth = width() - textLeft - 44;
        painter.setFont(theme.font(15, QFont::Bold));
        painter.setPen(theme.text);
        painter.drawText(QRect(textLeft, 16, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font()).elidedText(title, Qt::ElideRight, textWidth));
        painter.setFont(theme.font(13));
        painter.setPen(theme.muted);
        painter.drawText(QRect(textLeft, 40, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font()).elidedText(subtitle, Qt::ElideRight, textWidth));
        painter.setFont(theme.iconFont(22));
        painter.setPen(theme.faint);
        // The chevron's 28-pixel box starts 40 from the right edge, inside the 44 pixels the text
        // leaves free.
        painter.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter, QString(glyphs::chevronRight));
        paintFocusRing(painter, box, 16);
    }

private:
    QChar glyph;
    QString title;
    QString subtitle;
};

} // namespace

// The shield in the middle of the hub, with its slowly breathing glow in the status colour.
class HeroShield : public QWidget
{
public:
    explicit HeroShield(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"heroShield"_s);
        setFixedSize(160, 160);
    }
    // Each setter only stores its value and schedules a repaint. _glowCtrl drives the glow between
    // 0 and 1.
    void setColor(const QColor &value)
    {
        color = value;
        update();
    }
    void setGlow(qreal value)
    {
        glow = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The halo's centre alpha moves between (0.85 + 0) * 0.35 ≈ 0.30 at glow 0 and 0.35 at
        // glow 1, and fades to clear at the widget's edge, which keeps the pulse faint.
        QRadialGradient halo(centre, width() / 2.0);
        halo.setColorAt(0, withAlpha(color, (0.85 + 0.15 * glow) * 0.35));
        halo.setColorAt(1, withAlpha(color, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(rect());
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(color, 0.55), 1.5));
        // A thin ring at radius 52 takes the status colour. The disc and white glyph inside it are
        // fixed, so only the halo and the ring change with status.
        painter.drawEllipse(centre, 52, 52);
        QLinearGradient disc(centre - QPointF(42, 42), centre + QPointF(42, 42));
        disc.setColorAt(0, QColor(0x4B, 0x7B, 0xFF));
        disc.setColorAt(1, QColor(0x25, 0x63, 0xEB));
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(centre, 42, 42);
        painter.setFont(orvoTheme().iconFont(42));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre - QPointF(42, 42), QSizeF(84, 84)), Qt::AlignCenter, QString(glyphs::shield));
    }

private:
    // Starts as the same grey that _status returns for Off.
    QColor color{0x6E, 0x72, 0x7C};
    qreal glow = 0;
};

// The status pill: icon and text in the status colour on a faint tint of it.
class StatusPill : public QWidget
{
public:
    explicit StatusPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"statusPill"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 7, 16, 7);
        row->setSpacing(7);
        icon = new QLabel(this);
        icon->setFont(orvoTheme().iconFont(16));
        row->addWidget(icon);
        label = textLabel({}, orvoTheme().font(13.5, QFont::DemiBold), Qt::white, this);
        label->setObjectName(u"statusText"_s);
        label->setWordWrap(false);
        row->addWidget(label);
    }
    // Keeps a copy because paintEvent draws the pill's border and fill from its colour. Icon and
    // text share one style sheet in that colour.
    void setStatus(const ThreatProtectionScreen::Status &value)
    {
        status = value;
        icon->setText(QString(value.glyph));
        const QString style = u"color: %1; background: transparent;"_s.arg(value.color.name());
        icon->setStyleSheet(style);
        label->setText(value.text);
        label->setStyleSheet(style);
        update();
    }
    QLabel *label;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(status.color, 0.35), 1));
        painter.setBrush(withAlpha(status.color, 0.12));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    QLabel *icon;
    ThreatProtectionScreen::Status status;
};

// The pill that turns protection on or off: prominent while off, subdued while on, a spinner while saving.
class CtaButton : public orvo::ui::OrvoPressable
{
public:
    explicit CtaButton(QWidget *parent) : OrvoPressable(parent)
    {
        setObjectName(u"primaryCta"_s);
        // The pill is 220 by 50; the margin around it is room for the glow.
        setFixedSize(220 + 2 * kGlow, 50 + 2 * kGlow);
        setFocusPolicy(Qt::TabFocus);
        spinner = new orvo::ui::OrvoSpinner(20, this);
        spinner->setColor(Qt::white);
        // Centred on the whole widget: (236 - 20) / 2 = 108 across and (66 - 20) / 2 = 23 down.
        // Because the glow margin is equal on every side, this is also the pill's centre.
        spinner->move((width() - 20) / 2, (height() - 20) / 2);
        spinner->hide();
    }
    static constexpr int kGlow = 8;
    // prominent chooses the filled blue pill over the subdued outline; saving shows the spinner,
    // and paintEvent then leaves out the text.
    void setState(bool prominent, bool saving)
    {
        this->prominent = prominent;
        this->saving = saving;
        spinner->setVisible(saving);
        update();
    }
    bool isSaving() const { return saving; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &theme = orvoTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kGlow, kGlow, -kGlow, -kGlow);
        const qreal radius = box.height() / 2;
        if (prominent) {
            painter.setPen(Qt::NoPen);
            // Eight layers at alpha 9 each grow one pixel per step. Next to the pill all eight
            // overlap, while the outer edge gets only one, so the glow fades outward. The top edge
            // grows two pixels less than the other edges, which sets the glow slightly below the
            // pill.
            for (int i = kGlow; i > 0; --i) {
                painter.setBrush(QColor(0x25, 0x63, 0xEB, 9));
                painter.drawRoundedRect(box.adjusted(-i, -i + 2, i, i), radius + i, radius + i);
            }
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            // Hover lightens both gradient stops by 10%.
            fill.setColorAt(0, QColor(0x4B, 0x7B, 0xFF).lighter(isHovered() ? 110 : 100));
            fill.setColorAt(1, QColor(0x25, 0x63, 0xEB).lighter(isHovered() ? 110 : 100));
            painter.setBrush(fill);
            painter.drawRoundedRect(box, radius, radius);
        } else {
            painter.setPen(QPen(orvo::ui::orvoHairline().color, orvo::ui::orvoHairline().width));
            painter.setBrush(QColor(255, 255, 255, isHovered() ? 22 : 12));
            painter.drawRoundedRect(box, radius, radius);
        }
        paintFocusRing(painter, box, radius);
        // While saving, only the pill and the focus ring are drawn, which leaves the centre to the
        // spinner.
        if (saving) return;
        painter.setFont(theme.button());
        painter.setPen(theme.text);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool prominent = false;
    bool saving = false;
    orvo::ui::OrvoSpinner *spinner;
};

// The page has no title, so ThreatPage adds no title bar and this screen draws its own top. Column
// spacing is set to zero, so every gap below comes from an explicit addSpacing.
ThreatProtectionScreen::ThreatProtectionScreen(bool embedded, QWidget *parent)
    : QWidget(parent)
    , _page(new ThreatPage({}, false, QColor(0x6E, 0x2B, 0xD9), kMaxContentWidth, this))
    , _glowCtrl(new QVariantAnimation(this))
{
    const auto &theme = orvoTheme();
    setObjectName(u"ThreatProtectionScreen"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_page);
    QVBoxLayout *column = _page->column();
    column->setSpacing(0);

    // When embedded, the hub gets only a top gap. When standalone, it gets its own row above the
    // shield holding a back control that pops this screen.
    if (embedded) {
        column->addSpacing(12);
    } else {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(0, 4, 0, 0);
        _back = ThreatPage::makeBackButton(this, _page);
        bar->addWidget(_back);
        bar->addStretch(1);
        column->addLayout(bar);
    }

    _shield = new HeroShield(_page);
    column->addWidget(_shield, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    _pill = new StatusPill(_page);
    column->addWidget(_pill, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = textLabel(u"Threat Protection"_s, theme.font(28, QFont::Bold, -0.6), theme.text, _page);
    title->setObjectName(u"hubTitle"_s);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = textLabel(kText, theme.font(14.5), theme.muted, _page);
    text->setObjectName(u"hubText"_s);
    text->setAlignment(Qt::AlignHCenter);
    text->setContentsMargins(12, 0, 12, 0);
    column->addWidget(text);
    column->addSpacing(20);
    _cta = new CtaButton(_page);
    connect(_cta, &QAbstractButton::clicked, this, [this] { _toggle(); });
    column->addWidget(_cta, 0, Qt::AlignHCenter);

    // Each section puts 28 pixels above its upper-cased caption and 10 below it.
    const auto section = [&](const QString &caption) {
        column->addSpacing(28);
        auto *label = textLabel(caption.toUpper(), theme.font(11.5, QFont::Bold, 1.1), theme.muted, _page);
        label->setObjectName(u"sectionLabel"_s);
        label->setContentsMargins(4, 0, 0, 0);
        column->addWidget(label);
        column->addSpacing(10);
    };
    section(u"What we block"_s);
    column->addWidget(_whatWeBlockPanel());
    section(u"Security tools"_s);
    _scannerCard = _toolCard(glyphs::globeSearch, u"Check a link, file or message"_s,
                             u"Scan something suspicious before you trust it"_s, u"scannerCard"_s);
    // The card is held as a QWidget, so it is cast to reach the clicked signal. Each click builds
    // a new screen and passes it to _open.
    connect(static_cast<QAbstractButton *>(_scannerCard), &QAbstractButton::clicked, this,
            [this] { _open(new ScannerScreen); });
    column->addWidget(_scannerCard);
    column->addSpacing(10);
    _deviceScanCard = _toolCard(glyphs::radar, u"Scan this device"_s, u"Check your downloads or a folder for malware"_s,
                                u"deviceScanCard"_s);
    connect(static_cast<QAbstractButton *>(_deviceScanCard), &QAbstractButton::clicked, this,
            [this] { _open(new DeviceScanScreen(false)); });
    column->addWidget(_deviceScanCard);
    column->addStretch(1);

    // 0 to 1 and back, 3 s each way, for as long as the screen is shown.
    _glowCtrl->setStartValue(0.0);
    _glowCtrl->setKeyValueAt(0.5, 1.0);
    _glowCtrl->setEndValue(0.0);
    _glowCtrl->setDuration(6000);
    _glowCtrl->setEasingCurve(QEasingCurve::InOutSine);
    // A loop count of -1 repeats with no end, so the glow stops moving only when hideEvent pauses
    // it.
    _glowCtrl->setLoopCount(-1);
    connect(_glowCtrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _shield->setGlow(value.toReal()); });

    // Stage changes arrive through this signal for the whole life of the screen; _loadStage fills
    // in the stage once, on first show.
    connect(&vpn::VpnService::instance(), &vpn::VpnService::stages, this, [this](TunnelStage stage) {
        _stage = stage;
        _refresh();
    });
    // Draws the screen before any answer has arrived, while _enabled is still empty.
    _refresh();
}

QWidget *ThreatProtectionScreen::_whatWeBlockPanel()
{
    const auto &theme = orvoTheme();
    struct Row
    {
        QChar glyph;
        QString title;
        QString text;
    };
    const QList<Row> rows{
        {glyphs::megaphone, u"Ads"_s, u"The annoying banners, pop-ups and video ads on every site you visit."_s},
        {glyphs::eyeCrossed, u"Trackers"_s, u"The invisible code that follows you from site to site to build an ad profile."_s},
        {glyphs::beetle, u"Malware"_s, u"Sites that try to install viruses, ransomware or spyware on your device."_s},
        {glyphs::shieldCrossed, u"Scam websites"_s,
         u"Pages pretending to be your bank, the post office, Apple, the ATO \u2014 designed to steal your details."_s},
    };
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Separators go only between rows, so four rows get three lines.
        if (i > 0) layout->addWidget(hairline(content));
        auto *row = new QWidget(content);
        row->setObjectName(u"blockRow"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 14, 16, 14);
        rowLayout->setSpacing(14);
        auto *icon = new QLabel(QString(rows[i].glyph), row);
        icon->setFixedSize(38, 38);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFont(theme.iconFont(20));
        icon->setStyleSheet(u"color: #A77BFF; background: rgba(110,43,217,0.22); border-radius: 10px;"_s);
        // Top-aligned so the icon stays level with the title when the description wraps.
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(textLabel(rows[i].title, theme.font(15, QFont::Bold), theme.text, row));
        texts->addWidget(textLabel(rows[i].text, theme.font(13.5), theme.muted, row));
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
    auto *panel = new orvo::ui::OrvoGlass(content, 0, 16);
    panel->setObjectName(u"whatWeBlock"_s);
    return panel;
}

QWidget *ThreatProtectionScreen::_toolCard(QChar glyph, const QString &title, const QString &subtitle,
                                           const QString &name)
{
    auto *card = new ToolCard(glyph, title, subtitle, _page);
    card->setObjectName(name);
    return card;
}

// Checked in order. An explicit false wins whatever the stage. Otherwise connected gives
// "Protecting you", and anything else, including a flag not loaded yet, asks the user to connect.
// Comparing the optional to false is true only when it holds false, so an empty flag with a
// connected stage gives "Protecting you".
ThreatProtectionScreen::Status ThreatProtectionScreen::_status(std::optional<bool> enabled, TunnelStage stage)
{
    if (enabled == false) return {u"Off"_s, QColor(0x6E, 0x72, 0x7C), glyphs::block};
    if (stage == TunnelStage::connected) return {u"Protecting you"_s, QColor(0x21, 0xC9, 0x82), glyphs::shield};
    return {u"Connect VPN to start"_s, QColor(0xFF, 0xB1, 0x55), glyphs::bolt};
}

QWidget *ThreatProtectionScreen::primaryCta() const
{
    return _cta;
}

QLabel *ThreatProtectionScreen::statusLabel() const
{
    return _pill->label;
}

// An unknown flag counts as on, so before the first load the button reads "Turn off".
QString ThreatProtectionScreen::ctaLabel() const
{
    return _enabled.value_or(true) ? u"Turn off"_s : u"Turn on"_s;
}

// The button is drawn prominent only when the flag is known to be false.
void ThreatProtectionScreen::_refresh()
{
    const Status current = status();
    _shield->setColor(current.color);
    _pill->setStatus(current);
    _cta->setText(ctaLabel());
    _cta->setAccessibleName(ctaLabel());
    _cta->setState(!_enabled.value_or(true), _saving);
}

// Resumes a paused glow or starts a stopped one, and leaves a running glow alone.
void ThreatProtectionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_glowCtrl->state() == QAbstractAnimation::Paused) _glowCtrl->resume();
    else if (_glowCtrl->state() == QAbstractAnimation::Stopped) _glowCtrl->start();
    // The stage is fetched only on the first show; after that the stages signal keeps it current.
    if (!_subscribed) {
        _subscribed = true;
        _loadStage();
    }
    // The flag may have changed elsewhere while this page was hidden.
    _loadEnabled();
}

void ThreatProtectionScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (_glowCtrl->state() == QAbstractAnimation::Running) _glowCtrl->pause();
}

// A thrown std::exception, or the screen being destroyed during the wait, leaves _stage and the
// view as they were.
QCoro::Task<> ThreatProtectionScreen::_loadStage()
{
    QPointer guard(this);
    std::optional<TunnelStage> stage;
    try {
        stage = co_await vpn::VpnService::instance().currentStage();
    } catch (const std::exception &) {
        stage.reset();
    }
    if (!guard || !stage) co_return;
    _stage = *stage;
    _refresh();
}

QCoro::Task<> ThreatProtectionScreen::_loadEnabled()
{
    // Each load takes a ticket, and only the newest may apply its answer, so an older reply that
    // arrives late is dropped. _toggle also bumps _loads, which discards a load that began before
    // the user changed the flag.
    const quint64 ticket = ++_loads;
    QPointer guard(this);
    std::optional<bool> answer;
    try {
        answer = co_await backend::Brain::instance().getThreatProtectionEnabled();
    } catch (const std::exception &) {
        answer.reset(); // the flag stays as it was
    }
    // The answer is dropped if the screen is gone, if a newer load or toggle has taken over, or if
    // the query failed.
    if (!guard || ticket != _loads || !answer) co_return;
    _enabled = answer;
    _refresh();
}

// The new value and the saving state show at once, then the backend write is awaited. On failure
// the old value comes back, the error is logged and a notice is shown. While _saving is set,
// further clicks do nothing. From an unknown flag, newValue is false, and a failed write then
// leaves _enabled true rather than empty.
QCoro::Task<> ThreatProtectionScreen::_toggle()
{
    if (_saving) co_return;
    const bool newValue = !_enabled.value_or(true);
    // A load still on its way was asked before this change: its answer is stale now.
    ++_loads;
    _enabled = newValue;
    _saving = true;
    _refresh();
    QPointer guard(this);
    std::optional<QString> failure;
    try {
        co_await backend::Brain::instance().setThreatProtection(newValue);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"unknown error"_s;
    }
    // If the screen was destroyed during the write, nothing is touched after it.
    if (!guard) co_return;
    if (failure) {
        _enabled = !newValue;
        backend::Brain::instance().logError(u"threat_protection"_s, u"toggle_failed"_s, *failure);
        orvo::ui::OrvoNotice::show(this, u"Could not save: "_s + *failure, orvo::ui::OrvoNotice::Kind::failure);
    }
    _saving = false;
    _refresh();
}

// Pushes the page onto this screen's navigator. When there is no navigator, the page, which the
// caller built just for this call, is deleted here instead.
QCoro::Task<> ThreatProtectionScreen::_open(QWidget *page)
{
    auto *navigator = orvo::ui::OrvoNavigator::of(this);
    if (!navigator) {
        delete page;
        co_return;
    }
    co_await navigator->push(page);
}

} // namespace orvo::threat
