#pragma once
// The transient notice at the bottom of a window: dark grey for information, dark red for
// failures. One notice per window; a new one replaces the one shown.

#include <QPointer>
#include <QAbstractButton>
#include <QWidget>

#include <chrono>
#include <functional>

namespace orvo::ui {

class OrvoTimer;

class OrvoNotice : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { info, failure };

    // Shows `text` over the window of `context` for `duration` (on the clock seam).
    static OrvoNotice *show(QWidget *context, const QString &text, Kind kind = Kind::info,
                            std::chrono::milliseconds duration = std::chrono::seconds(4));
    // The same with one action at its right end (a text button); tapping it runs `onAction` and
    // closes the notice.
    static OrvoNotice *showWithAction(QWidget *context, const QString &text, Kind kind, const QString &actionLabel,
                                      std::function<void()> onAction,
                                      std::chrono::milliseconds duration = std::chrono::seconds(8));
    // Room kept free at the bottom of the window while `owner` is visible (a bottom bar).
    static void setBottomInset(QWidget *owner, int inset);
    // The notice now shown over the window of `context`, or null.
    static OrvoNotice *current(QWidget *context);

    QString text() const { return message; }
    QAbstractButton *actionButton() const { return action; }
    Kind kind() const { return noticeKind; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OrvoNotice(QWidget *window, const QString &text, Kind kind, std::chrono::milliseconds duration);
    void place();

    QString message;
    Kind noticeKind;
    QAbstractButton *action = nullptr;
    OrvoTimer *timer;
};

} // namespace orvo::ui
