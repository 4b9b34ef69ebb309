#pragma once
// One row of an account card: an optional icon in a tinted square, a title, an optional grey
// subtitle and a trailing mark. The whole row is the tap target; a busy row shows a small spinner
// in place of its mark and takes no taps.

#include "app/ui/orvo_pressable.h"

#include <QColor>

class QLabel;
class QHBoxLayout;

namespace orvo::ui {
class OrvoIcon;
class OrvoSpinner;
} // namespace orvo::ui

namespace orvo::account {

class AccountRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    enum class Trailing { none, chevron, external, copy };

    AccountRow(const QString &title, const QString &subtitle, int titlePx, QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setTitleColor(const QColor &color);
    void setSubtitle(const QString &text);
    QString title() const;
    QString subtitle() const;
    // The icon square at the start, tinted with `tint`.
    void setIcon(QChar glyph, const QColor &tint);
    void setTrailing(Trailing trailing);
    // A control at the end instead of a mark (the row stays the tap target around it).
    void setTrailingWidget(QWidget *widget);
    // A row that only shows information: no hand cursor, no taps, no focus.
    void setTappable(bool tappable);
    bool isTappable() const { return tappable; }
    void setBusy(bool busy, const QColor &spinnerColor);
    bool isBusy() const { return busy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateEnabled();

    QHBoxLayout *row;
    QLabel *titleLabel;
    QLabel *subtitleLabel;
    ui::OrvoIcon *mark = nullptr;
    ui::OrvoSpinner *spinner = nullptr;
    bool tappable = true;
    bool busy = false;
};

} // namespace orvo::account
