#include "app/ui/orvo_cross_fade.h"

#include "app/ui/orvo_animation.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace orvo::ui {

namespace {

class Still : public QWidget
{
public:
    Still(QWidget *parent, QPixmap image) : QWidget(parent), image(std::move(image))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal opacity = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawPixmap(0, 0, image);
    }

private:
    QPixmap image;
};

} // namespace

OrvoCrossFade::OrvoCrossFade(int durationMs, QWidget *parent) : QWidget(parent)
{
    fade.setDuration(durationMs);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    // The same curve for the incoming and the outgoing child.
    fade.setEasingCurve(orvoCurve());
    connect(&fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        if (child) {
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(child->graphicsEffect())) effect->setOpacity(t);
        }
        if (auto *still = static_cast<Still *>(outgoing.data())) {
            still->opacity = 1 - t;
            still->update();
        }
    });
    connect(&fade, &QVariantAnimation::finished, this, &OrvoCrossFade::finishFade);
}

void OrvoCrossFade::showChild(const QString &newKey, const std::function<QWidget *()> &build)
{
    if (child && newKey == key) return;
    if (isFading()) {
        fade.stop();
        finishFade();
    }
    QWidget *old = child;
    key = newKey;
    child = build();
    child->setParent(this);
    child->setGeometry(rect());
    if (old && isVisible() && width() > 0 && height() > 0) {
        auto *still = new Still(this, old->grab());
        still->setGeometry(rect());
        outgoing = still;
        auto *effect = new QGraphicsOpacityEffect(child);
        effect->setOpacity(0);
        child->setGraphicsEffect(effect);
        child->show();
        still->show();
        still->raise();
        fade.start();
    } else {
        child->show();
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
    child->setFocus();
    emit switched(key);
    if (!isFading()) emit fadeFinished();
}

void OrvoCrossFade::finishFade()
{
    if (child) child->setGraphicsEffect(nullptr);
    if (outgoing) outgoing->deleteLater();
    outgoing = nullptr;
    emit fadeFinished();
}

void OrvoCrossFade::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (child) child->setGeometry(rect());
    if (outgoing) outgoing->setGeometry(rect());
}

} // namespace orvo::ui
