#pragma once
// A plain page for a destination whose screen is not in this build yet: its title on the common
// background, and a back control when it is pushed on its own.

#include <QWidget>

namespace orvo::dashboard {

class ComingPage : public QWidget
{
    Q_OBJECT
public:
    ComingPage(const QString &title, bool embedded, QWidget *parent = nullptr);
    QString title() const { return heading; }

private:
    QString heading;
};

} // namespace orvo::dashboard
