// A stand-in for the desktop's notification service on a private session bus. Every Notify call is
// printed as one JSON line; with a folder argument each notification is also drawn there as the
// bubble a desktop shows, for the eye.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>

// Exports its public slots on the bus under the interface named in Q_CLASSINFO; main registers it
// at the standard notifications path and service name.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // An empty folder turns drawing off, leaving only the printed JSON line per call.
    explicit NotificationServer(QString shots) : shotsDir(std::move(shots)) {}

public slots:
    // Advertises body text only, with no actions.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // The QString& parameters become extra D-Bus return values after the returned name.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("dk-notification-server");
    }
    // Accepts and ignores closing, so a caller that closes still gets a reply.
    void CloseNotification(uint) {}
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // A nonzero replacesId is echoed back as the id; otherwise ids count up from 1, so the
        // first notification gets 1 and a replacement of it keeps 1.
        const uint id = replacesId != 0 ? replacesId : ++lastId;
        // Only the count of actions and the urgency and desktop-entry hints are kept; missing
        // hints give 0 and an empty string.
        QJsonObject line{{QStringLiteral("app"), appName},
                         {QStringLiteral("replaces"), qint64(replacesId)},
                         {QStringLiteral("id"), qint64(id)},
                         {QStringLiteral("icon"), appIcon},
                         {QStringLiteral("summary"), summary},
                         {QStringLiteral("body"), body},
                         {QStringLiteral("actions"), actions.size()},
                         {QStringLiteral("urgency"), hints.value(QStringLiteral("urgency")).toInt()},
                         {QStringLiteral("desktopEntry"), hints.value(QStringLiteral("desktop-entry")).toString()},
                         {QStringLiteral("timeout"), expireTimeout}};
        // Flushed per line so a process reading the pipe sees each call at once.
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        if (!shotsDir.isEmpty()) drawBubble(appName, summary, body);
        return id;
    }

private:
    void drawBubble(const QString &appName, const QString &summary, const QString &body)
    {
        QWidget bubble;
        bubble.setFixedWidth(380);
        bubble.setStyleSheet(QStringLiteral("background:#23232b; color:#f4f5f7; font-family:Inter;"));
        auto *column = new QVBoxLayout(&bubble);
        column->setContentsMargins(16, 12, 16, 14);
        auto *app = new QLabel(appName, &bubble);
        app->setStyleSheet(QStringLiteral("color:#8a8f9c; font-size:12px;"));
        auto *title = new QLabel(summary, &bubble);
        title->setStyleSheet(QStringLiteral("font-size:15px; font-weight:600;"));
        auto *text = new QLabel(body, &bubble);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("font-size:13px;"));
        for (QLabel *label : {app, title, text}) {
            // Plain text so markup in a summary or body is drawn as written.
            label->setTextFormat(Qt::PlainText);
            column->addWidget(label);
        }
        bubble.adjustSize();
        QDir().mkpath(shotsDir);
        QString slug = summary.toLower();
        // Every run of characters outside lowercase letters and digits becomes one underscore, so
        // "VPN disconnected" is saved as notification_vpn_disconnected.png; summaries with the
        // same slug overwrite one file.
        slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
        bubble.grab().save(QDir(shotsDir).filePath(QStringLiteral("notification_%1.png").arg(slug)));
    }

    QString shotsDir;
    // Last id handed out; 0 while none has been.
    uint lastId = 0;
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    NotificationServer server(arguments.size() > 1 ? arguments[1] : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Fails when there is no session bus, the object cannot be exported or the service name cannot
    // be taken.
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::printf("failed\n");
        return 1;
    }
    // The line a caller waits for before it may send notifications.
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

#include "notification_server.moc"
