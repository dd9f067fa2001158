#pragma once

#include "link/link_base.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

// Settings record of the Ethernet link, filled from the form's Ethernet page.
struct eth_settings {
    quint8 ip[4]; // first octet (the most significant) first
    quint16 port;
    qint32 protocol; // 0 serial frame over TCP, 1 header frame
    quint8 address;
};
static_assert(sizeof(eth_settings) == 16, "the form passes a 16-byte record");

// The header frame: [transaction][0x0000][length][address][0x2B][0x01][packet], no CRC.
// A request's length counts the whole frame, an answer's only the bytes after the length field.
namespace tcp_frame {

constexpr int header = 9;
constexpr unsigned max_packet = 255;

QByteArray build(quint16 transaction, quint8 address, const quint8* packet, unsigned length);
// Checks one read of `n` bytes; a valid answer with a packet has it copied to `area` (left
// untouched otherwise). Returns the packet length, 0 when not valid or empty.
int parse(const quint8* buf, int n, quint8 address, quint8* area);

} // namespace tcp_frame

class link_eth : public link_base {
public:
    link_eth();
    ~link_eth() override;

    bool open(quint8 index) override;
    bool close() override;
    QStringList device_list() override;
    void configure(const void* settings, int size) override;
    bool send(const quint8* packet, unsigned length) override;
    int receive(quint8* area) override;
    int max_request_size() const override { return protocol == 1 ? 255 : 252; }
    int max_answer_size() const override { return protocol == 1 ? 246 : 250; }

    const QTcpSocket& get_socket() const { return socket; }
    quint16 get_transaction_id() const { return transaction_id; }

private:
    bool write_frame(const QByteArray& frame);
    // Moves what the system already holds for the socket into its buffer; true when it brought any.
    bool take_in();

    QTcpSocket socket;
    QHostAddress host;
    quint16 port = 0;
    qint32 protocol = 0;
    quint8 address = 0;
    quint16 transaction_id = 0;
    bool low_delay_set = false;
};
