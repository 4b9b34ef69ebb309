#pragma once
// A loopback HTTP peer that answers every request with fixed bytes and records what it was sent:
// for answers no real server gives (cut off, lying about their length) and as "another host" that a
// redirect points to.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace backend_test {

class RawHttpServer : public QObject {
public:
    // `answer`: the whole response, status line to the last byte; the connection closes after it.
    explicit RawHttpServer(QByteArray answer, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
        : _answer(std::move(answer)), _address(address)
    {
        _server.listen(address);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                ++_connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _read(socket); });
            }
        });
    }

    QUrl url(const QString &path = {}) const
    {
        QUrl url(QStringLiteral("http://host") + path);
        url.setHost(_address.toString());
        url.setPort(_server.serverPort());
        return url;
    }
    bool isListening() const { return _server.isListening(); }
    // Connections accepted, whether or not a request followed.
    int connections() const { return _connections; }
    // Every request received, head and body as sent.
    const QList<QByteArray> &requests() const { return _requests; }

private:
    void _read(QTcpSocket *socket)
    {
        QByteArray &pending = _pending[socket];
        pending += socket->readAll();
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype bodyLength = 0;
        for (const QByteArray &line : pending.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(15).trimmed().toLongLong();
        }
        if (pending.size() < headEnd + 4 + bodyLength)
            return;
        _requests.append(pending);
        _pending.remove(socket);
        socket->write(_answer);
        socket->flush();
        socket->disconnectFromHost();
    }

    QByteArray _answer;
    QHostAddress _address;
    QTcpServer _server;
    int _connections = 0;
    QHash<QTcpSocket *, QByteArray> _pending;
    QList<QByteArray> _requests;
};

} // namespace backend_test
