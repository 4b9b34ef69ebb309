#pragma once
// The label every screen uses for text: plain text unless a caller asks for the theme's own
// markup, so an address like "<u>big</u>@example.com" shows as typed. A wrapping label breaks a
// word longer than its width (a long address) instead of letting it run off both sides; a label
// may instead keep one line and elide in the middle.

#include <QLabel>

namespace orvo::ui {

class OrvoLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OrvoLabel(const QString &text = {}, QWidget *parent = nullptr);
    OrvoLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    void setColor(const QColor &color);
    QColor color() const;
    // One line, "…" in the middle when it does not fit (addresses, file names); off by default.
    void setElideMiddle(bool elide);
    bool elidesMiddle() const { return elideMiddle; }
    // Only for texts this application writes itself with markup; never user, file or backend text.
    void setThemeRichText(const QString &markup);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paintsItself() const;
    QString displayText() const;
    // Height of the text laid out in `width`, and its lines when `painter` is given.
    int layoutHeight(int width, QPainter *painter = nullptr, const QRect &box = {}) const;

    bool elideMiddle = false;
    // Held apart from the palette, which an application style sheet may replace on polish.
    QColor textColour;
};

} // namespace orvo::ui
