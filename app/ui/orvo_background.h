#pragma once
// The dark page background: a near-black to black gradient, with an optional tinted band at the
// top that fades out over `tintHeight`. The child sits over both.

#include "app/ui/orvo_single_child.h"

#include <QColor>
#include <optional>

namespace orvo::ui {

class OrvoBackground : public OrvoSingleChild
{
    Q_OBJECT
public:
    explicit OrvoBackground(QWidget *child = nullptr, std::optional<QColor> tint = std::nullopt,
                            int tintHeight = 260, QWidget *parent = nullptr);

    std::optional<QColor> tint() const { return tintColor; }
    int tintHeight() const { return band; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> tintColor;
    int band;
};

} // namespace orvo::ui
