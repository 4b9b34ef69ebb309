#pragma once
// A text input in the theme with its message line underneath (an error in the destructive
// colour). The field itself is a plain QLineEdit, reachable for focus and typing.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvo::ui {

class OrvoTextField : public QWidget
{
    Q_OBJECT
public:
    explicit OrvoTextField(const QString &hint, QWidget *parent = nullptr);

    QLineEdit *input() const { return edit; }
    QString text() const;
    void setText(const QString &text);
    // An empty text hides the message line.
    void setError(const QString &message);
    QString error() const { return errorMessage; }
    void setObscured(bool obscured);
    // Large centred spaced digits (one-time codes).
    void setCodeStyle(int maxLength);

signals:
    void textEdited(const QString &text);
    void textChanged(const QString &text);
    void returnPressed();

private:
    void restyle();

    QLineEdit *edit;
    QLabel *errorLabel;
    QString errorMessage;
    bool code = false;
};

} // namespace orvo::ui
