#pragma once
// The dark theme every screen builds its look from, plus the shared border and accent glow.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

class QApplication;
class QPainter;

namespace orvo::ui {

struct OrvoTheme
{
    QColor pageBackground{0x0B, 0x0B, 0x0F};
    QColor primary{0x25, 0x63, 0xEB};
    QColor onPrimary{Qt::white};
    QColor secondary{0x4B, 0x7B, 0xFF};
    QColor onSecondary{Qt::black};
    QColor error{0xFF, 0x5A, 0x5F};
    QColor onError{Qt::black};
    QColor surface{0x16, 0x16, 0x1C};
    QColor onSurface{0xF4, 0xF5, 0xF7};
    QColor schemeBackground{0x12, 0x12, 0x12};
    QColor onSchemeBackground{Qt::white};
    QColor text{0xF4, 0xF5, 0xF7};
    QColor progress{0x25, 0x63, 0xEB};

    // Meanings shared by every screen: good, busy or partial, exposed.
    QColor good{0x21, 0xC9, 0x82};
    QColor warning{0xFF, 0xB1, 0x55};
    QColor danger{0xFF, 0x5A, 0x5F};
    // Secondary texts and idle icons.
    QColor muted{0x8A, 0x8F, 0x9C};
    QColor faint{0x5A, 0x5E, 0x6A};
    // Card panels and the dark red ground of error banners and failure notices.
    QColor card{0x16, 0x16, 0x1C, 0xD9};
    QColor errorGround{0x3A, 0x0F, 0x12};
    QColor infoGround{0x1E, 0x1E, 0x26};
    // The top of the page gradient, also the fill of the bottom navigation bar.
    QColor nearBlack{0x0E, 0x0E, 0x13};
    // The keyboard focus ring, drawn a gap outside a control's fill: light enough to read on the
    // dark grounds and next to a filled accent button.
    QColor focusRing{0x8A, 0xB4, 0xFF};

    // The platform-specific family of the original look is replaced by Inter, which we bundle.
    QString fontFamily = QStringLiteral("Inter");
    QString iconFamily = QStringLiteral("Material Icons");
    QString emojiFamily = QStringLiteral("Noto Color Emoji");

    int buttonRadius = 16;
    int buttonTextPx = 15;
    qreal buttonLetterSpacing = -0.1;
    qreal outlineOpacity = 0.32;

    // A text style: `px` logical pixels, weight, letter spacing in pixels.
    QFont font(qreal px, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0) const;
    QFont iconFont(qreal px) const;
    QFont emojiFont(qreal px) const;

    // The named text styles the screens share.
    QFont display() const { return font(30, QFont::Bold, -0.6); }
    QFont title() const { return font(24, QFont::Bold, -0.4); }
    QFont heading() const { return font(18, QFont::DemiBold, -0.2); }
    QFont body() const { return font(15); }
    QFont label() const { return font(14, QFont::Medium); }
    QFont small() const { return font(12.5); }
    QFont caption() const { return font(11); }
    QFont button() const { return font(buttonTextPx, QFont::DemiBold, buttonLetterSpacing); }
};

const OrvoTheme &orvoTheme();

// `from` moved towards `to` by `t` (0..1), alpha included.
QColor orvoMix(const QColor &from, const QColor &to, qreal t);
// WCAG contrast ratio of two opaque colours (1 to 21).
qreal orvoContrast(const QColor &a, const QColor &b);

struct OrvoHairline
{
    QColor color;
    qreal width;
};
// The thin border of cards and small buttons.
OrvoHairline orvoHairline();

struct OrvoShadow
{
    QColor color;
    qreal blur;
    qreal spread;
};
// The two-layer glow behind circular accent shapes.
QList<OrvoShadow> orbGlow(qreal alpha, qreal blur, qreal spread);
// Paints orbGlow(...) around a circle of `radius` at `centre`.
void paintOrbGlow(QPainter &painter, QPointF centre, qreal radius, qreal alpha, qreal blur, qreal spread);

// Registers the bundled fonts from `<assetsDir>/fonts` (falling back to installed copies) and
// returns false when Inter or the icon font cannot be found at all.
bool loadOrvoFonts(const QString &assetsDir);
// Applies palette, default font and the few style rules plain widgets need.
void applyOrvoTheme(QApplication &application);

} // namespace orvo::ui
