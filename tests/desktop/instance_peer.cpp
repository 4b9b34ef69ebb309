// A second process for the one-instance suite. "claim <socket> <message>" claims the socket the way
// the application does and prints the outcome; the one that listens then prints every message it
// is handed ("got:<message>") until it is killed. "raw <socket> <message>" just connects and sends,
// printing "answered" or "unanswered", as a process that skips the checks would.

#include "app/desktop/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>

using orvo::desktop::SingleInstance;

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int raw(const QString &path, const QString &message)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000)) {
        say("unreachable");
        return 0;
    }
    socket.write(message.toUtf8() + '\n');
    socket.waitForBytesWritten(2000);
    const bool answered = socket.waitForReadyRead(2000) && socket.readAll().startsWith("ok");
    say(answered ? "answered" : "unanswered");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) return 2;
    if (arguments[1] == QStringLiteral("raw")) return raw(arguments[2], arguments[3]);

    SingleInstance instance(arguments[2]);
    QObject::connect(&instance, &SingleInstance::messageReceived,
                     [](const QString &message) { say("got:" + message.toUtf8()); });
    switch (instance.claim(arguments[3])) {
    case SingleInstance::Claim::handedOver:
        say("handedOver");
        return 0;
    case SingleInstance::Claim::unavailable:
        say("unavailable:" + instance.problem().toUtf8());
        return 0;
    case SingleInstance::Claim::primary:
        say("primary");
        break;
    }
    return application.exec();
}
