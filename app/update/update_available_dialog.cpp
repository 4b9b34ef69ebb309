/*
 * Builds the optional-update prompt on OrvoDialog: the title carries the version name when known,
 * the body is the notes or a default message, and Later and Download are the two actions. ask
 * opens it and turns the dialog's result into a bool.
 */
#include "app/update/update_available_dialog.h"

#include <QLabel>

namespace orvo::update {

using namespace Qt::StringLiterals;

_UpdateAvailableDialog::_UpdateAvailableDialog(QWidget *context, const UpdateStatus &status)
    : OrvoDialog(context, titleFor(status), messageFor(status))
{
    setObjectName(u"_UpdateAvailableDialog"_s);
    // The notes come from the web site: show them as text, never as markup.
    for (auto *label : findChildren<QLabel *>()) label->setTextFormat(Qt::PlainText);
    addAction(u"Later"_s, false, orvo::ui::OrvoButton::Style::text)->setObjectName(u"laterButton"_s);
    addAction(u"Download"_s, true, orvo::ui::OrvoButton::Style::filled)->setObjectName(u"downloadButton"_s);
}

QString _UpdateAvailableDialog::titleFor(const UpdateStatus &status)
{
    QString title = u"Update available"_s;
    // For a latestName of "2.4" the title is "Update available (v2.4)"; a present but empty name
    // still adds " (v)".
    if (status.latestName) title += u" (v"_s + *status.latestName + u")"_s;
    return title;
}

QString _UpdateAvailableDialog::messageFor(const UpdateStatus &status)
{
    if (status.notes && !status.notes->trimmed().isEmpty()) return *status.notes;
    return u"A newer version of Orvo is available. Download it for the latest fixes and protection."_s;
}

QCoro::Task<bool> _UpdateAvailableDialog::ask()
{
    const QVariant answer = co_await openForResult();
    // An invalid QVariant, as from a dismissal, counts as no, just like an explicit false.
    co_return answer.isValid() && answer.toBool();
}

} // namespace orvo::update
