/*
 * The theme helpers: one font builder behind the text, icon and emoji fonts, a single shared
 * OrvoTheme, colour mixing and WCAG contrast, the two-layer accent glow and its painting, font
 * registration, and the application-wide palette and style sheet. orbGlow describes the glow
 * layers and paintOrbGlow paints them widest first. loadOrvoFonts registers the families that the
 * theme's font fields name. applyOrvoTheme reads the shared theme to set the palette, the default
 * body font and a few scroll-area rules.
 */
#include "app/ui/orvo_theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QRadialGradient>

#include <cmath>

namespace orvo::ui {

QFont OrvoTheme::font(qreal px, QFont::Weight weight, qreal letterSpacing) const
{
    QFont f(fontFamily);
    // The pixel size is rounded and kept at least 1: 12.5 becomes 13, and 0.3 becomes 1.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(weight);
    // Spacing is set only when it is non-zero, so the default fonts keep their own spacing.
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont OrvoTheme::iconFont(qreal px) const
{
    QFont f(iconFamily);
    f.setPixelSize(qMax(1, qRound(px)));
    return f;
}

QFont OrvoTheme::emojiFont(qreal px) const
{
    QFont f(emojiFamily);
    f.setPixelSize(qMax(1, qRound(px)));
    return f;
}

const OrvoTheme &orvoTheme()
{
    // A function-local static is built once on first call; C++ makes that start-up thread-safe.
    // Every caller gets the same instance.
    static const OrvoTheme theme;
    return theme;
}

QColor orvoMix(const QColor &from, const QColor &to, qreal t)
{
    // t is clamped to 0..1, and each channel, alpha included, moves linearly. For example, an
    // alpha of 0.14 mixed toward 1.0 at t=0.5 gives about 0.57.
    const float k = float(qBound(0.0, t, 1.0));
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * k, from.greenF() + (to.greenF() - from.greenF()) * k,
                            from.blueF() + (to.blueF() - from.blueF()) * k,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * k);
}

namespace {

qreal relativeLuminance(const QColor &color)
{
    // This is the sRGB linearisation step of WCAG relative luminance.
    auto channel = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

qreal orvoContrast(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The brighter luminance goes on top, so the order of a and b does not matter. White against
    // black gives 1.05/0.05 = 21, and equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

OrvoHairline orvoHairline()
{
    return {QColor(255, 255, 255, 0x12), 0.6};
}

QList<OrvoShadow> orbGlow(qreal alpha, qreal blur, qreal spread)
{
    QColor first = orvoTheme().primary;
    // The inner layer uses the clamped alpha. The outer layer has 0.4 times the alpha, twice the
    // blur and 1.5 times the spread: alpha 0.5, blur 10, spread 4 gives {0.5, 10, 4} and {0.2, 20,
    // 6}.
    first.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    QColor second = orvoTheme().primary;
    second.setAlphaF(float(qBound(0.0, 0.4 * alpha, 1.0)));
    return {{first, blur, spread}, {second, 2 * blur, 1.5 * spread}};
}

void paintOrbGlow(QPainter &painter, QPointF centre, qreal radius, qreal alpha, qreal blur, qreal spread)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // Wider layer first so the tighter one sits on top, as stacked shadows do.
    const QList<OrvoShadow> layers = orbGlow(alpha, blur, spread);
    // Reverse iteration paints the wider second layer first.
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        const qreal inner = radius + it->spread;
        const qreal outer = inner + it->blur;
        // A layer whose outer radius is not positive would need a non-positive gradient radius, so
        // it is skipped.
        if (outer <= 0) continue;
        QRadialGradient gradient(centre, outer);
        QColor clear = it->color;
        clear.setAlpha(0);
        // The colour holds at full strength up to this fraction of the outer radius, then fades to
        // clear at the edge. With radius 20, spread 4 and blur 10, inner is 24 and outer is 34, so
        // solid = (24-5)/34, about 0.56.
        const qreal solid = qBound(0.0, (inner - it->blur * 0.5) / outer, 1.0);
        gradient.setColorAt(0, it->color);
        gradient.setColorAt(solid, it->color);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, outer, outer);
    }
    painter.restore();
}

namespace {

bool addFont(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        // The first candidate that exists and registers wins. addApplicationFont returns -1 on
        // failure, so the next path is then tried.
        if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) return true;
    }
    return false;
}

} // namespace

bool loadOrvoFonts(const QString &assetsDir)
{
    const QString bundled = QDir(assetsDir).filePath(QStringLiteral("fonts"));
    // Each font is tried from the bundled assets folder first, then from the system install path.
    auto at = [&](const QString &name, const QString &installed) {
        return QStringList{QDir(bundled).filePath(name), installed};
    };
    bool inter = true;
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
        const QString name = QStringLiteral("Inter-%1.otf").arg(QLatin1String(weight));
        // addFont is written before `&& inter`, so every weight is still tried after an earlier
        // one fails.
        inter = addFont(at(name, QStringLiteral("/usr/share/fonts/opentype/inter/") + name)) && inter;
    }
    const bool icons = addFont(at(QStringLiteral("MaterialIcons-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")));
    // Flags are optional: without the emoji font they show as letters.
    addFont(at(QStringLiteral("NotoColorEmoji.ttf"), QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")));
    // Only Inter and the icon font decide the result; the emoji font's result is ignored.
    return inter && icons;
}

void applyOrvoTheme(QApplication &application)
{
    const OrvoTheme &theme = orvoTheme();
    QPalette palette;
    palette.setColor(QPalette::Window, theme.pageBackground);
    palette.setColor(QPalette::WindowText, theme.text);
    palette.setColor(QPalette::Base, theme.surface);
    palette.setColor(QPalette::AlternateBase, theme.schemeBackground);
    palette.setColor(QPalette::Text, theme.onSurface);
    palette.setColor(QPalette::PlaceholderText, theme.faint);
    palette.setColor(QPalette::Button, theme.surface);
    palette.setColor(QPalette::ButtonText, theme.onSurface);
    palette.setColor(QPalette::Highlight, theme.primary);
    palette.setColor(QPalette::HighlightedText, theme.onPrimary);
    palette.setColor(QPalette::Link, theme.secondary);
    palette.setColor(QPalette::ToolTipBase, theme.infoGround);
    palette.setColor(QPalette::ToolTipText, theme.text);
    // Disabled text in all three roles uses the faint colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.faint);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.faint);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.faint);
    application.setPalette(palette);
    application.setFont(theme.body());
    // The style sheet makes scroll areas and their viewports transparent and borderless, draws an
    // 8 px translucent vertical scroll bar, and gives its arrow buttons zero height.
    application.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,40); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
}

} // namespace orvo::ui
