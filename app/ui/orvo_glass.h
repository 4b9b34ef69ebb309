#pragma once
// The rounded card panel: card fill, hairline border, the given padding and corner radius.

#include <QWidget>

namespace orvo::ui {

class OrvoGlass : public QWidget
{
    Q_OBJECT
public:
    explicit OrvoGlass(QWidget *child = nullptr, int padding = 16, qreal radius = 20, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return content; }
    int padding() const { return inner; }
    qreal radius() const { return corner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content = nullptr;
    int inner;
    qreal corner;
};

} // namespace orvo::ui
