// Process entry: desktop mode on Linux. The command-line modes join here as they are built.

#include "engine/core/project.h"
#include "runner/linux/host_window.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    QApplication application(argc, argv);
    const std::string exeDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString();
    HostWindow window(orvo::engine::Project::besideExecutable(exeDir, std::move(arguments)));
    if (!window.createScaled(QStringLiteral("orvo_vpn"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "orvo_vpn: %s\n", window.error().c_str());
        return 1;
    }
    QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    return application.exec();
}
