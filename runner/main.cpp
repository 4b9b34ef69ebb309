// Process entry: the first argument picks the tunnel service, the elevated installer, the uninstaller
// or the desktop application.

#include "engine/core/project.h"
#include "runner/arguments.h"
#include "runner/tunnel_control/platform_port.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(_WIN32) && defined(ORVO_WINDOWS_DESKTOP)
#include "runner/windows/windows_desktop.h"
#elif !defined(_WIN32) && defined(ORVO_QT_DESKTOP)
#include "runner/linux/host_window.h"

#include <QApplication>
#endif

namespace {

// Builds the project from the executable's directory and the arguments, then runs whichever
// desktop the build selected. Builds without a desktop print which modes they support and exit
// with 1.
int runDesktop(int argc, char **argv, std::vector<std::string> arguments)
{
    auto project = orvo::engine::Project::besideExecutable(runner::ExecutableDirectory(), std::move(arguments));
#if defined(_WIN32) && defined(ORVO_WINDOWS_DESKTOP)
    (void)argc;
    (void)argv;
    return runWindowsDesktop(std::move(project));
#elif !defined(_WIN32) && defined(ORVO_QT_DESKTOP)
    QApplication application(argc, argv);
    HostWindow window(std::move(project));
    // A window that cannot be created ends the process with status 1 and its error on stderr.
    if (!window.createScaled(QStringLiteral("orvo_vpn"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "orvo_vpn: %s\n", window.error().c_str());
        return 1;
    }
    // Closing the last window ends the event loop, which is what returns control here.
    QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    // The loop's own return value is not passed on, so a normal close exits with 0.
    application.exec();
    return 0;
#elif defined(ORVO_SERVICE_HELPER)
    (void)argc;
    (void)argv;
    (void)project;
    std::fprintf(stderr, "orvo_vpn_service: the tunnel service helper runs only /service, /tunnel-install and "
                         "/tunnel-uninstall; start orvo_vpn for the application\n");
    return 1;
#else
    (void)argc;
    (void)argv;
    (void)project;
    std::fprintf(stderr, "orvo_vpn: this build has no user interface; only /service, /tunnel-install and "
                         "/tunnel-uninstall work\n");
    return 1;
#endif
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Before anything is loaded: libraries come from System32 only, never from the program's folder or
    // the current directory, where a user could have put one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
#endif
    // Every mode other than desktop runs against the platform port, which stays alive until
    // RunMode returns.
    std::vector<std::string> arguments = runner::ReadArguments(argc, argv);
    const runner::Mode mode = runner::ModeFor(arguments);
    if (mode != runner::Mode::desktop) {
        const auto port = tunnel_control::makePlatformPort();
        return runner::RunMode(mode, arguments, *port);
    }
    // The arguments move into the project, while argc and argv are still needed for the Qt
    // application.
    return runDesktop(argc, argv, std::move(arguments));
}
