#pragma once
// A text input in the theme with its message line underneath (an error in the destructive
// colour). The field itself is a plain QLineEdit, reachable for focus and typing.

#include <QWidget>

class QLineEdit;

namespace orvo::ui {

class OrvoLabel;

class OrvoTextField : public QWidget
{
    Q_OBJECT
public:
    // `hint` is the grey text shown while empty; it is also the field's accessible name until
    // setFieldName gives it a real one.
    explicit OrvoTextField(const QString &hint, QWidget *parent = nullptr);

    // What a screen reader calls the field ("Email"), as opposed to the hint ("you@example.com").
    void setFieldName(const QString &name);
    void setMaxLength(int maxLength);
    QLineEdit *input() const { return edit; }
    QString text() const;
    void setText(const QString &text);
    // An empty text hides the message line.
    void setError(const QString &message);
    QString error() const { return errorMessage; }
    // The message line (for announcing it when nothing else says the same).
    OrvoLabel *errorLabel() const { return errorView; }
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
    OrvoLabel *errorView;
    QString errorMessage;
    bool code = false;
};

} // namespace orvo::ui
