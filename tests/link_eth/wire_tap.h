#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>

// A bare TCP peer on 127.0.0.1 that keeps every byte each connection brings and writes whatever
// the test gives it: the link's frames as they go over the wire, and answers the device never sends.
class wire_tap : public QObject {
public:
    wire_tap() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                const int index = peers.size();
                peers.append(s);
                bytes.append(QByteArray());
                closed.append(false);
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { bytes[index] += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this, index] { closed[index] = true; });
            }
        });
    }
    ~wire_tap() override {
        // The sockets go with the server and say goodbye on the way; nobody is left to hear it.
        for (QTcpSocket* s : peers)
            disconnect(s, nullptr, this, nullptr);
    }
    bool listen() { return server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return server.serverPort(); }
    void answer(const QByteArray& b) {
        peers.last()->write(b);
        peers.last()->flush();
    }

    QTcpServer server;
    QVector<QTcpSocket*> peers; // owned by the server
    QVector<QByteArray> bytes;  // per connection, in order of acceptance
    QVector<bool> closed;
};
