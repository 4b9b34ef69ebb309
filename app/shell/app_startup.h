#pragma once
// Start-up of the application library: platform services, theme and fonts, then the backend, the
// dev session and the local settings, in that order, and finally the root view.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvo::shell {

struct StartupFailure
{
    int step = 0;   // 2: the backend did not start; 4: the local settings did not load
    QString reason;
};

class AppStartup
{
public:
    // start's answer when a running instance took over this launch: the process should leave.
    static constexpr int kHandedOver = 9;

    // Steps 2 to 4; the reason of the first fatal failure, or none. ensureDevSession failing is not
    // fatal: its answer is not used.
    static QCoro::Task<std::optional<StartupFailure>> run();

    // The whole start-up as the entry point runs it: installs the desktop platform (the start link
    // among `arguments`), fonts from `assetsDir` and the theme, runs steps 2 to 4 and hands the
    // root to `setRoot`. Returns 0, or a non-zero code after printing why start-up failed.
    static int start(const QString &assetsDir, const QStringList &arguments,
                     const std::function<void(QWidget *root)> &setRoot);
};

} // namespace orvo::shell
