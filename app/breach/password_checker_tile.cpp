/*
 * A password field with an eye button, a Check button and a status line of icon, headline and
 * explanation. The shown state lives in _checking, _result and _checkError. Every change goes
 * through _render, which derives the border, icon, texts and button state from them and emits
 * stateChanged. _runCheck asks Brain for the answer asynchronously. Each edit bumps _generation
 * and clears the state, so an answer that arrives for older text is dropped.
 */
#include "app/breach/password_checker_tile.h"

#include "app/backend/brain.h"
#include "app/breach/code_point_limit.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icon_button.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvo::breach {

using namespace Qt::StringLiterals;
using backend::Brain;
using backend::BrainException;
using backend::PasswordCheckResult;
using ui::orvoTheme;

namespace {
const QString kHint = u"Type a password to check"_s;
const QString kCheck = u"Check"_s;
const QString kChecking = u"Checking\u2026"_s;
const QString kCouldNotCheck = u"Couldn't check"_s;
const QString kIdle = u"Check any password"_s;
// The digest does leave the device, so the note says what is sent instead of promising secrecy.
const QString kHashNote = u"Only its SHA-1 hash is sent for the check, never the password itself."_s;
const QString kIdleNote = u"Press Enter or Check. "_s + kHashNote;
const QString kLeakedNote = u"Stop using this password. Change it everywhere it appears."_s;
const QString kClean = u"Not found in any breach"_s;
const QString kCleanNote = u"Looks unique. Keep it strong and one-site-only."_s;

// Rounds to the nearest tenth in integers. For 1,250 with unit 1,000: unit/10 is 100, the quotient
// is 12 and the remainder 50, and 50*2 >= 100 rounds it up to 13, giving "1.3k".
QString oneDecimal(qint64 count, qint64 unit, const QString &suffix)
{
    // Integer rounding, so 999,950 becomes 1000.0k exactly as the quotient rounds.
    const qint64 tenths = count / (unit / 10) + ((count % (unit / 10)) * 2 >= unit / 10 ? 1 : 0);
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) + suffix;
}
} // namespace

_PasswordCheckerTile::_PasswordCheckerTile(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"PasswordCheckerTile"_s);
    const auto &theme = orvoTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(10);
    _fieldBox = new QWidget(this);
    _fieldBox->setObjectName(u"passwordBox"_s);
    _fieldBox->setFixedHeight(52);
    auto *boxLayout = new QHBoxLayout(_fieldBox);
    boxLayout->setContentsMargins(16, 0, 4, 0);
    boxLayout->setSpacing(4);
    _input = new QLineEdit(_fieldBox);
    _input->setObjectName(u"passwordInput"_s);
    _input->setPlaceholderText(kHint);
    _input->setAccessibleName(kHint);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(15);
    _input->setFont(mono);
    _input->setFrame(false);
    _input->setValidator(new CodePointLimit(kMaxPasswordLength, _input));
    // Sensitive-data hints, no prediction and no context menu keep the input method and the copy
    // menu away from the password.
    _input->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _input->setContextMenuPolicy(Qt::NoContextMenu);
    _input->setStyleSheet(u"QLineEdit { background: transparent; color: %1; border: none;"
                          " selection-background-color: %2; lineedit-password-character: 8226; }"_s.arg(
                              theme.text.name(), theme.primary.name()));
    // Focus changes on the field reach eventFilter, which re-renders so the border follows focus.
    _input->installEventFilter(this);
    boxLayout->addWidget(_input, 1);
    _eye = new ui::OrvoIconButton(ui::icons::visibility, u"Show password"_s, _fieldBox, 40, 20);
    _eye->setObjectName(u"eyeButton"_s);
    _eye->setColor(theme.muted);
    boxLayout->addWidget(_eye);
    fieldRow->addWidget(_fieldBox, 1);

    _check = new ui::OrvoButton(kCheck, ui::OrvoButton::Style::filled, this);
    _check->setObjectName(u"checkButton"_s);
    _check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _check->setFixedSize(92, 52);
    // A click leaves the focus in the field; otherwise disabling the busy button hands it back with
    // the whole password selected, and the next key would replace it.
    _check->setFocusPolicy(Qt::TabFocus);
    fieldRow->addWidget(_check);
    column->addLayout(fieldRow);

    auto *status = new QHBoxLayout;
    status->setSpacing(12);
    auto *iconBox = new QWidget(this);
    iconBox->setFixedSize(26, 26);
    // The icon (24 pixels at offset 1) and the spinner (20 pixels at offset 3) are both centred in
    // the 26-pixel box; _render shows only one of them.
    _statusIcon = new ui::OrvoIcon(ui::icons::password, 24, theme.muted, iconBox);
    _statusIcon->setObjectName(u"statusIcon"_s);
    _statusIcon->move(1, 1);
    _spinner = new ui::OrvoSpinner(20, iconBox);
    _spinner->setObjectName(u"checkSpinner"_s);
    _spinner->move(3, 3);
    _spinner->hide();
    status->addWidget(iconBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    _headline = new QLabel(this);
    _headline->setObjectName(u"checkHeadline"_s);
    _headline->setFont(theme.font(15, QFont::DemiBold));
    _headline->setTextFormat(Qt::PlainText);
    texts->addWidget(_headline);
    _explanation = new QLabel(this);
    _explanation->setObjectName(u"checkExplanation"_s);
    _explanation->setFont(theme.small());
    _explanation->setWordWrap(true);
    // A failure's text comes from the backend.
    _explanation->setTextFormat(Qt::PlainText);
    _explanation->setStyleSheet(u"color: %1;"_s.arg(theme.muted.name()));
    texts->addWidget(_explanation);
    status->addLayout(texts, 1);
    column->addLayout(status);

    connect(_input, &QLineEdit::textChanged, this, &_PasswordCheckerTile::_onChanged);
    // The returned task is not awaited here: the coroutine runs on its own and reports through
    // _render.
    connect(_input, &QLineEdit::returnPressed, this, [this] { _runCheck(); });
    connect(_check, &QAbstractButton::clicked, this, [this] { _runCheck(); });
    connect(_eye, &QAbstractButton::clicked, this, [this] { _setObscured(!_obscured); });
    // Starts obscured, then renders once so the idle headline and a disabled Check button show
    // before any input.
    _setObscured(true);
    _render();
}

QString _PasswordCheckerTile::_fmt(qint64 count)
{
    // Thresholds: 999 prints as "999", 1,000 as "1.0k" and 2,500,000 as "2.5M".
    if (count >= 1'000'000) return oneDecimal(count, 1'000'000, u"M"_s);
    if (count >= 1'000) return oneDecimal(count, 1'000, u"k"_s);
    return QString::number(count);
}

QString _PasswordCheckerTile::headline() const
{
    if (_checking) return kChecking;
    if (_checkError) return kCouldNotCheck;
    if (!_result) return kIdle;
    if (_result->leaked)
        return u"Found in "_s + _fmt(_result->count) + (_result->count == 1 ? u" breach"_s : u" breaches"_s);
    return kClean;
}

QString _PasswordCheckerTile::explanation() const
{
    if (_checking) return kHashNote;
    // A failure shows its message as it was caught.
    if (_checkError) return *_checkError;
    if (!_result) return kIdleNote;
    return _result->leaked ? kLeakedNote : kCleanNote;
}

QColor _PasswordCheckerTile::_stateColor() const
{
    const auto &theme = orvoTheme();
    if (_checking) return theme.muted;
    if (_checkError) return theme.danger;
    if (!_result) return theme.muted;
    return _result->leaked ? theme.danger : theme.good;
}

void _PasswordCheckerTile::_onChanged(const QString &)
{
    // What is shown belongs to the text that was checked; a new text has no answer yet.
    ++_generation;
    // Clearing _checking lets a new check start at once; the pending one is then dropped through
    // the bumped generation.
    _checking = false;
    _result.reset();
    _checkError.reset();
    _render();
}

QCoro::Task<> _PasswordCheckerTile::_runCheck()
{
    const QString password = _input->text();
    // An empty field or a running check does nothing. The button is disabled in both cases, but
    // Enter still reaches here.
    if (password.isEmpty() || _checking) co_return;
    // Captured before the await; any edit during it changes _generation.
    const quint64 generation = _generation;
    _checking = true;
    _checkError.reset();
    _render();

    // The tile may be destroyed while the request is pending; the guard turns null then, and the
    // coroutine stops before touching members.
    QPointer guard(this);
    std::optional<PasswordCheckResult> answer;
    QString failure;
    // Two failure kinds: a Brain error carries its own message, and any other standard exception
    // is turned into text by describe.
    try {
        answer = co_await Brain::instance().checkPassword(password);
    } catch (const BrainException &error) {
        failure = error.error;
    } catch (const std::exception &error) {
        failure = backend::describe(error);
    }
    // An answer, or a failure, for a text that is no longer in the field is never shown.
    if (!guard || generation != _generation || _input->text() != password) co_return;
    _checking = false;
    if (answer) {
        _result = answer;
        _checkError.reset();
    } else {
        // A failure keeps any earlier result, but the error is checked first everywhere, so it is
        // what shows.
        _checkError = failure;
    }
    _render();
}

void _PasswordCheckerTile::_setObscured(bool obscured)
{
    _obscured = obscured;
    _input->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The eye shows the action it offers: an open eye while the text is hidden.
    _eye->setGlyph(obscured ? ui::icons::visibility : ui::icons::visibilityOff);
    _eye->setAccessibleName(obscured ? u"Show password"_s : u"Hide password"_s);
}

bool _PasswordCheckerTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) _render();
    // Returns the base result, so the focus events still reach the field.
    return QWidget::eventFilter(watched, event);
}

void _PasswordCheckerTile::_render()
{
    const auto &theme = orvoTheme();
    const QColor state = _stateColor();
    QColor focusBorder = state;
    // Focused, the border is the state colour at 60 % opacity, written as #AARRGGBB; unfocused it
    // is a faint white.
    focusBorder.setAlphaF(0.6f);
    const QString border = _input->hasFocus() ? focusBorder.name(QColor::HexArgb) : u"rgba(255,255,255,28)"_s;
    _fieldBox->setStyleSheet(u"#passwordBox { background: %1; border: 1.5px solid %2; border-radius: 14px; }"_s.arg(
        theme.surface.name(), border));

    _spinner->setVisible(_checking);
    _statusIcon->setVisible(!_checking);
    // Error beats result for the icon, the same order the headline and explanation use.
    QChar glyph = ui::icons::password;
    if (_checkError) glyph = ui::icons::errorOutline;
    else if (_result) glyph = _result->leaked ? ui::icons::warningAmber : ui::icons::gppGood;
    _statusIcon->setGlyph(glyph);
    _statusIcon->setColor(state);

    // The headline keeps the text colour while checking and when idle; only an error or an answer
    // colours it.
    const bool grey = _checking || (!_checkError && !_result);
    _headline->setText(headline());
    _headline->setStyleSheet(u"color: %1;"_s.arg((grey ? theme.text : state).name()));
    _explanation->setText(explanation());
    // Check works only when there is text and no check is running.
    _check->setEnabled(!_checking && !_input->text().isEmpty());
    // Emitted on every render, focus changes included, not only when the answer changes.
    emit stateChanged();
}

} // namespace orvo::breach
