#pragma once
// The strip above the wide home layout that offers an optional update.

#include "app/update/update_status.h"

#include <QWidget>

#include <functional>

namespace orvo::update {

class OrvoUpdateBanner : public QWidget
{
    Q_OBJECT
public:
    OrvoUpdateBanner(UpdateStatus status, std::function<void()> onDismiss, QWidget *parent = nullptr);

    static QString message(const UpdateStatus &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UpdateStatus status;
};

} // namespace orvo::update
