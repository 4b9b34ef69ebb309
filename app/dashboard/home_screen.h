#pragma once
// The signed-in side of the gate. For now a simple page on the dashboard chrome: who is signed
// in and a way to sign out.

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvo::ui {
class OrvoButton;
}

namespace orvo::dashboard {

class OrvoSideRail;

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);

    QCoro::Task<> _signOut();
    ui::OrvoButton *signOutButton() const { return signOut; }

private:
    bool busy = false;
    OrvoSideRail *rail;
    ui::OrvoButton *signOut;
};

} // namespace orvo::dashboard
