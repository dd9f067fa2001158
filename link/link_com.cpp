#include "link/link_com.h"

#include "link/serial_frame.h"

link_com::link_com() : link_base(serial) {}

link_com::~link_com() {
    if (port.isOpen())
        port.close();
}

QStringList link_com::device_list() {
    ports = QSerialPortInfo::availablePorts();
    QStringList list;
    for (const QSerialPortInfo& info : ports)
        list << QStringLiteral("%1: %2").arg(info.portName(), info.description());
    return list;
}

bool link_com::open(quint8 index) {
    if (index >= ports.size())
        return false;
    return open_port(ports.at(index).portName());
}

bool link_com::open_port(const QString& name) {
    if (port.isOpen())
        port.close();
    port.setPortName(name);
    const bool ok = port.open(QIODevice::ReadWrite);
    if (ok)
        state = opened;
    return ok;
}

bool link_com::close() {
    if (port.isOpen())
        port.close();
    state = closed;
    return true;
}

void link_com::configure(const void* settings, int size) {
    if (settings == nullptr || size != int(sizeof(com_settings)))
        return;
    const com_settings& s = *static_cast<const com_settings*>(settings);
    port.setBaudRate(qint32(s.baud_rate), QSerialPort::AllDirections);
    switch (s.parity) {
    case 1:
        port.setParity(QSerialPort::EvenParity);
        break;
    case 2:
        port.setParity(QSerialPort::OddParity);
        break;
    default:
        port.setParity(QSerialPort::NoParity);
        break;
    }
    switch (s.stop_bits) {
    case 1:
        port.setStopBits(QSerialPort::TwoStop);
        break;
    case 2:
        port.setStopBits(QSerialPort::OneAndHalfStop);
        break;
    default:
        port.setStopBits(QSerialPort::OneStop);
        break;
    }
    port.setDataBits(QSerialPort::Data8);
    port.setFlowControl(QSerialPort::NoFlowControl);
    address = s.address;
}

bool link_com::send(const quint8* packet, unsigned length) {
    if (length > serial_frame::max_packet || !port.isOpen())
        return false;
    const QByteArray frame = serial_frame::build(address, packet, length);
    const qint64 written = port.write(frame);
    // A small frame usually leaves in this one write; wait (up to 10 ms) only for what did not.
    port.flush();
    if (port.bytesToWrite() > 0)
        port.waitForBytesWritten(10);
    return written == frame.size();
}

int link_com::receive(quint8* area) {
    if (!port.isOpen())
        return 0;
    // As on TCP: what the system holds now, not only what the event loop has taken in so far.
    port.waitForReadyRead(0);
    quint8 buf[serial_frame::max_read];
    const qint64 n = port.read(reinterpret_cast<char*>(buf), sizeof buf);
    if (n <= 0)
        return 0;
    // A full read is no frame; what is left of it would only spoil the next answer. Clearing the
    // input drops the system's queue too, not only Qt's buffer.
    if (n == sizeof buf)
        port.clear(QSerialPort::Input);
    return serial_frame::parse(buf, int(n), address, area);
}
