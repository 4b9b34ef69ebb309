#pragma once
// The theme's buttons: filled (primary actions), outlined, and text buttons; a busy button shows
// a spinner instead of its label and takes no clicks.

#include "app/ui/orvo_pressable.h"

#include <QColor>

namespace orvo::ui {

class OrvoSpinner;

class OrvoButton : public OrvoPressable
{
    Q_OBJECT
public:
    enum class Style { filled, outlined, text };

    explicit OrvoButton(const QString &label, Style style = Style::filled, QWidget *parent = nullptr);

    Style style() const { return buttonStyle; }
    void setBusy(bool busy);
    bool isBusy() const { return busy; }
    // Text buttons default to the secondary accent; a screen may tint one (e.g. a destructive action).
    void setAccent(const QColor &color);
    void setTextPx(int px);
    // An icon glyph from the icon font, drawn before the label.
    void setIconGlyph(QChar glyph);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Style buttonStyle;
    bool busy = false;
    QColor accent;
    int textPx;
    QChar icon;
    OrvoSpinner *spinner = nullptr;
};

} // namespace orvo::ui
