/*
 * Builds one pressable row: a horizontal layout holding a text column with the title over the
 * subtitle. setIcon prepends a tinted IconSquare, and setTrailing, setTrailingWidget and setBusy
 * append at the end. The mark and the spinner are created on first use and afterwards only shown
 * or hidden. The enabled state comes from the tappable and busy flags through updateEnabled.
 * paintEvent draws hover, press and focus feedback inside an inset rectangle.
 */
#include "app/account/account_row.h"

#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::account {

using namespace Qt::StringLiterals;
using ui::orvoTheme;

namespace {

constexpr QChar kOpenExternal{0xe89e};
constexpr QChar kCopy{0xe14d};

QLabel *rowLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles and subtitles can carry the user's address: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // HexArgb keeps the colour's alpha in the style sheet; plain name() would drop it.
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    // Mouse events pass through to the row, so a click on the text still presses the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The icon's tinted square.
class IconSquare : public QWidget
{
public:
    IconSquare(QChar glyph, const QColor &tint, QWidget *parent) : QWidget(parent), glyph(glyph), tint(tint)
    {
        setFixedSize(36, 36);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = tint;
        // The square uses the glyph's own hue at 16% opacity, so it reads as a tint of the icon
        // colour.
        ground.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setFont(orvoTheme().iconFont(19));
        painter.setPen(tint);
        painter.drawText(rect(), Qt::AlignCenter, QString(glyph));
    }

private:
    QChar glyph;
    QColor tint;
};

} // namespace

AccountRow::AccountRow(const QString &title, const QString &subtitle, int titlePx, QWidget *parent)
    : OrvoPressable(parent), row(new QHBoxLayout(this))
{
    const ui::OrvoTheme &theme = orvoTheme();
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->setContentsMargins(16, 13, 14, 13);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    titleLabel = rowLabel(title, theme.font(titlePx, QFont::DemiBold), theme.text, this);
    titleLabel->setObjectName(u"rowTitle"_s);
    texts->addWidget(titleLabel);
    subtitleLabel = rowLabel(subtitle, theme.font(12), theme.muted, this);
    subtitleLabel->setObjectName(u"rowSubtitle"_s);
    // An empty subtitle hides its label, so it takes no height in the text column.
    subtitleLabel->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    setAccessibleDescription(subtitle);
}

void AccountRow::setTitle(const QString &text)
{
    titleLabel->setText(text);
    setAccessibleName(text);
}

void AccountRow::setTitleColor(const QColor &color)
{
    // This replaces the whole style sheet set by rowLabel, which is why the transparent background
    // is restated.
    titleLabel->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
}

void AccountRow::setSubtitle(const QString &text)
{
    subtitleLabel->setText(text);
    subtitleLabel->setVisible(!text.isEmpty());
    setAccessibleDescription(text);
}

QString AccountRow::title() const
{
    return titleLabel->text();
}

QString AccountRow::subtitle() const
{
    return subtitleLabel->text();
}

void AccountRow::setIcon(QChar glyph, const QColor &tint)
{
    // Index 0 places the square ahead of the text column.
    row->insertWidget(0, new IconSquare(glyph, tint, this), 0, Qt::AlignVCenter);
}

void AccountRow::setTrailing(Trailing trailing)
{
    const ui::OrvoTheme &theme = orvoTheme();
    if (trailing == Trailing::none) {
        if (mark) mark->hide();
        return;
    }
    // Chevron takes its glyph from the shared icon set and copy uses kCopy. external, the only
    // value left once none has returned, uses kOpenExternal.
    const QChar glyph = trailing == Trailing::chevron ? ui::icons::chevronRight
                        : trailing == Trailing::copy  ? kCopy
                                                      : kOpenExternal;
    // The size only reaches the OrvoIcon constructor. A later switch between chevron and another
    // kind changes the glyph but keeps the size chosen on first creation.
    const int px = trailing == Trailing::chevron ? 20 : 17;
    if (!mark) {
        mark = new ui::OrvoIcon(glyph, px, theme.faint, this);
        mark->setObjectName(u"rowMark"_s);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    mark->setGlyph(glyph);
    // A busy row shows its spinner in the mark's place, so the mark appears only when the row is
    // idle.
    mark->setVisible(!busy);
}

void AccountRow::setTrailingWidget(QWidget *widget)
{
    row->addWidget(widget, 0, Qt::AlignVCenter);
}

void AccountRow::setTappable(bool value)
{
    tappable = value;
    setCursor(value ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
    updateEnabled();
}

void AccountRow::setBusy(bool value, const QColor &spinnerColor)
{
    busy = value;
    if (!spinner) {
        // The spinner is created hidden on the first call and appended after any mark or trailing
        // widget already in the row.
        spinner = new ui::OrvoSpinner(18, this);
        spinner->setObjectName(u"rowSpinner"_s);
        spinner->hide();
        row->addWidget(spinner, 0, Qt::AlignVCenter);
    }
    spinner->setColor(spinnerColor);
    spinner->setVisible(value);
    if (mark) mark->setVisible(!value);
    // The hand cursor appears only when the row is tappable and idle, matching the condition in
    // updateEnabled.
    setCursor(tappable && !value ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateEnabled();
}

void AccountRow::updateEnabled()
{
    // A row that cannot be tapped ignores clicks and keys; its look stays as it is.
    setEnabled(tappable && !busy);
}

void AccountRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset, so that the highlight stays inside the card's rounded corners.
    const QRectF inner = QRectF(rect()).adjusted(4, 3, -4, -3);
    // The highlight is drawn at alpha 16 while pressed and 9 while hovered. Disabled rows, which
    // are untappable or busy, get none.
    if (isEnabled() && (isHovered() || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 16 : 9));
        painter.drawRoundedRect(inner, 16, 16);
    }
    paintFocusRing(painter, inner, 16);
}

} // namespace orvo::account
