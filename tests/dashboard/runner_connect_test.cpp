// Once, end to end inside the process: the home screen's connect control brings the tunnel up
// through the executable's real tunnel channel (over its in-memory service machine), with the
// configuration issued by the stand-in backend, and takes it down again.

#include "app/backend/brain.h"
#include "app/dashboard/connect_button.h"
#include "app/dashboard/home_narrow_layout.h"
#include "app/dashboard/home_screen.h"
#include "app/update/update_service.h"
#include "app/vpn/recents_store.h"
#include "app/vpn/settings_store.h"
#include "app/vpn/vpn_service.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/loop_messenger.h"
#include "engine/qt/qt_loop_post.h"
#include "fake_service_port.h"
#include "runner/tunnel_channel.h"
#include "shell/support/app_fixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QSettings>
#include <QtTest>

using namespace orvo;

namespace {

// The user identity handed to FakeServicePort, together with the shared machine, when the channel
// is registered.
const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";

// Builds the TunnelPost that hands the channel's completions to the Qt event loop;
// RunTunnelCompletion then runs on a later loop turn on the application object.
runner::TunnelPost loopPost()
{
    return [](std::unique_ptr<runner::TunnelCompletion> &completion) {
        // The completion moves into a shared holder because the queued lambda must be copyable,
        // and a move-only unique_ptr cannot be captured by value.
        auto holder = std::make_shared<std::unique_ptr<runner::TunnelCompletion>>(std::move(completion));
        const bool posted = QMetaObject::invokeMethod(
            QCoreApplication::instance(), [holder] { runner::RunTunnelCompletion(std::move(*holder)); },
            Qt::QueuedConnection);
        // If queuing fails, the completion goes back into the caller's slot so the caller still
        // owns it, and false says nothing was posted.
        if (!posted) completion = std::move(*holder);
        return posted;
    };
}

// A coroutine wrapper so initTestCase can block on the sign-in with QCoro::waitFor.
QCoro::Task<> signIn(QString email, QString password)
{
    co_await backend::Brain::instance().signIn(email, password);
}

} // namespace

class RunnerConnectTest : public QObject
{
    Q_OBJECT
private:
    shell::AppFixture app;
    // Posts onto the Qt loop; the channel is registered on it, and WindowsTunnel is pointed at it.
    engine::LoopMessenger messenger{engine::qtLoopPost()};
    // Shared between the service port and the test, so the test can read back the written file and
    // the service state.
    std::shared_ptr<fake::FakeMachine> machine = std::make_shared<fake::FakeMachine>();
    std::unique_ptr<runner::TunnelChannel> channel;

private slots:
    // Order matters: the app starts and the member exists before signing in, and the channel is
    // registered before WindowsTunnel is switched to the messenger.
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        QVERIFY(!app.backend().addUser(u"runner@orvo.test"_qs, u"runner-password"_qs).isEmpty());
        QCoro::waitFor(signIn(u"runner@orvo.test"_qs, u"runner-password"_qs));
        // Registers TunnelStage with Qt's meta-type system so values of it can travel through
        // queued connections.
        qRegisterMetaType<vpn::TunnelStage>();
        channel = runner::RegisterTunnelChannel(messenger, std::make_shared<fake::FakeServicePort>(machine, kUser),
                                                loopPost());
        vpn::WindowsTunnel::useMessenger(messenger);
    }

    void cleanupTestCase()
    {
        // Waits up to 10 s for the channel to go idle, then lets queued completions run before the
        // channel is destroyed and the app stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!channel->busy(), 10000);
        QCoreApplication::processEvents();
        channel.reset();
        app.stop();
    }

    void connectAndDisconnectFromTheHomeScreen()
    {
        // Clears stored recents, so GB at the head of recents can only come from this connect.
        QSettings().remove(QString::fromLatin1(vpn::RecentsStore::kKey));
        vpn::VpnService service;
        vpn::RecentsStore recents;
        vpn::SettingsStore settings;
        update::UpdateService updates;
        bool latch = false;
        {
            // Scoped so the screen is destroyed before the final idle check below.
            dashboard::HomeScreen home({&service, &recents, &settings, &updates, nullptr, &latch});
            home.resize(760, 760);
            home.show();
            QVERIFY(QTest::qWaitForWindowExposed(&home));
            QTRY_VERIFY(service.initialized());
            dashboard::HomeNarrowLayout *narrow = home.narrowLayout();
            // Before any click the status reads "Not secured".
            QTRY_COMPARE(narrow->statusLabel()->text(), u"Not secured"_qs);

            QTest::mouseClick(narrow->connectButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(home.controller().stage(), vpn::TunnelStage::connected, 15000);
            // Twelve characters cover "Protected", the space, the middle dot and the second space;
            // the elapsed time after them varies.
            QCOMPARE(narrow->statusLabel()->text().left(12), u"Protected \u00b7 "_qs);
            // The executable wrote the configuration the stand-in issued for this member.
            const std::optional<std::string> config = machine->fileContent(fake::FakeMachine::kConfigPath);
            // The channel wrote the issued configuration into the machine at kConfigPath, and it
            // must hold an [Interface] section.
            QVERIFY(config && config->find("[Interface]") != std::string::npos);
            const QJsonArray peers =
                QJsonDocument::fromJson(app.backend().get(u"/_dev/peers?country=GB"_qs)).array();
            // The backend lists exactly one peer for GB, the country that ends up first in
            // recents.
            QCOMPARE(peers.size(), 1);
            QVERIFY(QString::fromStdString(*config).contains(u"Address"_qs));
            QTRY_COMPARE(home.controller().recents().value(0).code, u"GB"_qs);
            // The status text leaves 00:00 within 5 s, so the connected timer is running.
            QTRY_VERIFY_WITH_TIMEOUT(narrow->statusLabel()->text() != u"Protected \u00b7 00:00"_qs, 5000);

            // The second click is sent only once the channel is idle.
            QTRY_VERIFY(!channel->busy());
            QTest::mouseClick(narrow->connectButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(home.controller().stage(), vpn::TunnelStage::disconnected, 15000);
            QTRY_COMPARE(narrow->statusLabel()->text(), u"Not secured"_qs);
            // After disconnecting, the machine's service reports stopped.
            QCOMPARE(machine->serviceState(), tunnel_control::ServiceState::stopped);
        }
        // Destroying the screen must also leave the channel idle before the test ends.
        QTRY_VERIFY(!channel->busy());
    }
};

QTEST_MAIN(RunnerConnectTest)
#include "runner_connect_test.moc"
