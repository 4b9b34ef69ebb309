#pragma once
// What screen readers hear beyond a widget's name: a role of our choosing for custom-drawn
// widgets (a link, an alert, a dialog), and alerts announced as they appear.

#include <QAccessible>

#include <functional>

class QWidget;

namespace orvo::ui {

// Exposes `widget` with `role` (a button keeps its press action and checked state). Best set in
// the widget's constructor, before a screen reader has seen it.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// Announces `widget` (an error banner, a notice) as an alert, with its accessible name as the text.
void announceAlert(QWidget *widget);
// Also hands every alert to `listener` (an on-screen log; tests, where no screen reader runs and
// the platform drops the events); an empty one stops it.
void setAlertListener(std::function<void(QWidget *widget, const QString &text)> listener);

} // namespace orvo::ui
