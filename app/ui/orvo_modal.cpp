#include "app/ui/orvo_modal.h"

#include <QKeyEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>

namespace orvo::ui {

namespace {

class Panel : public QWidget
{
public:
    using QWidget::QWidget;
};

} // namespace

OrvoModal::OrvoModal(QWidget *context) : QWidget(context->window()), body(new Panel(this))
{
    setObjectName(QStringLiteral("OrvoModal"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parentWidget()->installEventFilter(this);
}

void OrvoModal::open()
{
    if (opened) return;
    opened = true;
    relayout();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

QCoro::Task<QVariant> OrvoModal::openForResult()
{
    open();
    const QVariant result = co_await qCoro(this, &OrvoModal::finished);
    co_return result;
}

void OrvoModal::done(const QVariant &result)
{
    if (closed) return;
    closed = true;
    hide();
    emit finished(result);
    deleteLater();
}

OrvoModal *OrvoModal::topmost(QWidget *context)
{
    if (!context) return nullptr;
    const auto modals = context->window()->findChildren<OrvoModal *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = modals.crbegin(); it != modals.crend(); ++it) {
        if ((*it)->isOpen()) return *it;
    }
    return nullptr;
}

void OrvoModal::relayout()
{
    setGeometry(parentWidget()->rect());
    body->setGeometry(panelGeometry());
}

bool OrvoModal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen()) relayout();
    return QWidget::eventFilter(watched, event);
}

void OrvoModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

void OrvoModal::mousePressEvent(QMouseEvent *event)
{
    if (dismissible && !body->geometry().contains(event->position().toPoint())) done();
    event->accept();
}

void OrvoModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && dismissible) {
        done();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvo::ui
