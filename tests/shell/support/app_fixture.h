#pragma once
// What a screen test needs around the app: preferences and credentials in a temporary home, the
// dev backend as a real process behind Brain, the recording platform, the theme and fonts, and
// a folder for screenshots.

#include "platform/support/recording_platform.h"
#include "support/dev_backend.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace orvo::shell {

class AppFixture
{
public:
    // Call from initTestCase; false (with a reason) when the backend cannot start.
    bool start(QString *error);
    void stop();

    DevBackend &backend() { return dev; }
    platform::RecordingPlatform &platform() { return *recording; }
    // build/<dir>/artifacts/<name>.png; returns the path written (empty on failure).
    static QString screenshot(QWidget *widget, const QString &name);

private:
    QTemporaryDir home;
    DevBackend dev;
    std::unique_ptr<platform::RecordingPlatform> recording;
};

} // namespace orvo::shell
