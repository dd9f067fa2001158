#pragma once

#include <QStringList>
#include <QtGlobal>

// A transport that carries one request packet to the device and brings back one answer packet.
class link_base {
public:
    enum link_type { usb = 0, serial = 1, ethernet = 2 };
    enum link_state { opened = 0, closed = 1 };

    explicit link_base(int link_type) : type(link_type) {}
    virtual ~link_base() = default;
    link_base(const link_base&) = delete;
    link_base& operator=(const link_base&) = delete;

    virtual bool open(quint8 index) = 0;
    virtual bool close() = 0;
    virtual QStringList device_list() = 0;
    // Ignored unless `size` is that of the link's own settings record.
    virtual void configure(const void* settings, int size) = 0;
    virtual bool send(const quint8* packet, unsigned length) = 0;
    // Writes the answer packet at the start of `area` (255 bytes) and returns its length; 0: no valid answer.
    virtual int receive(quint8* area) = 0;

    // The largest request packet the link can send and the largest answer packet it can bring back
    // (frame overheads differ per link and, on Ethernet, per frame form).
    virtual int max_request_size() const = 0;
    virtual int max_answer_size() const = 0;

    int state = closed;
    const int type;
};
