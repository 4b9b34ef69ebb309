#pragma once
// The dialog the settings screen shows when its update check finds a newer version.

#include "app/update/update_status.h"
#include "app/ui/orvo_dialog.h"

#include <QCoro/QCoroTask>

namespace orvo::update {

class _UpdateAvailableDialog : public orvo::ui::OrvoDialog
{
    Q_OBJECT
public:
    _UpdateAvailableDialog(QWidget *context, const UpdateStatus &status);

    static QString titleFor(const UpdateStatus &status);
    static QString messageFor(const UpdateStatus &status);

    // Opens the dialog; true for "Download", false for "Later" or a dismissal.
    QCoro::Task<bool> ask();
};

} // namespace orvo::update
