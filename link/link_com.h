#pragma once

#include "link/link_base.h"

#include <QList>
#include <QSerialPort>
#include <QSerialPortInfo>

// Settings record of the serial link, filled from the form's serial page.
struct com_settings {
    quint8 address;
    quint32 baud_rate;
    quint8 parity;    // 0 none, 1 even, 2 odd
    quint8 stop_bits; // 0 one, 1 two, 2 one and a half
};

class link_com : public link_base {
public:
    link_com();
    ~link_com() override;

    bool open(quint8 index) override;
    bool close() override;
    QStringList device_list() override;
    void configure(const void* settings, int size) override;
    bool send(const quint8* packet, unsigned length) override;
    int receive(quint8* area) override;
    int max_request_size() const override { return 252; }
    int max_answer_size() const override { return 250; }

    // Opens a port that the system listing does not show (a pseudo-terminal, for one).
    bool open_port(const QString& name);

    quint8 get_address() const { return address; }
    const QSerialPort& get_port() const { return port; }

private:
    QSerialPort port;
    quint8 address = 0;
    QList<QSerialPortInfo> ports;
};
