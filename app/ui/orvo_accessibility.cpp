/*
 * Lets a widget choose its accessible role through a dynamic property. The first setAccessibleRole
 * call installs a factory that builds a RoleAccessible for any widget carrying that property.
 * announceAlert raises an Alert event and also passes the widget's accessible name to an optional
 * listener, which is kept in a function-local static.
 */
#include "app/ui/orvo_accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>

namespace orvo::ui {

namespace {

constexpr const char *kRoleProperty = "orvoAccessibleRole";

class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        QString value = QAccessibleWidget::text(kind);
        // When no accessible name is set, a QLabel is named by its text.
        if (kind == QAccessible::Name && value.isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget())) value = label->text();
        }
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // For a button, checkable, checked and pressed are read from the button each time the
        // state is asked for.
        if (const QAbstractButton *pressable = button()) {
            state.checkable = pressable->isCheckable();
            state.checked = pressable->isChecked();
            state.pressed = pressable->isDown();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press is put first, so a button with a chosen role still offers it as its first action.
        if (button()) names.prepend(QAccessibleActionInterface::pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        QAbstractButton *pressable = button();
        if (pressable && name == QAccessibleActionInterface::pressAction()) {
            // A disabled button takes the press without clicking and without falling back to the
            // base action.
            if (pressable->isEnabled()) pressable->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Returning null for widgets without the property leaves them to Qt's other sources of
    // interfaces. The role is stored as an int and cast back here.
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
}

std::function<void(QWidget *, const QString &)> &alertListener()
{
    static std::function<void(QWidget *, const QString &)> listener;
    return listener;
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    // The static initialised by a lambda installs the factory once, on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kRoleProperty, int(role));
    // Setting a name or text reads the widget for accessibility and keeps what it read; drop an
    // interface made before the role was known.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget); made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announceAlert(QWidget *widget)
{
    if (!widget) return;
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    if (alertListener()) {
        // The listener gets the name a screen reader would read, or an empty string when no
        // interface exists.
        QAccessibleInterface *source = QAccessible::queryAccessibleInterface(widget);
        alertListener()(widget, source ? source->text(QAccessible::Name) : QString());
    }
}

void setAlertListener(std::function<void(QWidget *widget, const QString &text)> listener)
{
    alertListener() = std::move(listener);
}

} // namespace orvo::ui
