#pragma once
// A window as the application builds it, for the account pages: the navigator with the gate as its
// first page, the dev backend behind Brain, a signed-in member, and the executable's side of the
// tunnel channel scripted by the test.

#include "app/account/account_row.h"
#include "app/backend/brain.h"
#include "app/shell/auth_gate.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_modal.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/loop_messenger.h"
#include "engine/qt/qt_loop_post.h"
#include "shell/support/app_fixture.h"
#include "vpn/tunnel_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace account_test {

template <typename T> T *find(QWidget *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

class AccountWindow : public QObject
{
protected:
    orvo::shell::AppFixture app;
    // One messenger for the whole run: the tunnel client keeps a reference to it.
    orvo::engine::LoopMessenger messenger{orvo::engine::qtLoopPost()};
    std::unique_ptr<orvo::vpn::test::TunnelHost> host;
    std::unique_ptr<orvo::ui::OrvoNavigator> window;
    QString member = QStringLiteral("profile@orvo.test");
    QString password = QStringLiteral("first-password");

    void startApp()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        orvo::vpn::WindowsTunnel::useMessenger(messenger);
    }

    // A fresh member signed in, the window showing the gate, the tunnel host answering.
    void openWindow(const QSize &size = {480, 860})
    {
        app.platform().haptics.clear();
        app.platform().launched.clear();
        app.platform().shared.clear();
        app.backend().clearFaults();
        host = std::make_unique<orvo::vpn::test::TunnelHost>(messenger);
        static int accounts = 0;
        member = QStringLiteral("profile%1@orvo.test").arg(++accounts);
        QVERIFY(!app.backend().addUser(member, password).isEmpty());
        signIn(member, password);
        QVERIFY(orvo::backend::Brain::instance().currentSession());

        window = std::make_unique<orvo::ui::OrvoNavigator>();
        orvo::ui::setNavigatorKey(window.get());
        window->setRoot(new orvo::shell::AuthGate);
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void closeWindow()
    {
        if (auto *notice = orvo::ui::OrvoNotice::current(window.get())) notice->dismiss();
        // Pages still pushed hand their result to whoever awaits them before the window goes.
        window->popToFirst();
        QCoreApplication::processEvents();
        orvo::ui::setNavigatorKey(nullptr);
        window.reset();
        // A call the test left unanswered would keep the tunnel client waiting for good.
        while (host->heldCount() > 0)
            host->release(orvo::vpn::test::TunnelHost::Reply::ok());
        QCoreApplication::processEvents();
        host.reset();
        if (orvo::backend::Brain::instance().currentSession()) signOut();
    }

    // Pushes `page` as the home screen would, without waiting for it to be popped.
    void push(QWidget *page)
    {
        window->push(page);
        QCOMPARE(window->top(), page);
    }

    orvo::account::AccountRow *row(QWidget *page, const char *name)
    {
        return find<orvo::account::AccountRow>(page, QString::fromLatin1(name));
    }
    void tap(QWidget *page, const char *name)
    {
        orvo::account::AccountRow *target = row(page, name);
        QVERIFY2(target->isVisible() && target->isEnabled(), name);
        QTest::mouseClick(target, Qt::LeftButton);
    }

    orvo::ui::OrvoModal *dialog() { return orvo::ui::OrvoModal::topmost(window.get()); }
    // Clicks a button of the open dialog.
    void answer(const char *button)
    {
        orvo::ui::OrvoModal *open = dialog();
        QVERIFY2(open, "no dialog is open");
        auto *target = find<orvo::ui::OrvoButton>(open, QString::fromLatin1(button));
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_VERIFY(!dialog());
    }

    QString noticeText()
    {
        auto *notice = orvo::ui::OrvoNotice::current(window.get());
        return notice ? notice->text() : QString();
    }
    bool noticeIsFailure()
    {
        auto *notice = orvo::ui::OrvoNotice::current(window.get());
        return notice && notice->kind() == orvo::ui::OrvoNotice::Kind::failure;
    }

    QString shot(const QString &name) { return orvo::shell::AppFixture::screenshot(window.get(), name); }

    static void signIn(const QString &email, const QString &secret)
    {
        QCoro::waitFor(orvo::backend::Brain::instance().signIn(email, secret));
    }
    static void signOut() { QCoro::waitFor(orvo::backend::Brain::instance().signOut()); }
    // Whether the stand-in still accepts this address and password.
    bool acceptsPassword(const QString &email, const QString &secret)
    {
        const DevBackend::Reply reply =
            app.backend().request("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                                  QJsonDocument(QJsonObject{{u"email"_qs, email}, {u"password"_qs, secret}}).toJson(),
                                  {{"apikey", app.backend().anonKey().toUtf8()}, {"Content-Type", "application/json"}});
        return reply.status == 200;
    }
};

} // namespace account_test
