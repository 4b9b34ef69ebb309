#pragma once
// An icon-only round control (back arrow, clear cross, eye toggle) with a faint hover disc.

#include "app/ui/orvo_pressable.h"

#include <QColor>

namespace orvo::ui {

class OrvoIconButton : public OrvoPressable
{
    Q_OBJECT
public:
    OrvoIconButton(QChar glyph, const QString &accessibleName, QWidget *parent = nullptr, int size = 44,
                   int glyphPx = 22);

    QChar glyph() const { return symbol; }
    void setGlyph(QChar glyph);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar symbol;
    int glyphPx;
    QColor tint;
};

} // namespace orvo::ui
