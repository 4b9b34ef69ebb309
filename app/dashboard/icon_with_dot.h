#pragma once
// An icon, with a small coloured dot over its top-right corner when a dot colour is given.

#include <QColor>
#include <QWidget>

#include <optional>

namespace orvo::dashboard {

class _IconWithDot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDot = 8;
    static constexpr qreal kRing = 1.5;

    _IconWithDot(QChar icon, int px, const QColor &color, std::optional<QColor> dot, const QColor &ringColor,
                 QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setDot(std::optional<QColor> dot);
    std::optional<QColor> dot() const { return dotColor; }
    // The dot's box in this widget's coordinates (empty when there is no dot).
    QRectF dotRect() const;
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar icon;
    int px;
    QColor color;
    std::optional<QColor> dotColor;
    QColor ring;
};

} // namespace orvo::dashboard
