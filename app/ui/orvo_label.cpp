/*
 * A QLabel that paints its own plain text, so it can break words longer than the line and elide in
 * the middle. Rich text and pixmaps go to QLabel instead. paintsItself() picks the path, and
 * sizeHint, minimumSizeHint, heightForWidth and paintEvent all branch on it, so sizing and drawing
 * agree. layoutHeight measures and, when given a painter, draws the same lines it measured. The
 * colour lives in textColour and is mirrored into the palette, with a half-alpha copy for the
 * disabled state.
 */
#include "app/ui/orvo_label.h"

#include <QPainter>
#include <QTextLayout>

namespace orvo::ui {

OrvoLabel::OrvoLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // The format is set before the text, so any markup in the text shows literally.
    setTextFormat(Qt::PlainText);
    setText(text);
}

OrvoLabel::OrvoLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                     Qt::Alignment alignment)
    : OrvoLabel(text, parent)
{
    setFont(font);
    setColor(color);
    setAlignment(alignment);
}

void OrvoLabel::setColor(const QColor &color)
{
    // paintEvent reads textColour first, so the colour survives a palette replaced on polish; the
    // palette copy still serves QLabel's own drawing of rich text.
    textColour = color;
    update();
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    QColor disabled = color;
    // Disabled text keeps the hue at half the alpha, for example an opaque colour becomes alpha
    // 0.5.
    disabled.setAlphaF(color.alphaF() * 0.5f);
    colours.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    setPalette(colours);
}

QColor OrvoLabel::color() const
{
    return textColour.isValid() ? textColour : palette().color(QPalette::WindowText);
}

void OrvoLabel::setElideMiddle(bool elide)
{
    if (elideMiddle == elide) return;
    elideMiddle = elide;
    // Middle elision draws a single line, so wrapping is turned off, and the size hints change
    // with it.
    if (elide) setWordWrap(false);
    updateGeometry();
    update();
}

void OrvoLabel::setThemeRichText(const QString &markup)
{
    setTextFormat(Qt::RichText);
    setText(markup);
}

bool OrvoLabel::paintsItself() const
{
    return textFormat() == Qt::PlainText && pixmap().isNull();
}

QString OrvoLabel::displayText() const
{
    QString shown = text();
    // QTextLayout lays out one paragraph; turning each typed newline into QChar::LineSeparator
    // makes it a forced break inside that paragraph.
    shown.replace(u'\n', QChar::LineSeparator);
    return shown;
}

int OrvoLabel::layoutHeight(int width, QPainter *painter, const QRect &box) const
{
    const QFontMetrics metrics(font());
    const QString shown = displayText();
    if (shown.isEmpty()) return 0;
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    // With wrapping on, lines break at word boundaries when possible and inside a word otherwise,
    // so a long address wraps instead of running past the edge.
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextLayout layout(shown, font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, height));
        // Each line advances by lineSpacing. For three lines at spacing 20 with leading 2, height
        // reaches 60 and total is ceil(60 - 2) = 58, which drops the leading after the last line.
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    const int total = qCeil(height - metrics.leading());
    if (painter) {
        int top = box.top();
        // The layout draws from its top, so vertical alignment is applied by hand: a box 100 high
        // with total 58 starts centred text 21 pixels down.
        if (alignment() & Qt::AlignVCenter) top += (box.height() - total) / 2;
        else if (alignment() & Qt::AlignBottom) top += box.height() - total;
        layout.draw(painter, QPointF(box.left(), top));
    }
    return total;
}

bool OrvoLabel::hasHeightForWidth() const
{
    return paintsItself() ? wordWrap() : QLabel::hasHeightForWidth();
}

int OrvoLabel::heightForWidth(int width) const
{
    if (!paintsItself()) return QLabel::heightForWidth(width);
    // Without wrapping the height does not depend on the width.
    if (!wordWrap()) return sizeHint().height();
    const QMargins margins = contentsMargins();
    return layoutHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

QSize OrvoLabel::sizeHint() const
{
    if (!paintsItself()) return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    int natural = 0;
    for (const QString &line : text().split(u'\n')) natural = qMax(natural, metrics.horizontalAdvance(line));
    int width = natural;
    // Like QLabel: a wrapping text asks for about 80 characters, not for one endless line.
    if (wordWrap()) width = qMin(natural, metrics.averageCharWidth() * 80);
    const int height = text().isEmpty() ? metrics.height() : layoutHeight(wordWrap() ? width : natural);
    // The height is at least one font line, even for empty text.
    return QSize(width + 1, qMax(height, metrics.height())).grownBy(margins);
}

QSize OrvoLabel::minimumSizeHint() const
{
    if (!paintsItself()) return QLabel::minimumSizeHint();
    const QFontMetrics metrics(font());
    const QSize hint = sizeHint();
    // An eliding label may shrink to the width of "mm…mm" but never grows past its preferred
    // width.
    if (elideMiddle) return {qMin(hint.width(), metrics.horizontalAdvance(QStringLiteral("mm…mm"))), hint.height()};
    // A wrapping label can break anywhere, so it needs only a few characters' width.
    if (wordWrap()) return {qMin(hint.width(), metrics.averageCharWidth() * 4), metrics.height()};
    return hint;
}

void OrvoLabel::paintEvent(QPaintEvent *event)
{
    if (!paintsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    QColor pen = textColour.isValid() ? textColour : palette().color(QPalette::Active, foregroundRole());
    if (!isEnabled()) pen.setAlphaF(pen.alphaF() * 0.5f);
    painter.setPen(pen);
    const QRect box = contentsRect();
    // Wrapped text, and multi-line text that is not elided, go through the layout path; everything
    // else is one line elided at the right or in the middle.
    if (wordWrap() || (!elideMiddle && text().contains(u'\n'))) {
        layoutHeight(box.width(), &painter, box);
        return;
    }
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(text(), elideMiddle ? Qt::ElideMiddle : Qt::ElideRight, box.width());
    painter.drawText(box, int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace orvo::ui
