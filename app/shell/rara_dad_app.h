#pragma once
// The root of the user interface: the root navigator (the one of navigatorKey) with AuthGate as
// its first page.

#include <QWidget>

namespace orvo::ui {
class OrvoNavigator;
}

namespace orvo::shell {

class RaraDadApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Orvo VPN";

    explicit RaraDadApp(QWidget *parent = nullptr);
    ~RaraDadApp() override;

    ui::OrvoNavigator *navigator() const { return root; }

private:
    ui::OrvoNavigator *root;
};

} // namespace orvo::shell
