#pragma once
// The rounded error box of the sign-in steps: an error icon and the message in the destructive
// colour on a dark red ground. Hidden while there is no message; a new message is announced to
// screen readers as an alert.

#include <QWidget>

namespace orvo::ui {
class OrvoLabel;
}

namespace orvo::account {

class _ErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit _ErrorBanner(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::OrvoLabel *text;
};

} // namespace orvo::account
