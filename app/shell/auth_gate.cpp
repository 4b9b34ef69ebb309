#include "app/shell/auth_gate.h"

#include "app/account/auth_screen.h"
#include "app/backend/brain.h"
#include "app/dashboard/home_screen.h"
#include "app/platform/platform.h"
#include "app/threat/screens/scanner_screen.h"
#include "app/threat/shared_scan.h"
#include "app/ui/orvo_cross_fade.h"
#include "app/ui/orvo_navigator.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace orvo::shell {

using platform::Platform;

namespace {

// The backend client's part of a link (a sign-in callback); its failures are not the user's
// business here: a link that does not sign in simply does nothing.
QCoro::Task<> offerSignInCallback(QUrl link)
{
    try {
        co_await backend::Brain::instance().client().handleLink(std::move(link));
    } catch (...) {
    }
}

} // namespace

AuthGate::AuthGate(QWidget *parent) : QWidget(parent), _fade(new ui::OrvoCrossFade(kFadeMs, this))
{
    setObjectName(QStringLiteral("AuthGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_fade);
    _hasSession = backend::Brain::instance().currentSession().has_value();
    _rebuild();
}

QString AuthGate::shownKey() const
{
    return _fade->currentKey();
}

QWidget *AuthGate::shownScreen() const
{
    return _fade->currentChild();
}

void AuthGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back from under a pushed page: the session may have changed meanwhile.
    _recheckSession();
    if (_listening) return;
    _listening = true;
    // Both listeners end with the gate (their context). A page pushed over the gate hides it but
    // does not end it: a sign-out from that page must still bring back the sign-in screen.
    backend::Brain::instance().authStateChanges(this, [this](const backend::AuthState &) { _recheckSession(); });
    Platform &platform = Platform::instance();
    if (const std::optional<QUrl> start = platform.initialLink()) _handleLink(*start);
    connect(&platform, &Platform::linkReceived, this, &AuthGate::_handleLink);
}

void AuthGate::_recheckSession()
{
    _hasSession = backend::Brain::instance().currentSession().has_value();
    _rebuild();
}

void AuthGate::_rebuild()
{
    // Same key: the screen stays as it is (a token refresh does not rebuild home).
    if (_hasSession)
        _fade->showChild(QStringLiteral("home"), [] { return new dashboard::HomeScreen; });
    else
        _fade->showChild(QStringLiteral("auth"), [] { return new account::AuthScreen; });
}

void AuthGate::_handleLink(const QUrl &link)
{
    _openScanLink(link);
    offerSignInCallback(link);
    emit linkHandled(link);
}

QCoro::Task<> AuthGate::_openScanLink(QUrl link)
{
    if (!threat::SharedScan::isScanLink(link)) co_return;
    QPointer guard(this);
    std::optional<threat::SharedScan::Request> request = co_await threat::SharedScan::take();
    if (!request) request = threat::SharedScan::requestFromLink(link);
    // Never push from inside the show event that delivered the start link.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!guard) co_return;
    ui::OrvoNavigator *navigator = ui::OrvoNavigator::of(this);
    if (!navigator) co_return;
    // A second link reuses the scanner already on top instead of stacking another.
    auto *scanner = qobject_cast<threat::ScannerScreen *>(navigator->top());
    if (scanner) {
        if (request) scanner->applyRequest(*request);
        co_return;
    }
    scanner = new threat::ScannerScreen;
    if (request) scanner->applyRequest(*request);
    emit scannerOpened(scanner);
    co_await navigator->push(scanner);
}

} // namespace orvo::shell
