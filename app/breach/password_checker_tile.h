#pragma once
// The card in which the user checks whether a password is found in known data breaches. Only the
// password's SHA-1 digest leaves the device, and only when the user asks for a check (Enter or
// "Check"), never while typing.

#include "app/backend/password_check_result.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;

namespace orvo::ui {
class OrvoButton;
class OrvoIcon;
class OrvoIconButton;
class OrvoSpinner;
} // namespace orvo::ui

namespace orvo::breach {

class _PasswordCheckerTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPasswordLength = 128;

    explicit _PasswordCheckerTile(QWidget *parent = nullptr);

    // 999, 1.0k, 23.5k, 2.5M: one decimal, rounded to the nearest, kept when zero.
    static QString _fmt(qint64 count);

    bool obscured() const { return _obscured; }
    bool checking() const { return _checking; }
    const std::optional<backend::PasswordCheckResult> &result() const { return _result; }
    const std::optional<QString> &checkError() const { return _checkError; }
    QString headline() const;
    QString explanation() const;

    QLineEdit *input() const { return _input; }
    ui::OrvoButton *checkButton() const { return _check; }
    ui::OrvoIconButton *eyeButton() const { return _eye; }

    // Checks the text now in the field; does nothing while a check of it runs.
    QCoro::Task<> _runCheck();

signals:
    // After every change of what the tile shows.
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onChanged(const QString &text);
    void _setObscured(bool obscured);
    void _render();
    QColor _stateColor() const;

    bool _obscured = true;
    bool _checking = false;
    std::optional<backend::PasswordCheckResult> _result;
    std::optional<QString> _checkError;
    // Every edit starts a new generation: an answer for an older one is never shown.
    quint64 _generation = 0;

    QWidget *_fieldBox;
    QLineEdit *_input;
    ui::OrvoIconButton *_eye;
    ui::OrvoButton *_check;
    ui::OrvoIcon *_statusIcon;
    ui::OrvoSpinner *_spinner;
    QLabel *_headline;
    QLabel *_explanation;
};

} // namespace orvo::breach
