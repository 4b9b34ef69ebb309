#pragma once
// A widget that frames exactly one child, which it can swap: the base of the page background and
// the card panel.

#include <QWidget>

namespace orvo::ui {

class OrvoSingleChild : public QWidget
{
    Q_OBJECT
public:
    // The previous child is deleted once control returns to the event loop.
    void setChild(QWidget *child);
    QWidget *child() const { return content; }

protected:
    OrvoSingleChild(int margin, QWidget *parent);

private:
    QWidget *content = nullptr;
};

} // namespace orvo::ui
