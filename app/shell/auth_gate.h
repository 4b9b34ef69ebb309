#pragma once
// The first page: the sign-in screen while no session is held, the home screen while one is,
// cross-fading between them on every authentication event. Links that open the application
// arrive here too.

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvo::ui {
class OrvoCrossFade;
}

namespace orvo::shell {

class AuthGate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFadeMs = 380;

    explicit AuthGate(QWidget *parent = nullptr);

    bool hasSession() const { return _hasSession; }
    // "home" or "auth".
    QString shownKey() const;
    QWidget *shownScreen() const;
    ui::OrvoCrossFade *fade() const { return _fade; }

signals:
    // A link went to the scan-link handler and the sign-in callback.
    void linkHandled(const QUrl &link);
    // A scan link opened the scanner (pushed on the root navigator).
    void scannerOpened(QWidget *scanner);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _recheckSession();
    void _rebuild();
    void _handleLink(const QUrl &link);
    QCoro::Task<> _openScanLink(QUrl link);

    bool _hasSession = false;
    bool _listening = false;
    ui::OrvoCrossFade *_fade;
};

} // namespace orvo::shell
