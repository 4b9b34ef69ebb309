#include "app/shell/app_startup.h"

#include "app/backend/brain.h"
#include "app/desktop/autostart_entry.h"
#include "app/desktop/single_instance.h"
#include "app/platform/desktop_platform.h"
#include "app/shell/desktop_integration.h"
#include "app/shell/rara_dad_app.h"
#include "app/ui/orvo_theme.h"
#include "app/vpn/preferences_file.h"
#include "app/vpn/settings_store.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <exception>
#include <memory>

namespace orvo::shell {

using platform::DesktopPlatform;
using platform::Platform;

namespace {

QString describe(const std::exception &error)
{
    if (const auto *brain = dynamic_cast<const backend::BrainException *>(&error)) return brain->toString();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QCoro::Task<std::optional<StartupFailure>> AppStartup::run()
{
    // Before the backend client reads its session from the same store: a malformed file is set aside
    // for every reader alike, whoever would have read it first.
    try {
        vpn::PreferencesFile::prepareRead();
    } catch (const std::exception &error) {
        co_return StartupFailure{4, describe(error)};
    }
    backend::Brain &brain = backend::Brain::instance();
    try {
        co_await brain.initialize();
    } catch (const std::exception &error) {
        co_return StartupFailure{2, describe(error)};
    } catch (...) {
        co_return StartupFailure{2, QStringLiteral("unknown error")};
    }
    try {
        co_await brain.ensureDevSession();
    } catch (...) {
    }
    try {
        co_await vpn::SettingsStore::instance().load();
    } catch (const std::exception &error) {
        co_return StartupFailure{4, describe(error)};
    } catch (...) {
        co_return StartupFailure{4, QStringLiteral("unknown error")};
    }
    co_return std::nullopt;
}

int AppStartup::start(const QString &assetsDir, const QStringList &arguments,
                      const std::function<void(QWidget *root)> &setRoot)
{
    // Step 1: every platform service is in place before the backend starts. It lives as long as
    // the process, like the services that use it.
    Platform::identifyApplication();
    // A second launch hands its link to the running window before it starts anything of its own.
    const std::optional<QUrl> link = DesktopPlatform::linkFromArguments(arguments);
    auto instance = std::make_unique<desktop::SingleInstance>();
    const auto claim = instance->claim(link ? link->toString(QUrl::FullyEncoded) : QString());
    if (claim == desktop::SingleInstance::Claim::handedOver) return kHandedOver;
    if (claim == desktop::SingleInstance::Claim::unavailable)
        std::fprintf(stderr, "Orvo VPN: running without the one-instance check: %s\n",
                     instance->problem().toLocal8Bit().constData());
    if (!Platform::isInstalled()) Platform::install(new DesktopPlatform(arguments));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!ui::loadOrvoFonts(assetsDir)) std::fprintf(stderr, "Orvo VPN: bundled fonts missing; using system fonts\n");
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        ui::applyOrvoTheme(*application);
        // The task switcher takes the name "Orvo VPN" from the desktop entry; the window title
        // stays what the executable sets.
        QGuiApplication::setDesktopFileName(QStringLiteral("orvo-vpn"));
    }

    // The host waits for this call to return before its loop runs, and nothing else is running
    // yet, so waiting here cannot resume another flow under our feet.
    const std::optional<StartupFailure> failure = QCoro::waitFor(run());
    if (failure) {
        const QByteArray reason = failure->reason.toLocal8Bit();
        std::fprintf(stderr, "Orvo VPN could not start: %s\n",
                     failure->step == 2 ? ("the backend client did not start: " + reason).constData()
                                        : ("the local settings could not be read: " + reason).constData());
        return failure->step == 2 ? 3 : 4;
    }
    auto *root = new RaraDadApp;
    setRoot(root);
    // Both go with the root, before the host unloads this library.
    const bool startInTray = arguments.contains(desktop::AutostartEntry::kTrayArgument);
    auto *integration = new DesktopIntegration(root->window(), DesktopServices::application(root, startInTray), root);
    if (instance->listening()) {
        instance->setParent(root);
        integration->listenTo(*instance.release());
    }
    return 0;
}

} // namespace orvo::shell
