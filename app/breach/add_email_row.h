#pragma once
// The last row of the e-mail card, which opens the add-address sheet. While an address is being
// added it shows a progress ring instead of its icon and takes no taps.

#include "app/ui/orvo_pressable.h"

class QLabel;

namespace orvo::ui {
class OrvoIcon;
class OrvoSpinner;
} // namespace orvo::ui

namespace orvo::breach {

class AddEmailRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    explicit AddEmailRow(bool firstAddress, QWidget *parent = nullptr);

    void setAdding(bool adding);
    bool isAdding() const { return adding; }
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool adding = false;
    ui::OrvoIcon *icon;
    ui::OrvoSpinner *spinner;
    QLabel *text;
};

} // namespace orvo::breach
