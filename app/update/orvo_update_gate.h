#pragma once
// The full screen that replaces the home screen while an update is required: it offers only the
// download.

#include "app/update/update_status.h"

#include <QWidget>

class QVBoxLayout;

namespace orvo::update {

class OrvoUpdateGate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;

    explicit OrvoUpdateGate(UpdateStatus status, QWidget *parent = nullptr);

    static QString message(const UpdateStatus &status);

    // A further control under the download button, for what must stay reachable behind the gate
    // (taking a running tunnel down). The gate takes ownership.
    void addControl(QWidget *control);

private:
    QVBoxLayout *controls = nullptr;
};

} // namespace orvo::update
