#pragma once
// What a signed-out user sees: an introduction with three onboarding pages, then e-mail and
// password, or a one-time code sent by e-mail. A successful sign-in publishes an authentication
// event and the gate replaces this screen; it never navigates itself.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>

class QStackedWidget;
class QVBoxLayout;

namespace orvo::ui {
class OrvoButton;
class OrvoLabel;
class OrvoTextField;
class OrvoTimer;
} // namespace orvo::ui

namespace orvo::account {

class _ErrorBanner;
class _BusyHint;
class _Pager;

class AuthScreen : public QWidget
{
    Q_OBJECT
public:
    enum class _Step { intro, email, code };

    // The texts of the screen, spelled as shown.
    static const QString kInvalidEmail;
    static const QString kEnterPassword;
    static const QString kEnterPasswordBanner;
    static const QString kWrongPassword;
    static const QString kWrongPasswordBanner;
    static const QString kNoAccount;
    static const QString kCouldNotSend;
    static const QString kShortCode;
    static const QString kCodeRefused;

    explicit AuthScreen(QWidget *parent = nullptr);
    ~AuthScreen() override;

    static bool _looksLikeEmail(const QString &text);
    // A refusal of the authentication service saying no account uses the address.
    static bool _isNoAccountRefusal(const std::exception &error);

    _Step step() const { return _step; }
    int page() const { return _page; }
    bool busy() const { return _busy; }
    QString bannerError() const { return _bannerError; }
    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }
    QString pendingEmail() const { return _pendingEmail; }
    int resendSeconds() const { return _resendSeconds; }
    bool resendTimerRunning() const;

    void setPage(int page);

    // The actions, as the buttons run them.
    void _goToSignIn();
    QCoro::Task<> _signInWithPassword();
    QCoro::Task<> _sendCode();
    QCoro::Task<> _verify();
    void _startResendCountdown();
    void _changeEmail();
    void _backToIntro();

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *_buildIntro();
    QWidget *_buildEmail();
    QWidget *_buildCode();
    // The busy hint and the error banner under a step's fields.
    void _addFeedback(QWidget *form, QVBoxLayout *column);
    void _openPrivacy();
    void _setStep(_Step step);
    void _setBusy(bool busy);
    void _setBannerError(const QString &text);
    void _setEmailError(const QString &text);
    void _announceEmailError();
    // Where the keyboard starts on the step shown.
    QWidget *_firstFocus() const;
    void _setPasswordError(const QString &text);
    void _clearMessages();
    void _updateResendButton();
    void _stopCountdown();

    _Step _step = _Step::intro;
    int _page = 0;
    bool _busy = false;
    QString _bannerError;
    QString _emailError;
    QString _passwordError;
    QString _pendingEmail;
    int _resendSeconds = 0;
    ui::OrvoTimer *_resendTimer = nullptr;

    QStackedWidget *_steps = nullptr;
    _Pager *_pager = nullptr;
    ui::OrvoTextField *_emailField = nullptr;
    ui::OrvoTextField *_passwordField = nullptr;
    ui::OrvoTextField *_codeField = nullptr;
    ui::OrvoButton *_signInLink = nullptr;
    ui::OrvoButton *_privacyLink = nullptr;
    ui::OrvoButton *_signInButton = nullptr;
    ui::OrvoButton *_codeButton = nullptr;
    ui::OrvoButton *_backButton = nullptr;
    ui::OrvoButton *_verifyButton = nullptr;
    ui::OrvoButton *_resendButton = nullptr;
    ui::OrvoButton *_changeEmailButton = nullptr;
    ui::OrvoLabel *_codeSubtitle = nullptr;
    QList<_ErrorBanner *> _banners;
    QList<_BusyHint *> _busyHints;
};

} // namespace orvo::account
