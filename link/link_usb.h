#pragma once

#include "link/link_base.h"

#include <QString>
#include <QVector>
#include <string>

struct hid_device_;

// What the link keeps of one listed device: enough to open it later, whatever the system's
// own device records have become by then.
struct hid_device_record {
    unsigned short vendor_id = 0;
    unsigned short product_id = 0;
    bool has_serial = false; // a device may report no serial number at all
    std::wstring serial;
    QString product;
};

struct hid_wrapper {
    static constexpr int report_size = 250; // report id + 249 packet bytes
    static constexpr unsigned max_packet = report_size - 1;

    hid_device_* handle = nullptr;
    bool opened = false;
    quint8 report[252] = {};
    QVector<hid_device_record> devices;
};

// Packets travel as plain 250-byte HID reports; only devices made by "TELVO" are offered.
class link_usb : public link_base {
public:
    link_usb();
    ~link_usb() override;

    bool open(quint8 index) override;
    bool close() override;
    QStringList device_list() override;
    void configure(const void* settings, int size) override;
    bool send(const quint8* packet, unsigned length) override;
    int receive(quint8* area) override;
    int max_request_size() const override { return 249; }
    int max_answer_size() const override { return 250; }

    const hid_wrapper& get_hid() const { return hid; }

private:
    hid_wrapper hid;
};
