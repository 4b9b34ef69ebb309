#pragma once
// The theme's buttons: filled (primary actions), outlined, and text buttons; a busy button shows
// a spinner instead of its label and takes no clicks. Busy and disabled are kept apart: a button
// its screen disabled stays disabled when it stops being busy.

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
    // The screen's own wish, apart from busy; isEnabled() is false while either says so.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    bool isEnabledWhenIdle() const { return wantsEnabled; }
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
    void changeEvent(QEvent *event) override;

private:
    void applyEnabled();

    Style buttonStyle;
    bool busy = false;
    bool wantsEnabled = true;
    bool applying = false;
    QColor accent;
    int textPx;
    QChar icon;
    OrvoSpinner *spinner = nullptr;
};

} // namespace orvo::ui
