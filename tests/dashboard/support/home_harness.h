#pragma once
// What the dashboard suites share: the app with the stand-in backend behind Brain and a signed-in
// member, a scripted host on the tunnel channel, virtual time, and fresh services per test so each
// one starts like a new process.

#include "app/backend/brain.h"
#include "app/dashboard/connection_controller.h"
#include "app/update/update_service.h"
#include "app/vpn/recents_store.h"
#include "app/vpn/settings_store.h"
#include "app/vpn/vpn_service.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/loop_messenger.h"
#include "engine/qt/qt_loop_post.h"
#include "shell/support/app_fixture.h"
#include "ui/support/test_clock.h"
#include "vpn/task_runner.h"
#include "vpn/tunnel_host.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace dashboard_test {

using Reply = orvo::vpn::test::TunnelHost::Reply;

inline QCoro::Task<> signInNow(QString email, QString password)
{
    co_await orvo::backend::Brain::instance().signIn(email, password);
}

class HomeHarness : public QObject
{
protected:
    orvo::shell::AppFixture app;
    orvo::engine::LoopMessenger messenger{orvo::engine::qtLoopPost()};
    std::unique_ptr<orvo::ui::TestClock> clock;
    std::unique_ptr<orvo::vpn::test::TunnelHost> host;
    std::unique_ptr<orvo::vpn::VpnService> vpn;
    std::unique_ptr<orvo::vpn::RecentsStore> recents;
    std::unique_ptr<orvo::vpn::SettingsStore> settings;
    std::unique_ptr<orvo::update::UpdateService> updates;
    bool autoConnectLatch = false;
    const QString member = QStringLiteral("home@orvo.test");
    const QString password = QStringLiteral("home-password");

    void startApp()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        QVERIFY(!app.backend().addUser(member, password).isEmpty());
        qRegisterMetaType<orvo::vpn::TunnelStage>();
        orvo::vpn::WindowsTunnel::useMessenger(messenger);
    }

    // A new process's worth of services, signed in, the tunnel down, no recents.
    void freshServices()
    {
        if (!orvo::backend::Brain::instance().currentSession()) QCoro::waitFor(signInNow(member, password));
        app.backend().clearFaults();
        app.platform().haptics.clear();
        writeManifest(26, 0);
        QSettings().remove(QString::fromLatin1(orvo::vpn::RecentsStore::kKey));
        QSettings().remove(QString::fromLatin1(orvo::vpn::SettingsStore::kAutoConnectKey));
        clock = std::make_unique<orvo::ui::TestClock>();
        host = std::make_unique<orvo::vpn::test::TunnelHost>(messenger);
        vpn = std::make_unique<orvo::vpn::VpnService>();
        recents = std::make_unique<orvo::vpn::RecentsStore>();
        settings = std::make_unique<orvo::vpn::SettingsStore>();
        QCoro::waitFor(settings->load());
        updates = std::make_unique<orvo::update::UpdateService>();
        autoConnectLatch = false;
    }

    void dropServices()
    {
        // The screen first (the test does it), then the services, then time.
        vpn.reset();
        orvo::vpn::test::settle();
        host.reset();
        updates.reset();
        settings.reset();
        recents.reset();
        clock.reset();
    }

    orvo::dashboard::HomeServices services()
    {
        return {vpn.get(), recents.get(), settings.get(), updates.get(), nullptr, &autoConnectLatch};
    }

    // The web site's manifest for this build's platform.
    void writeManifest(int latestBuild, int minBuild, const QString &notes = {})
    {
        const QString dir = QDir(app.backend().dataDir()).filePath(QStringLiteral("site"));
        QDir().mkpath(dir);
        QJsonObject entry{{QStringLiteral("latest_build"), latestBuild},
                          {QStringLiteral("min_build"), minBuild},
                          {QStringLiteral("latest_name"), QStringLiteral("1.2.0")},
                          {QStringLiteral("url"), app.backend().baseUrl().toString() + QStringLiteral("/#download")}};
        if (!notes.isEmpty()) entry.insert(QStringLiteral("notes"), notes);
        const QJsonObject manifest{{QStringLiteral("windows"), entry}, {QStringLiteral("linux"), entry}};
        QFile file(QDir(dir).filePath(QStringLiteral("version.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(manifest).toJson());
    }

    // Client error rows written for the signed-in member, as "message|detail".
    QStringList connectErrors()
    {
        QStringList rows;
        const QJsonArray all = QJsonDocument::fromJson(app.backend().get(QStringLiteral("/_dev/client_errors"))).array();
        for (const QJsonValue &row : all) {
            const QJsonObject object = row.toObject();
            if (object.value(QStringLiteral("area")).toString() != QStringLiteral("connect")) continue;
            rows.append(object.value(QStringLiteral("message")).toString() + u'|' +
                        object.value(QStringLiteral("detail")).toString());
        }
        return rows;
    }

    // Time moves on and the loop delivers what it brought.
    void advance(qint64 ms)
    {
        clock->advance(ms);
        orvo::vpn::test::settle();
    }

    // Connects to the selected location; the host reports the tunnel up at the next poll.
    void connectNow(orvo::dashboard::ConnectionController &controller)
    {
        const int before = host->count("connect");
        controller._toggle();
        QTRY_COMPARE(host->count("connect"), before + 1);
        orvo::vpn::test::settle();
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QCOMPARE(controller.stage(), orvo::vpn::TunnelStage::connected);
    }
};

} // namespace dashboard_test
