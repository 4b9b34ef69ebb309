#pragma once
// A centred dialog: title, message and a row of buttons, each closing it with its own value.

#include "app/ui/orvo_button.h"
#include "app/ui/orvo_modal.h"

#include <QList>

class QVBoxLayout;
class QHBoxLayout;

namespace orvo::ui {

class OrvoDialog : public OrvoModal
{
    Q_OBJECT
public:
    OrvoDialog(QWidget *context, const QString &title, const QString &message);

    // Adds a button that closes the dialog with `value`; buttons line up right, in order.
    OrvoButton *addAction(const QString &label, const QVariant &value,
                          OrvoButton::Style style = OrvoButton::Style::text);
    // Extra content between the message and the buttons.
    void addContent(QWidget *content);
    // The action focused on opening; without one, the filled or outlined action, else the first
    // (usually the harmless one: "Cancel", "Later").
    void setDefaultAction(OrvoButton *action) { setDefaultFocus(action); }
    QString title() const { return heading; }
    QString message() const { return text; }

protected:
    QRect panelGeometry() const override;
    void paintEvent(QPaintEvent *event) override;
    QWidget *initialFocus() const override;

private:
    QList<OrvoButton *> buttons;
    QString heading;
    QString text;
    QVBoxLayout *column;
    QHBoxLayout *actions;
};

} // namespace orvo::ui
