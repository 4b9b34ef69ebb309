#pragma once
// One row under the score for a protection that is off: its icon, what to do, the gain, a chevron.

#include "app/dashboard/protection_layer.h"
#include "app/ui/orvo_pressable.h"

namespace orvo::dashboard {

class NudgeRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    explicit NudgeRow(const ProtectionLayer &layer, QWidget *parent = nullptr);

    const ProtectionLayer &layer() const { return protection; }
    static QChar iconFor(const QString &key);
    QSize sizeHint() const override { return {300, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProtectionLayer protection;
};

} // namespace orvo::dashboard
