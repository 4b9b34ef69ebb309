/*
 * Runs the sign-in screen as a three-step QStackedWidget: the intro pager, the email and password
 * form, and the six-digit code form. The shown step follows the _Step value set in _setStep.
 * Password sign-in, code requests and code checks are coroutines that await Brain. Each one
 * returns at once while _busy is set, sets it before awaiting, and afterwards touches the widget
 * only if its QPointer guard is still set. Errors reach every _ErrorBanner through _setBannerError
 * and the fields' own error lines through the field setters. After a code is sent, a one-second
 * OrvoTimer counts _resendSeconds down from 30, and _updateResendButton keeps the resend button's
 * text and state in step with the countdown and with _busy.
 */
#include "app/account/auth_screen.h"

#include "app/account/busy_hint.h"
#include "app/account/error_banner.h"
#include "app/account/onboard_pager.h"
#include "app/account/onboard_pane.h"
#include "app/backend/brain.h"
#include "app/backend/client/backend_errors.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_assets.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_timer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace orvo::account {

using namespace std::chrono_literals;
using platform::HapticKind;
using platform::Platform;

const QString AuthScreen::kInvalidEmail = QStringLiteral("Enter a valid email address.");
const QString AuthScreen::kEnterPassword = QStringLiteral("Enter your password.");
// The banner text names the code alternative, while the password field's own line keeps the
// shorter kEnterPassword.
const QString AuthScreen::kEnterPasswordBanner =
    QStringLiteral("Enter your password to sign in (or tap \"Email me a 6-digit code instead\").");
const QString AuthScreen::kWrongPassword = QStringLiteral("Wrong email or password.");
const QString AuthScreen::kWrongPasswordBanner = QStringLiteral("Wrong email or password. Check your details and try again.");
const QString AuthScreen::kNoAccount =
    QStringLiteral("No Orvo account uses that email. Sign in with your password, or check the address.");
const QString AuthScreen::kCouldNotSend = QStringLiteral("Could not send the code. Check the email and try again.");
const QString AuthScreen::kShortCode = QStringLiteral("Enter the 6-digit code from your email.");
const QString AuthScreen::kCodeRefused = QStringLiteral("That code didn't work. Check it, or resend a new one.");

namespace {

const QString kDisclosure = QStringLiteral(
    "We only collect your email address and account status. Your browsing, traffic and DNS queries are never logged.");

// Longest address the mail standards allow, and a generous bound for a password.
constexpr int kMaxEmailLength = 254;
constexpr int kMaxPasswordLength = 128;

ui::OrvoLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new ui::OrvoLabel(text, font, color, parent, alignment);
    label->setWordWrap(true);
    return label;
}

// BrainException supplies its own toString; any other std::exception falls back to what(), read as
// UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *brain = dynamic_cast<const backend::BrainException *>(&error)) return brain->toString();
    return QString::fromUtf8(error.what());
}

} // namespace

// Only a refusal from the authentication service can say that no account uses the address; a
// transport failure ("Host … not found") must not read as one.
bool AuthScreen::_isNoAccountRefusal(const std::exception &error)
{
    const auto *refusal = dynamic_cast<const backend::AuthException *>(&error);
    if (!refusal) return false;
    // The description, code and message are joined and lower-cased, and the text must contain
    // "not" plus one of "found", "exist" or "signup". For example, a code of user_not_found
    // returns true, while "invalid email" returns false.
    const QString text = (describe(error) + u' ' + refusal->code + u' ' + refusal->message).toLower();
    return text.contains(QLatin1String("not")) &&
           (text.contains(QLatin1String("found")) || text.contains(QLatin1String("exist")) ||
            text.contains(QLatin1String("signup")));
}

namespace {

// The circular opened-letter icon above the code step's title.
class LetterBadge : public QWidget
{
public:
    explicit LetterBadge(QWidget *parent) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ui::OrvoTheme &theme = ui::orvoTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill and the edge are the primary colour at 16% and 45% opacity; the glyph is drawn
        // in the secondary colour.
        QColor fill = theme.primary;
        fill.setAlphaF(0.16f);
        QColor edge = theme.primary;
        edge.setAlphaF(0.45f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        // The ellipse is inset one pixel so the 1 px pen is not cut off at the widget's edges.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(theme.secondary);
        painter.setFont(theme.iconFont(32));
        painter.drawText(rect(), Qt::AlignCenter, QString(ui::icons::drafts));
    }
};

// A step's column inside a scroll area, centred and at most 440 wide.
QScrollArea *scrollable(QWidget *column, QWidget *parent)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The column is kept between 280 and 440 wide. Stretch 4 against 1 on each side gives it most
    // of the spare width until it reaches 440, and after that the sides share the rest.
    column->setMaximumWidth(440);
    column->setMinimumWidth(280);
    row->addWidget(column, 4);
    row->addStretch(1);
    auto *scroll = new QScrollArea(parent);
    // Not a tab stop: the controls inside are, and the area scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    return scroll;
}

ui::OrvoButton *button(const QString &text, const char *name, ui::OrvoButton::Style style, QWidget *parent)
{
    auto *made = new ui::OrvoButton(text, style, parent);
    made->setObjectName(QString::fromLatin1(name));
    // Only filled buttons get the fixed 54 px height; text buttons keep their own size.
    if (style == ui::OrvoButton::Style::filled)
        made->setFixedHeight(54);
    return made;
}

} // namespace

bool AuthScreen::_looksLikeEmail(const QString &input)
{
    const QString text = input.trimmed();
    const qsizetype at = text.indexOf(u'@');
    // The check fails when there is no @ or when it is the first character.
    if (at <= 0) return false;
    const qsizetype dot = text.indexOf(u'.', at);
    return dot >= at + 2 && !text.endsWith(u'.');
}

AuthScreen::AuthScreen(QWidget *parent) : QWidget(parent), _resendTimer(new ui::OrvoTimer(this))
{
    setObjectName(QStringLiteral("AuthScreen"));
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *background = new ui::OrvoBackground(page);
    outer->addWidget(background);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(0);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(10);
    auto *badge = new QLabel(page);
    badge->setObjectName(QStringLiteral("brandBadge"));
    // The device pixel ratio is passed with the 26 px size so the pixmap can match the screen's
    // density.
    badge->setPixmap(ui::roundedAsset(QStringLiteral("assets/brand/orvo_badge.png"), 26, 8, devicePixelRatioF()));
    badge->setFixedSize(26, 26);
    brand->addWidget(badge);
    auto *name = makeLabel(QStringLiteral("Orvo VPN"), theme.font(16, QFont::Bold, -0.2), theme.text, page);
    name->setObjectName(QStringLiteral("brandName"));
    // Word wrap is turned back off after makeLabel so the brand name stays on one line.
    name->setWordWrap(false);
    brand->addWidget(name);
    brand->addStretch(1);
    column->addLayout(brand);
    column->addSpacing(8);

    _steps = new QStackedWidget(page);
    // _setStep uses int(step) as the stack index, so this insertion order has to match the order
    // of _Step's values.
    _steps->addWidget(_buildIntro());
    _steps->addWidget(_buildEmail());
    _steps->addWidget(_buildCode());
    column->addWidget(_steps, 1);

    _resendTimer->setInterval(1s);
    // Each tick takes one second off without going below zero and stops the timer on reaching
    // zero, so a 30-second countdown ends after 30 ticks.
    connect(_resendTimer, &ui::OrvoTimer::timeout, this, [this] {
        _resendSeconds = qMax(0, _resendSeconds - 1);
        if (_resendSeconds == 0) _resendTimer->stop();
        _updateResendButton();
    });
    // This runs before the screen is shown, so _setStep's isVisible check skips the focus move and
    // showEvent places focus instead.
    _setStep(_Step::intro);
}

AuthScreen::~AuthScreen()
{
    _resendTimer->stop();
}

QWidget *AuthScreen::_buildIntro()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *intro = new QWidget;
    intro->setObjectName(QStringLiteral("introStep"));
    auto *column = new QVBoxLayout(intro);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _pager = new _Pager(intro);
    _pager->addPage(new _OnboardPane(QStringLiteral("Private. Fast. Yours."),
        QStringLiteral("A fast, secure tunnel between you and the internet. We never log what you do — your activity stays yours."),
        ui::icons::lock));
    _pager->addPage(new _OnboardPane(QStringLiteral("Threat Protection"),
        QStringLiteral("Blocks ads, trackers, malware and scam sites the moment you connect — across every app."),
        ui::icons::verifiedUser));
    _pager->addPage(new _OnboardPane(QStringLiteral("Dark Web Monitor"),
        QStringLiteral("Find out the second one of your passwords shows up in a real-world data breach."),
        ui::icons::radar));
    connect(_pager, &_Pager::pageChanged, this, [this](int page) { _page = page; });
    column->addWidget(_pager, 1);

    auto *banner = new _ErrorBanner(intro);
    // Registering the banner in _banners lets _setBannerError reach it along with the banners of
    // the two form steps.
    _banners.append(banner);
    column->addWidget(banner);

    auto *signInRow = new QHBoxLayout;
    signInRow->setSpacing(0);
    signInRow->addStretch(1);
    signInRow->addWidget(makeLabel(QStringLiteral("Have an account? "), theme.font(15), theme.muted.lighter(130), intro,
                                         Qt::AlignLeft | Qt::AlignVCenter));
    _signInLink = button(QStringLiteral("Sign In"), "goToSignInButton", ui::OrvoButton::Style::text, intro);
    _signInLink->setTextPx(15);
    connect(_signInLink, &ui::OrvoButton::clicked, this, &AuthScreen::_goToSignIn);
    signInRow->addWidget(_signInLink);
    signInRow->addStretch(1);
    column->addLayout(signInRow);

    auto *disclosure = makeLabel(kDisclosure, theme.font(12), theme.muted, intro, Qt::AlignHCenter);
    disclosure->setObjectName(QStringLiteral("disclosure"));
    column->addWidget(disclosure);
    _privacyLink = button(QStringLiteral("Privacy Policy"), "privacyButton", ui::OrvoButton::Style::text, intro);
    _privacyLink->setTextPx(12);
    // Assistive technology announces this control as a link rather than a button.
    ui::setAccessibleRole(_privacyLink, QAccessible::Link);
    connect(_privacyLink, &ui::OrvoButton::clicked, this, &AuthScreen::_openPrivacy);
    column->addWidget(_privacyLink, 0, Qt::AlignHCenter);
    return intro;
}

void AuthScreen::_addFeedback(QWidget *form, QVBoxLayout *column)
{
    auto *hint = new _BusyHint(form);
    // Both lists are filled once per form step, so _setBusy and _setBannerError update the hint
    // and banner on whichever step is showing.
    _busyHints.append(hint);
    column->addWidget(hint);
    auto *banner = new _ErrorBanner(form);
    _banners.append(banner);
    column->addWidget(banner);
    column->addSpacing(4);
}

QWidget *AuthScreen::_buildEmail()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("emailStep"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 24, 0, 8);
    column->setSpacing(12);

    column->addWidget(makeLabel(QStringLiteral("Sign in"), theme.font(30, QFont::Bold, -0.6), theme.text, form));
    column->addWidget(makeLabel(QStringLiteral("Enter your email and password — or get a one-time code instead."),
                                theme.font(15), theme.muted.lighter(130), form));
    column->addSpacing(12);

    _emailField = new ui::OrvoTextField(QStringLiteral("you@example.com"), form);
    _emailField->setObjectName(QStringLiteral("emailField"));
    _emailField->setFieldName(QStringLiteral("Email"));
    _emailField->setMaxLength(kMaxEmailLength);
    _emailField->input()->setObjectName(QStringLiteral("emailInput"));
    _emailField->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Typing clears only the field's own error; the banner is left as it was.
    connect(_emailField, &ui::OrvoTextField::textEdited, this, [this] { _setEmailError({}); });
    // Return in the email field moves on to the password instead of submitting.
    connect(_emailField, &ui::OrvoTextField::returnPressed, this, [this] { _passwordField->input()->setFocus(); });
    column->addWidget(_emailField);

    _passwordField = new ui::OrvoTextField(QStringLiteral("Password"), form);
    _passwordField->setObjectName(QStringLiteral("passwordField"));
    _passwordField->setFieldName(QStringLiteral("Password"));
    _passwordField->setMaxLength(kMaxPasswordLength);
    _passwordField->input()->setObjectName(QStringLiteral("passwordInput"));
    _passwordField->setObscured(true);
    // The hidden-text and sensitive-data hints ask on-screen keyboards not to learn or suggest the
    // password.
    _passwordField->input()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    connect(_passwordField, &ui::OrvoTextField::textEdited, this, [this] { _setPasswordError({}); });
    connect(_passwordField, &ui::OrvoTextField::returnPressed, this, [this] { _signInWithPassword(); });
    column->addWidget(_passwordField);

    _addFeedback(form, column);
    _signInButton = button(QStringLiteral("Sign in"), "signInButton", ui::OrvoButton::Style::filled, form);
    connect(_signInButton, &ui::OrvoButton::clicked, this, [this] { _signInWithPassword(); });
    column->addWidget(_signInButton);

    _codeButton = button(QStringLiteral("Email me a 6-digit code instead"), "codeButton", ui::OrvoButton::Style::text, form);
    connect(_codeButton, &ui::OrvoButton::clicked, this, [this] { _sendCode(); });
    column->addWidget(_codeButton, 0, Qt::AlignHCenter);

    _backButton = button(QStringLiteral("Back"), "backButton", ui::OrvoButton::Style::text, form);
    _backButton->setAccent(theme.muted.lighter(130));
    connect(_backButton, &ui::OrvoButton::clicked, this, &AuthScreen::_backToIntro);
    column->addWidget(_backButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The stack holds the centred scroll area that wraps the form, not the form itself.
    return scrollable(form, nullptr);
}

QWidget *AuthScreen::_buildCode()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("codeStep"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 24, 0, 8);
    column->setSpacing(12);

    column->addWidget(new LetterBadge(form), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(makeLabel(QStringLiteral("Enter your code"), theme.font(30, QFont::Bold, -0.6), theme.text, form,
                                Qt::AlignHCenter));
    _codeSubtitle = makeLabel(QString(), theme.font(15), theme.muted.lighter(130), form, Qt::AlignHCenter);
    _codeSubtitle->setObjectName(QStringLiteral("codeSubtitle"));
    column->addWidget(_codeSubtitle);
    column->addSpacing(12);

    _codeField = new ui::OrvoTextField(QStringLiteral("••••••"), form);
    _codeField->setObjectName(QStringLiteral("codeField"));
    _codeField->setFieldName(QStringLiteral("Six-digit code"));
    _codeField->input()->setObjectName(QStringLiteral("codeInput"));
    _codeField->setCodeStyle(6);
    // The validator admits at most six digits, so the field's text never holds anything else.
    _codeField->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _codeField));
    _codeField->input()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(_codeField, &ui::OrvoTextField::returnPressed, this, [this] { _verify(); });
    connect(_codeField, &ui::OrvoTextField::textChanged, this, [this](const QString &text) {
        // The form submits by itself once six digits are in, including from a paste. The _busy
        // check keeps a change during a request from starting a second one.
        if (text.trimmed().size() == 6 && !_busy) _verify();
    });
    column->addWidget(_codeField);

    _addFeedback(form, column);
    _verifyButton = button(QStringLiteral("Verify & continue"), "verifyButton", ui::OrvoButton::Style::filled, form);
    connect(_verifyButton, &ui::OrvoButton::clicked, this, [this] { _verify(); });
    column->addWidget(_verifyButton);

    _resendButton = button(QStringLiteral("Resend code"), "resendButton", ui::OrvoButton::Style::text, form);
    connect(_resendButton, &ui::OrvoButton::clicked, this, [this] { _sendCode(); });
    column->addWidget(_resendButton, 0, Qt::AlignHCenter);

    _changeEmailButton =
        button(QStringLiteral("Use a different email"), "changeEmailButton", ui::OrvoButton::Style::text, form);
    _changeEmailButton->setAccent(theme.muted.lighter(130));
    connect(_changeEmailButton, &ui::OrvoButton::clicked, this, &AuthScreen::_changeEmail);
    column->addWidget(_changeEmailButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return scrollable(form, nullptr);
}

bool AuthScreen::resendTimerRunning() const
{
    return _resendTimer->isActive();
}

void AuthScreen::setPage(int page)
{
    _pager->setCurrent(page);
}

void AuthScreen::_setStep(_Step step)
{
    _step = step;
    _steps->setCurrentIndex(int(step));
    // The new step starts where the user acts. (Not a focus proxy: a proxy would make the whole
    // screen a tab stop, and Tab from the last control would skip the pager.)
    QWidget *focused = QApplication::focusWidget();
    // Focus moves only when nothing has it, when the screen itself has it, or when it sits inside
    // the screen, so focus elsewhere in the window is left alone.
    if (isVisible() && (!focused || focused == this || isAncestorOf(focused)))
        _firstFocus()->setFocus(Qt::OtherFocusReason);
}

QWidget *AuthScreen::_firstFocus() const
{
    switch (_step) {
    case _Step::intro: return _signInLink;
    case _Step::email: return _emailField->input();
    case _Step::code: return _codeField->input();
    }
    return nullptr;
}

void AuthScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *focused = QApplication::focusWidget();
    // On showing, focus is moved in unless it already sits inside the screen.
    if (!focused || !isAncestorOf(focused)) _firstFocus()->setFocus(Qt::OtherFocusReason);
}

void AuthScreen::focusInEvent(QFocusEvent *event)
{
    // Whoever focuses the screen itself (the gate on showing it) lands where the user acts.
    QWidget::focusInEvent(event);
    // Passing the incoming reason on means a Tab into the screen arrives at the first control as
    // tab focus.
    _firstFocus()->setFocus(event->reason());
}

void AuthScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape goes one step back, as "Back" and "Use a different email" do.
    if (event->key() == Qt::Key_Escape && !_busy && _step != _Step::intro) {
        if (_step == _Step::email) _backToIntro();
        else _changeEmail();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthScreen::_setBusy(bool busy)
{
    _busy = busy;
    for (_BusyHint *hint : std::as_const(_busyHints)) hint->setVisible(busy);
    _signInButton->setBusy(busy);
    _verifyButton->setBusy(busy);
    // While a request runs, every navigation button is disabled and the filled buttons show their
    // own busy state. The resend button is refreshed last because its state also depends on the
    // countdown.
    for (ui::OrvoButton *button : {_signInLink, _codeButton, _backButton, _changeEmailButton}) button->setEnabled(!busy);
    _updateResendButton();
}

void AuthScreen::_setBannerError(const QString &text)
{
    _bannerError = text;
    for (_ErrorBanner *banner : std::as_const(_banners)) banner->setMessage(text);
}

void AuthScreen::_announceEmailError()
{
    // Only said out loud when no banner says it already.
    if (_bannerError.isEmpty() && !_emailError.isEmpty() && _emailField->isVisible())
        ui::announceAlert(_emailField->errorLabel());
}

void AuthScreen::_setEmailError(const QString &text)
{
    _emailError = text;
    _emailField->setError(text);
}

void AuthScreen::_setPasswordError(const QString &text)
{
    _passwordError = text;
    _passwordField->setError(text);
}

void AuthScreen::_clearMessages()
{
    _setBannerError({});
    _setEmailError({});
    _setPasswordError({});
}

void AuthScreen::_updateResendButton()
{
    // While counting, the button is disabled and shows the seconds left, such as "Resend code in
    // 12s". At zero it is enabled unless a request is running.
    if (_resendSeconds > 0) {
        _resendButton->setText(QStringLiteral("Resend code in %1s").arg(_resendSeconds));
        _resendButton->setEnabled(false);
    } else {
        _resendButton->setText(QStringLiteral("Resend code"));
        _resendButton->setEnabled(!_busy);
    }
    // The accessible name follows the visible text, and updateGeometry lets the layout resize to
    // the changing label width.
    _resendButton->setAccessibleName(_resendButton->text());
    _resendButton->updateGeometry();
}

void AuthScreen::_stopCountdown()
{
    _resendTimer->stop();
}

void AuthScreen::_goToSignIn()
{
    // The click is ignored while a request runs; _setBusy also disables the link during that time.
    if (_busy) return;
    Platform::instance().haptic(HapticKind::selectionClick);
    _setStep(_Step::email);
    _clearMessages();
    // This explicit focus covers the case where _setStep left focus where it was, such as when
    // focus sits outside the screen.
    _emailField->input()->setFocus(Qt::OtherFocusReason);
}

void AuthScreen::_openPrivacy()
{
    Platform::instance().haptic(HapticKind::selectionClick);
    // The privacy page address is built from the backend client's website base.
    const QUrl url = backend::Brain::instance().client().websiteUrl(QStringLiteral("/privacy.html"));
    // This coroutine is detached: its task is dropped and any failure to open the link is caught,
    // so the click never throws.
    [](QUrl target) -> QCoro::Task<> {
        try {
            co_await Platform::instance().launchUrl(target);
        } catch (...) {
        }
    }(url);
}

QCoro::Task<> AuthScreen::_signInWithPassword()
{
    if (_busy) co_return;
    const QString email = _emailField->text().trimmed();
    const QString password = _passwordField->text();
    // A validation failure sets both the field error and a banner and moves focus to the field at
    // fault; no request is made.
    if (!_looksLikeEmail(email)) {
        _setEmailError(kInvalidEmail);
        _setBannerError(kInvalidEmail);
        _emailField->input()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    if (password.isEmpty()) {
        _setPasswordError(kEnterPassword);
        _setBannerError(kEnterPasswordBanner);
        _passwordField->input()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    Platform::instance().haptic(HapticKind::lightImpact);
    _setBusy(true);
    // Clearing here removes errors left from an earlier attempt before the request starts.
    _clearMessages();
    // The guard tracks whether the screen was destroyed while the await was pending, and each path
    // after it checks the guard before touching members.
    QPointer guard(this);
    try {
        co_await backend::Brain::instance().signIn(email, password);
    } catch (...) {
        if (!guard) co_return;
        Platform::instance().haptic(HapticKind::heavyImpact);
        _setBusy(false);
        _setPasswordError(kWrongPassword);
        _setBannerError(kWrongPasswordBanner);
        _passwordField->input()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Signed in: the gate replaces this screen. Should it linger (no event), it must not stay busy.
    if (guard) _setBusy(false);
}

QCoro::Task<> AuthScreen::_sendCode()
{
    if (_busy) co_return;
    const QString email = _emailField->text().trimmed();
    // A bad address sets only the field error, with no banner. _announceEmailError then reads the
    // error aloud, but only if no banner text is set.
    if (!_looksLikeEmail(email)) {
        _setEmailError(kInvalidEmail);
        _announceEmailError();
        co_return;
    }
    Platform::instance().haptic(HapticKind::lightImpact);
    _setBusy(true);
    _clearMessages();
    QPointer guard(this);
    std::optional<QString> failure;
    bool noAccount = false;
    try {
        co_await backend::Brain::instance().requestEmailOtp(email);
    } catch (const std::exception &error) {
        failure = describe(error);
        noAccount = _isNoAccountRefusal(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure) {
        // The failure is logged before the guard check, so it is recorded even if the screen no
        // longer exists.
        backend::Brain::instance().logError(QStringLiteral("auth"), QStringLiteral("requestEmailOtp failed"), *failure);
        if (!guard) co_return;
        Platform::instance().haptic(HapticKind::heavyImpact);
        _setBusy(false);
        // A refusal recognised by _isNoAccountRefusal gets the no-account message; anything else,
        // transport errors included, gets kCouldNotSend.
        _setEmailError(noAccount ? kNoAccount : kCouldNotSend);
        // A resend runs from the code step, where the email step is not the shown page. Focus only
        // moves when the error can be seen on the email step.
        if (_step == _Step::email) _emailField->input()->setFocus(Qt::OtherFocusReason);
        _announceEmailError();
        co_return;
    }
    if (!guard) co_return;
    _setBusy(false);
    // _pendingEmail is the address that _verify later sends with the code, so editing the email
    // field afterwards does not change it.
    _pendingEmail = email;
    _codeSubtitle->setText(QStringLiteral("We sent a 6-digit code to ") + email + u'.');
    // The step changes first, then the 30-second countdown starts, and then the code input takes
    // focus. A resend from the code step restarts the countdown at 30.
    _setStep(_Step::code);
    _startResendCountdown();
    _codeField->input()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AuthScreen::_verify()
{
    if (_busy) co_return;
    const QString code = _codeField->text().trimmed();
    // The validator caps the text at six digits, so a shorter or empty code is the only invalid
    // case left.
    if (code.size() < 6) {
        _setBannerError(kShortCode);
        co_return;
    }
    Platform::instance().haptic(HapticKind::lightImpact);
    _setBusy(true);
    // Only the banner is cleared here; nothing in this flow sets an error on the code field.
    _setBannerError({});
    QPointer guard(this);
    try {
        co_await backend::Brain::instance().verifyEmailOtp(_pendingEmail, code);
    } catch (...) {
        if (!guard) co_return;
        Platform::instance().haptic(HapticKind::heavyImpact);
        _setBusy(false);
        // Every failure reads as a refused code, and the typed code stays in the field.
        _setBannerError(kCodeRefused);
        _codeField->input()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // On success nothing else changes here; busy is cleared only if the screen still exists.
    if (guard) _setBusy(false);
}

void AuthScreen::_startResendCountdown()
{
    // Stopping first makes the interval restart from now, so the first tick lands a full second
    // after the countdown begins.
    _resendTimer->stop();
    _resendSeconds = 30;
    _resendTimer->start();
    _updateResendButton();
}

void AuthScreen::_changeEmail()
{
    if (_busy) return;
    // The countdown stops and the seconds are zeroed, so a later send starts a fresh 30. The email
    // field keeps its text so it can be corrected.
    _stopCountdown();
    _codeField->input()->clear();
    _setStep(_Step::email);
    _setBannerError({});
    _resendSeconds = 0;
    _updateResendButton();
    _emailField->input()->setFocus(Qt::OtherFocusReason);
}

void AuthScreen::_backToIntro()
{
    if (_busy) return;
    _stopCountdown();
    _setStep(_Step::intro);
    // Unlike changing the email, going back to the intro also clears the field errors.
    _clearMessages();
    _resendSeconds = 0;
    _updateResendButton();
    // Out of the fields (no on-screen keyboard stays up), onto the intro's own action.
    _signInLink->setFocus(Qt::OtherFocusReason);
}

} // namespace orvo::account
