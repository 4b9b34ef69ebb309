#pragma once
// The hint box shown while a sign-in request runs: a small spinner and "One moment…".

#include <QWidget>

namespace orvo::account {

class _BusyHint : public QWidget
{
    Q_OBJECT
public:
    static const QString kText;
    explicit _BusyHint(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvo::account
