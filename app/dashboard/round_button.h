#pragma once
// A circular glass button with one icon (the top bar's bell and person).

#include "app/ui/orvo_pressable.h"

namespace orvo::dashboard {

class RoundButton : public ui::OrvoPressable
{
    Q_OBJECT
public:
    RoundButton(QChar icon, const QString &name, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar glyph;
};

} // namespace orvo::dashboard
