#pragma once
// The bottom sheet in which the user types an address to monitor. Closes with the trimmed address
// (a QString) once it looks like one, or with nothing when dismissed.

#include "app/ui/orvo_bottom_sheet.h"

namespace orvo::ui {
class OrvoButton;
class OrvoTextField;
} // namespace orvo::ui

namespace orvo::breach {

class AddEmailSheet : public ui::OrvoBottomSheet
{
    Q_OBJECT
public:
    // The longest address a mail system accepts.
    static constexpr int kMaxEmailLength = 254;

    explicit AddEmailSheet(QWidget *context);
    ~AddEmailSheet() override;

    // One "@", no white space, a dot after the "@" with characters on both sides; at most 254 characters.
    static bool _isValidEmail(const QString &trimmed);

    ui::OrvoTextField *field() const { return _field; }
    ui::OrvoButton *submitButton() const { return _submit; }
    QString emailError() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _submitEmail();
    void _showError(const QString &message);

    ui::OrvoTextField *_field;
    ui::OrvoButton *_submit;
};

} // namespace orvo::breach
