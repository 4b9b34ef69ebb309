#pragma once
// The big connect control: blue "Secure my connection" when idle, dark "Disconnect" when
// connected, a small progress ring (and an optional "Working…") while busy, when it takes no taps.

#include "app/ui/orvo_pressable.h"

namespace orvo::ui {
class OrvoSpinner;
}

namespace orvo::dashboard {

class ConnectButton : public ui::OrvoPressable
{
    Q_OBJECT
public:
    enum class Look { idle, connected, busy };

    // `withIcons`: the wide layout's button (power and lightning icons, "Working…", a glow).
    ConnectButton(int height, bool withIcons, QWidget *parent = nullptr);

    void setLook(Look look);
    Look look() const { return shown; }
    // What it reads now ("" while the narrow button is busy).
    QString label() const;
    QSize sizeHint() const override { return {240, fixedHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    int fixedHeight;
    bool icons;
    Look shown = Look::idle;
    ui::OrvoSpinner *spinner;
};

} // namespace orvo::dashboard
