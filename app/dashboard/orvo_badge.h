#pragma once
// A short word in small bold type on a pill tinted with the same colour.

#include <QColor>
#include <QWidget>

namespace orvo::dashboard {

class OrvoBadge : public QWidget
{
    Q_OBJECT
public:
    OrvoBadge(const QString &text, const QColor &color, QWidget *parent = nullptr);

    void set(const QString &text, const QColor &color);
    QString text() const { return word; }
    QColor color() const { return tint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString word;
    QColor tint;
};

} // namespace orvo::dashboard
