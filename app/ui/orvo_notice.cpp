/*
 * Transient toast drawn as a child of a window. show() dismisses any notice still up in that
 * window, builds a new one and raises it; showWithAction adds a text button at its right end. The
 * notice places itself from the window's width and the largest bottom inset claimed by visible
 * widgets, places itself again on each window resize through its event filter, and closes when its
 * single-shot timer fires. The "dismissed" property marks a closing notice so current() skips it
 * until deleteLater removes it.
 */
#include "app/ui/orvo_notice.h"

#include "app/ui/orvo_button.h"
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
    // The old notice is marked dismissed before the new one is built, so current() afterwards
    // finds only the new one.
    if (OrvoNotice *old = current(window)) old->dismiss();
    auto *notice = new OrvoNotice(window, text, kind, duration);
    // QWidget::show is named explicitly because the static show() of this class hides it.
    notice->QWidget::show();
    notice->raise();
    return notice;
}

OrvoNotice *OrvoNotice::showWithAction(QWidget *context, const QString &text, Kind kind, const QString &actionLabel,
                                       std::function<void()> onAction, std::chrono::milliseconds duration)
{
    OrvoNotice *notice = show(context, text, kind, duration);
    if (!notice) return nullptr;
    auto *button = new OrvoButton(actionLabel, OrvoButton::Style::text, notice);
    button->setObjectName(QStringLiteral("noticeAction"));
    QPointer<OrvoNotice> guard(notice);
    // dismiss goes through the QPointer, so it is skipped once the notice is gone, while onAction
    // still runs.
    connect(button, &QAbstractButton::clicked, notice, [guard, onAction = std::move(onAction)] {
        if (guard) guard->dismiss();
        if (onAction) onAction();
    });
    notice->action = button;
    // The notice is placed again because the button's width narrows the text box and can change
    // the height.
    notice->place();
    button->show();
    return notice;
}

void OrvoNotice::setBottomInset(QWidget *owner, int inset)
{
    // The inset is stored as a dynamic property, so bottomInset can find it by scanning the
    // window's children.
    owner->setProperty("orvoNoticeInset", inset);
}

namespace {

// The largest inset asked for by a visible widget of the window.
int bottomInset(const QWidget *window)
{
    int inset = 0;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        const QVariant asked = widget->property("orvoNoticeInset");
        // Only visible owners count, so a bar that hides gives its room back.
        if (asked.isValid() && widget->isVisible()) inset = qMax(inset, asked.toInt());
    }
    return inset;
}

} // namespace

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
    // For example, a window 400 wide gives min(560, 400 - 32) = 368.
    const int width = qMin(kMaxWidth, window->width() - 2 * kMargin);
    const QFontMetrics metrics(orvoTheme().font(14, QFont::Medium));
    const int actionWidth = action ? action->sizeHint().width() + 8 : 0;
    // The 10 000-pixel-tall box lets the text wrap freely, so only its real wrapped height is
    // used.
    const QRect textBox =
        metrics.boundingRect(QRect(0, 0, width - 2 * kPadX - actionWidth, 10'000), Qt::TextWordWrap, message);
    // The notice is at least as tall as the button plus 12 pixels.
    const int height = qMax(textBox.height() + 2 * kPadY, action ? action->sizeHint().height() + 12 : 0);
    // The notice is centred horizontally, with its bottom edge kMargin + 8 = 24 pixels above the
    // inset.
    setGeometry((window->width() - width) / 2, window->height() - bottomInset(window) - height - kMargin - 8, width,
                height);
    if (action) {
        const QSize hint = action->sizeHint();
        // The button is centred vertically and ends kPadX - 8 = 10 pixels from the notice's right
        // edge.
        action->setGeometry(width - kPadX + 8 - hint.width(), (height - hint.height()) / 2, hint.width(), hint.height());
    }
}

void OrvoNotice::paintEvent(QPaintEvent *)
{
    const OrvoTheme &theme = orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(orvoHairline().color, orvoHairline().width));
    painter.setBrush(noticeKind == Kind::failure ? theme.errorGround : theme.infoGround);
    // The half-pixel inset keeps the hairline border inside the widget's rectangle.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(theme.text);
    painter.setFont(theme.font(14, QFont::Medium));
    const int actionWidth = action ? action->sizeHint().width() + 8 : 0;
    // This reserves the same actionWidth that place() used, so the drawn text wraps exactly as it
    // was measured.
    painter.drawText(rect().adjusted(kPadX, kPadY, -kPadX - actionWidth, -kPadY), Qt::TextWordWrap | Qt::AlignVCenter,
                     message);
}

} // namespace orvo::ui
