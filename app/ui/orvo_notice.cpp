#include "app/ui/orvo_notice.h"

#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_timer.h"

#include <QEvent>
#include <QPainter>

namespace orvo::ui {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
constexpr int kPadX = 18;
constexpr int kPadY = 14;
} // namespace

OrvoNotice *OrvoNotice::show(QWidget *context, const QString &text, Kind kind, std::chrono::milliseconds duration)
{
    if (!context) return nullptr;
    QWidget *window = context->window();
    if (OrvoNotice *old = current(window)) old->dismiss();
    auto *notice = new OrvoNotice(window, text, kind, duration);
    notice->QWidget::show();
    notice->raise();
    announceAlert(notice);
    return notice;
}

OrvoNotice *OrvoNotice::current(QWidget *context)
{
    if (!context) return nullptr;
    const auto notices = context->window()->findChildren<OrvoNotice *>(QString(), Qt::FindDirectChildrenOnly);
    for (OrvoNotice *notice : notices) {
        if (!notice->property("dismissed").toBool()) return notice;
    }
    return nullptr;
}

OrvoNotice::OrvoNotice(QWidget *window, const QString &text, Kind kind, std::chrono::milliseconds duration)
    : QWidget(window), message(text), noticeKind(kind), timer(new OrvoTimer(this))
{
    setObjectName(QStringLiteral("OrvoNotice"));
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(text);
    setAccessibleDescription(kind == Kind::failure ? QStringLiteral("error") : QStringLiteral("information"));
    window->installEventFilter(this);
    timer->setSingleShot(true);
    connect(timer, &OrvoTimer::timeout, this, &OrvoNotice::dismiss);
    timer->start(duration);
    place();
}

void OrvoNotice::dismiss()
{
    if (property("dismissed").toBool()) return;
    setProperty("dismissed", true);
    timer->stop();
    hide();
    deleteLater();
}

bool OrvoNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void OrvoNotice::place()
{
    const QWidget *window = parentWidget();
    const int width = qMin(kMaxWidth, window->width() - 2 * kMargin);
    const QFontMetrics metrics(orvoTheme().font(14, QFont::Medium));
    const QRect textBox = metrics.boundingRect(QRect(0, 0, width - 2 * kPadX, 10'000), Qt::TextWordWrap, message);
    const int height = textBox.height() + 2 * kPadY;
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin - 8, width, height);
}

void OrvoNotice::paintEvent(QPaintEvent *)
{
    const OrvoTheme &theme = orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(orvoHairline().color, orvoHairline().width));
    painter.setBrush(noticeKind == Kind::failure ? theme.errorGround : theme.infoGround);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(theme.text);
    painter.setFont(theme.font(14, QFont::Medium));
    painter.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::TextWordWrap | Qt::AlignVCenter, message);
}

} // namespace orvo::ui
