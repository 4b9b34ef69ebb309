#pragma once
// The rounded card panel: card fill, hairline border, the given padding and corner radius.

#include "app/ui/orvo_single_child.h"

namespace orvo::ui {

class OrvoGlass : public OrvoSingleChild
{
    Q_OBJECT
public:
    explicit OrvoGlass(QWidget *child = nullptr, int padding = 16, qreal radius = 20, QWidget *parent = nullptr);

    int padding() const { return inner; }
    qreal radius() const { return corner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int inner;
    qreal corner;
};

} // namespace orvo::ui
