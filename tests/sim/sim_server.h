#pragma once

#include "tests/sim/sim_device.h"
#include "tests/sim/sim_frame.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;

// The links of the simulated device. Both answer each request frame at once, in the caller's
// thread, as soon as the event loop delivers the bytes; frame faults are applied here.
namespace zrb_sim {

class endpoint;

// TCP on 127.0.0.1. Protocol 0: the serial frame; protocol 1: the 9-byte header frame.
class tcp_server : public QObject {
    Q_OBJECT
public:
    tcp_server(device& dev, int protocol, QObject* parent = nullptr);
    ~tcp_server() override;

    bool listen(quint16 port = 0); // 0: a free port
    quint16 port() const;
    QString error_string() const;
    int protocol() const { return protocol_; }

    void set_address(quint8 address) { address_ = address; }
    quint8 address() const { return address_; }
    // Answers leave `ms` milliseconds after their request came in, as from a device that needs
    // time to answer (0: at once).
    void set_answer_delay(int ms) { answer_delay_ = ms; }
    // Called right after each answer write has been handed to the system, with the number of its
    // connection (1 for the first accepted); tells a test when an answer was there to be read.
    void set_sent_observer(std::function<void(int connection, const QByteArray& bytes)> observer) {
        sent_observer_ = std::move(observer);
    }

    int connections() const { return int(clients_.size()); } // open now
    int accepted() const { return accepted_; }               // since creation
    void drop_connections();                                 // the device goes away

private:
    void accept();
    void forget(QTcpSocket* socket);

    device& dev_;
    int protocol_;
    quint8 address_ = default_address;
    QTcpServer* server_;
    std::map<QTcpSocket*, std::unique_ptr<endpoint>> clients_;
    int accepted_ = 0;
    int answer_delay_ = 0;
    std::function<void(int, const QByteArray&)> sent_observer_;
};

// A pseudo-terminal: the program opens path() as its serial port.
class pty_server : public QObject {
    Q_OBJECT
public:
    explicit pty_server(device& dev, QObject* parent = nullptr);
    ~pty_server() override;

    bool open();
    QString path() const { return path_; }
    void close();

    void set_address(quint8 address) { address_ = address; }
    quint8 address() const { return address_; }

private:
    void read_master();

    device& dev_;
    quint8 address_ = default_address;
    int master_ = -1;
    int slave_ = -1; // kept open so that the master never sees a hang-up between program sessions
    QString path_;
    QSocketNotifier* notifier_ = nullptr;
    std::unique_ptr<endpoint> endpoint_;
};

} // namespace zrb_sim
