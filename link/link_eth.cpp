#include "link/link_eth.h"

#include "link/serial_frame.h"

#include <cstring>

namespace tcp_frame {

QByteArray build(quint16 transaction, quint8 address, const quint8* packet, unsigned length) {
    const unsigned total = length + header;
    QByteArray frame(int(total), '\0');
    quint8* f = reinterpret_cast<quint8*>(frame.data());
    f[0] = quint8(transaction >> 8);
    f[1] = quint8(transaction & 0xFF);
    f[4] = quint8(total >> 8);
    f[5] = quint8(total & 0xFF);
    f[6] = address;
    f[7] = serial_frame::function_code;
    f[8] = serial_frame::sub_code;
    if (length > 0)
        std::memcpy(f + header, packet, length);
    return frame;
}

int parse(const quint8* buf, int n, quint8 address, quint8* area) {
    // Nothing is read past the length field before the length has matched the read.
    if (n < 6)
        return 0;
    const int length = (buf[4] << 8) | buf[5];
    if (int(quint8(n)) != length + 6)
        return 0;
    // Too short to cover address, function and sub-code, or no packet bytes at all.
    if (length <= 3)
        return 0;
    if (buf[6] != address || buf[7] != serial_frame::function_code || buf[8] != serial_frame::sub_code)
        return 0;
    std::memcpy(area, buf + header, size_t(length - 3));
    return length - 3;
}

} // namespace tcp_frame

link_eth::link_eth() : link_base(ethernet) {}

link_eth::~link_eth() {
    socket.abort();
}

QStringList link_eth::device_list() {
    return {};
}

void link_eth::configure(const void* settings, int size) {
    if (settings == nullptr || size != int(sizeof(eth_settings)))
        return;
    const eth_settings& s = *static_cast<const eth_settings*>(settings);
    host = QHostAddress(quint32(s.ip[0]) << 24 | quint32(s.ip[1]) << 16 | quint32(s.ip[2]) << 8 | s.ip[3]);
    port = s.port;
    protocol = s.protocol;
    address = s.address;
}

bool link_eth::open(quint8) {
    if (socket.state() != QAbstractSocket::UnconnectedState)
        close();
    // Only started here: the event loop completes it between poll ticks.
    socket.connectToHost(host, port, QIODevice::ReadWrite);
    low_delay_set = false;
    state = opened;
    transaction_id = 0;
    return true;
}

bool link_eth::close() {
    // At once, so that a new connection can start right after; nothing of the old one is kept.
    socket.abort();
    state = closed;
    return true;
}

bool link_eth::write_frame(const QByteArray& frame) {
    // One small request per tick, each waiting for its answer: Nagle's coalescing would hold a
    // request back for milliseconds and make the answer miss the next tick. The option can only
    // be set once the connection exists, so it is set with the first frame of each connection.
    if (!low_delay_set) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        low_delay_set = true;
    }
    const qint64 written = socket.write(frame);
    // A small frame usually leaves in this one write; wait (up to 10 ms) only for what did not.
    socket.flush();
    if (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(10);
    return written == frame.size();
}

bool link_eth::take_in() {
    // With no wait the socket only looks: nothing there is a time-out, which leaves it connected.
    return socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(0);
}

bool link_eth::send(const quint8* packet, unsigned length) {
    if (socket.state() != QAbstractSocket::ConnectedState)
        return false;
    switch (protocol) {
    case 0:
        if (length > serial_frame::max_packet)
            return false;
        return write_frame(serial_frame::build(address, packet, length));
    case 1: {
        if (length > tcp_frame::max_packet)
            return false;
        const bool ok = write_frame(tcp_frame::build(transaction_id, address, packet, length));
        ++transaction_id;
        return ok;
    }
    default:
        return true;
    }
}

int link_eth::receive(quint8* area) {
    if (socket.state() != QAbstractSocket::ConnectedState)
        return 0;
    // Qt fills its own buffer only when the event loop gets to the socket, which a long paint in the
    // same pass can put off past this tick: take in what the system holds now, without waiting.
    take_in();
    quint8 buf[serial_frame::max_read];
    const qint64 n = socket.read(reinterpret_cast<char*>(buf), sizeof buf);
    if (n <= 0)
        return 0;
    // A full read is no frame; what is left of it would only spoil the next answer. A peer that
    // keeps sending is not followed for ever: what comes after these rounds waits for the next tick.
    if (n == sizeof buf) {
        for (int round = 0; round < 16; ++round) {
            socket.skip(socket.bytesAvailable());
            if (!take_in())
                break;
        }
        socket.skip(socket.bytesAvailable());
    }
    switch (protocol) {
    case 0:
        return serial_frame::parse(buf, int(n), address, area);
    case 1:
        return tcp_frame::parse(buf, int(n), address, area);
    default:
        return 0;
    }
}
