#pragma once
// Base of dialogs and bottom sheets: drawn inside the window over a dimming scrim, opened with
// open() (never a nested event loop) and closed with a value the opener awaits. While open it
// keeps the keyboard inside (Tab cycles through its own controls), starts on its default control
// and hands focus back to where it was when it closes.

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvo::ui {

class OrvoModal : public QWidget
{
    Q_OBJECT
public:
    // Shows over the window of `context`.
    explicit OrvoModal(QWidget *context);

    // Shows the modal and returns at once; `finished` carries the value.
    void open();
    // Opens and resumes with the value it closes with (invalid when dismissed).
    QCoro::Task<QVariant> openForResult();
    // Closes with `result`, once; the modal deletes itself afterwards.
    void done(const QVariant &result = {});
    bool isOpen() const { return opened && !closed; }
    // A click on the scrim or Escape dismisses, unless turned off.
    void setDismissible(bool value) { dismissible = value; }
    // The control focused on opening; without one, the first control that takes Tab.
    void setDefaultFocus(QWidget *control);
    // The controls Tab visits, in order.
    QList<QWidget *> tabStops() const;

    // The open modal over the window of `context`, topmost first, or null.
    static OrvoModal *topmost(QWidget *context);

signals:
    void finished(const QVariant &result);

protected:
    // The panel the subclass lays its content in.
    QWidget *panel() const { return body; }
    // Where the panel goes inside the modal's rectangle.
    virtual QRect panelGeometry() const = 0;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void relayout();
    // Without setDefaultFocus: the control focused on opening (dialogs pick their main action).
    virtual QWidget *initialFocus() const;

private:
    QWidget *body;
    QPointer<QWidget> defaultFocus;
    QPointer<QWidget> returnFocus;
    bool opened = false;
    bool closed = false;
    bool dismissible = true;
};

} // namespace orvo::ui
