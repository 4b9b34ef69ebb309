#pragma once
// The transient notice at the bottom of a window: dark grey for information, dark red for
// failures. One notice per window; a new one replaces the one shown.

#include <QPointer>
#include <QWidget>

#include <chrono>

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
    // The notice now shown over the window of `context`, or null.
    static OrvoNotice *current(QWidget *context);

    QString text() const { return message; }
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
    OrvoTimer *timer;
};

} // namespace orvo::ui
