/*
 * Prepares a test process to host the app's screens: it redirects home and XDG folders into a
 * temporary directory, starts the dev backend and exports its address, then loads assets, fonts
 * and theme and initializes Brain against that backend. start must run before platform() is used,
 * because the recording platform is created there; stop releases it and then stops the backend.
 */
#include "shell/support/app_fixture.h"

#include "app/backend/brain.h"
#include "app/ui/orvo_assets.h"
#include "app/ui/orvo_theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvo::shell {

bool AppFixture::start(QString *error)
{
    // Never the developer's own preferences or keychain.
    const QString root = home.path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QStandardPaths::setTestModeEnabled(true);
    platform::Platform::identifyApplication();

    if (!dev.start(error)) return false;
    // Exported before Brain::initialize below, so the environment already names this backend when
    // initialization runs.
    dev.exportEnvironment();
    recording = std::make_unique<platform::RecordingPlatform>();

    const QString source = qEnvironmentVariable("ORVO_SOURCE_DIR");
    ui::setAssetsDir(QDir(source).filePath(QStringLiteral("assets")));
    ui::loadOrvoFonts(QDir(qEnvironmentVariable("ORVO_TEST_BINARY_DIR")).filePath(QStringLiteral("data/assets")));
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) ui::applyOrvoTheme(*application);

    try {
        QCoro::waitFor(backend::Brain::instance().initialize());
    } catch (const std::exception &failure) {
        // An exception from initialization becomes false with its message, so initTestCase reports
        // the reason instead of aborting.
        if (error) *error = QString::fromUtf8(failure.what());
        return false;
    }
    return true;
}

void AppFixture::stop()
{
    recording.reset();
    dev.stop();
}

QString AppFixture::screenshot(QWidget *widget, const QString &name)
{
    const QString dir = QDir(qEnvironmentVariable("ORVO_TEST_BINARY_DIR")).filePath(QStringLiteral("artifacts"));
    QDir().mkpath(dir);
    // Offscreen and X11 shots of the same state sit side by side.
    const QString path = QDir(dir).filePath(name + u'_' + QGuiApplication::platformName() + QStringLiteral(".png"));
    return widget->grab().save(path) ? path : QString();
}

} // namespace orvo::shell
