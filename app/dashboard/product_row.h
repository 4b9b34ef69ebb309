#pragma once
// One row of the products list: the gradient icon tile, the title with its badge, the subtitle
// and a chevron. A `soon` row is muted and its tile has no glow.

#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_pressable.h"

#include <QColor>
#include <QList>

class QLabel;

namespace orvo::dashboard {

class IconTile;
class OrvoBadge;

class _ProductRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    _ProductRow(const QList<QColor> &gradient, QChar icon, const QString &title, const QString &subtitle,
                const QString &badge, const QColor &badgeColor, bool soon, QWidget *parent = nullptr);

    void setState(const QString &subtitle, const QString &badge, const QColor &badgeColor);
    QString title() const;
    QString subtitle() const;
    OrvoBadge *badge() const { return badgeView; }
    bool soon() const { return muted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool muted;
    IconTile *tile;
    QLabel *titleView;
    QLabel *subtitleView;
    OrvoBadge *badgeView;
    ui::OrvoAnimatedValue hover;
};

} // namespace orvo::dashboard
