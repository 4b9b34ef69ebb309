#pragma once
// What one pushed page is popped with, delivered once to the push that awaits it. Each push has
// its own: a signal shared by every push would reach an awaiter again after it has resumed when
// several pages are popped at once.

#include <QObject>
#include <QVariant>

namespace orvo::ui {

class OrvoPushOutcome : public QObject
{
    Q_OBJECT
public:
    void settle(const QVariant &result)
    {
        if (settledOnce) return;
        settledOnce = true;
        emit settled(result);
    }

signals:
    void settled(const QVariant &result);

private:
    bool settledOnce = false;
};

} // namespace orvo::ui
