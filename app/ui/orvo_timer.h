#pragma once
// A QTimer look-alike that runs on OrvoClock::instance(), so tests can advance it virtually.

#include <QObject>

#include <chrono>

namespace orvo::ui {

class OrvoClock;

class OrvoTimer : public QObject
{
    Q_OBJECT
public:
    explicit OrvoTimer(QObject *parent = nullptr);
    ~OrvoTimer() override;

    void setInterval(std::chrono::milliseconds interval);
    int intervalMs() const { return interval; }
    void setSingleShot(bool singleShot) { single = singleShot; }
    bool isSingleShot() const { return single; }
    bool isActive() const { return armedOn != nullptr; }

    // (Re)starts the timer on the current clock.
    void start();
    void start(std::chrono::milliseconds newInterval);
    void stop();

signals:
    void timeout();

private:
    friend class OrvoClock;
    int interval = 0;
    bool single = false;
    OrvoClock *armedOn = nullptr;
};

} // namespace orvo::ui
