#include "tests/sim/sim_server.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zrb_sim {

namespace {
constexpr int idle_ms = 50;  // an incomplete request frame is given up after this pause
constexpr int hold_ms = 100; // held answer bytes go out at the latest after this, if no request comes
} // namespace

// One side of one link: cuts request frames, answers them and applies the frame faults.
// A late answer and the second part of a split one are held back and written just before the
// answer to the next request frame, so that the program's read of the next tick misses them.
class endpoint {
public:
    endpoint(device& dev, int protocol, const quint8& address, std::function<void(const QByteArray&)> write)
        : dev_(dev), protocol_(protocol), address_(address), write_(std::move(write)), splitter_(protocol) {
        idle_.setSingleShot(true);
        idle_.setInterval(idle_ms);
        QObject::connect(&idle_, &QTimer::timeout, [this] { take(true); });
        hold_.setSingleShot(true);
        hold_.setInterval(hold_ms);
        QObject::connect(&hold_, &QTimer::timeout, [this] { release(); });
    }

    void receive(const QByteArray& bytes) {
        splitter_.feed(bytes);
        take(false);
    }

private:
    void take(bool final) {
        frame_splitter::request r;
        while (splitter_.next(r, final))
            answer(r);
        const int dropped = splitter_.malformed() - reported_;
        if (dropped > 0) {
            dev_.add_malformed(dropped);
            reported_ = splitter_.malformed();
        }
        if (splitter_.buffered() > 0)
            idle_.start();
        else
            idle_.stop();
    }

    void release() {
        hold_.stop();
        if (!held_.isEmpty()) {
            write_(held_);
            held_.clear();
        }
    }

    void answer(const frame_splitter::request& r) {
        if (r.address != address_) {
            dev_.add_malformed(); // addressed to another device: ignored
            return;
        }
        release();
        frame_effects fx;
        const QByteArray packet = dev_.process(r.packet, protocol_ == 1 ? tcp_ceiling : serial_ceiling, fx);
        if (packet.isEmpty())
            return;
        const quint8 address = fx.wrong_address ? quint8(address_ + 1) : address_;
        QByteArray f = protocol_ == 1 ? frame::tcp_answer(r.transaction, address, packet)
                                      : frame::serial(address, packet);
        if (fx.bad_crc) {
            if (protocol_ == 1)
                f[5] = char(quint8(f[5]) + 1); // no CRC in this form: the length no longer matches
            else
                f[f.size() - 2] = char(quint8(f[f.size() - 2]) ^ 0xFF);
        }
        if (fx.duplicate)
            f += f;
        if (fx.late) {
            held_ += f;
            hold_.start();
        } else if (fx.split) {
            const int half = f.size() / 2;
            write_(f.left(half));
            held_ += f.mid(half);
            hold_.start();
        } else {
            write_(f);
        }
    }

    device& dev_;
    int protocol_;
    const quint8& address_;
    std::function<void(const QByteArray&)> write_;
    frame_splitter splitter_;
    int reported_ = 0;
    QByteArray held_;
    QTimer idle_;
    QTimer hold_;
};

tcp_server::tcp_server(device& dev, int protocol, QObject* parent)
    : QObject(parent), dev_(dev), protocol_(protocol), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &tcp_server::accept);
}

tcp_server::~tcp_server() {
    drop_connections();
}

bool tcp_server::listen(quint16 port) {
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 tcp_server::port() const {
    return server_->serverPort();
}

QString tcp_server::error_string() const {
    return server_->errorString();
}

void tcp_server::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const int connection = ++accepted_;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        clients_[socket] = std::make_unique<endpoint>(
            dev_, protocol_, address_, [this, socket, connection](const QByteArray& bytes) {
                const auto write = [this, socket, connection, bytes] {
                    socket->write(bytes);
                    socket->flush();
                    if (sent_observer_)
                        sent_observer_(connection, bytes);
                };
                if (answer_delay_ > 0)
                    QTimer::singleShot(answer_delay_, Qt::PreciseTimer, socket, write);
                else
                    write();
            });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const auto it = clients_.find(socket);
            if (it != clients_.end())
                it->second->receive(socket->readAll());
        });
        // Queued: a write inside an answer may see the connection drop; the endpoint must outlive that call.
        connect(
            socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); },
            Qt::QueuedConnection);
    }
}

void tcp_server::forget(QTcpSocket* socket) {
    if (clients_.erase(socket) > 0) {
        disconnect(socket, nullptr, this, nullptr);
        socket->deleteLater();
    }
}

void tcp_server::drop_connections() {
    while (!clients_.empty()) {
        QTcpSocket* socket = clients_.begin()->first;
        clients_.erase(clients_.begin());
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
}

pty_server::pty_server(device& dev, QObject* parent) : QObject(parent), dev_(dev) {}

pty_server::~pty_server() {
    close();
}

bool pty_server::open() {
    close();
    char name[128] = {};
    termios tio{};
    cfmakeraw(&tio);
    if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) {
        master_ = slave_ = -1;
        return false;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    const int fd = master_;
    endpoint_ = std::make_unique<endpoint>(dev_, 0, address_, [fd](const QByteArray& bytes) {
        // The pty buffer holds far more than one answer; what a stalled reader cannot take is lost, as on a
        // line.
        const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
        Q_UNUSED(written);
    });
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &pty_server::read_master);
    return true;
}

void pty_server::read_master() {
    QByteArray bytes;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            notifier_->setEnabled(false); // the line is gone; do not spin on it
        break;
    }
    if (!bytes.isEmpty())
        endpoint_->receive(bytes);
}

void pty_server::close() {
    delete notifier_;
    notifier_ = nullptr;
    endpoint_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    path_.clear();
}

} // namespace zrb_sim
