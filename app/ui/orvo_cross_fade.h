#pragma once
// Shows one child at a time; a child with a new key replaces the old one with a cross-fade (the
// old one fading out over the new one fading in). The same key keeps the child as it is. The fade
// runs on the clock seam, so a test can step through it.

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvo::ui {

class OrvoTimer;

class OrvoCrossFade : public QWidget
{
    Q_OBJECT
public:
    explicit OrvoCrossFade(int durationMs = 380, QWidget *parent = nullptr);

    // Builds and shows the child for `key`, unless `key` is already shown.
    void showChild(const QString &key, const std::function<QWidget *()> &build);
    QString currentKey() const { return key; }
    QWidget *currentChild() const { return child; }
    bool isFading() const;
    int durationMs() const { return duration; }

signals:
    void switched(const QString &key);
    void fadeFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void step();
    void setProgress(qreal t);
    void finishFade();

    QString key;
    QPointer<QWidget> child;
    QPointer<QWidget> outgoing; // a still image of the old child
    int duration;
    QEasingCurve curve;
    OrvoTimer *frames;
    qint64 startedMs = 0;
};

} // namespace orvo::ui
