#pragma once
// What screen readers hear beyond a widget's name: a role of our choosing for custom-drawn
// widgets (a link, an alert, a dialog), and alerts announced as they appear.

#include <QAccessible>

class QWidget;

namespace orvo::ui {

// Exposes `widget` with `role` (a button keeps its press action and checked state). Set it before
// the widget is first shown; accessibility services cache what they read.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// Announces `widget` (an error banner, a notice) as an alert, with its accessible name as the text.
void announceAlert(QWidget *widget);

} // namespace orvo::ui
