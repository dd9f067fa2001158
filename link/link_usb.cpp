/*
 * Wraps hidapi as a link, with the constructor and destructor pairing hid_init and hid_exit.
 * device_list enumerates the system's devices and keeps a record for each one that has the
 * expected manufacturer string. open picks one of those records by index, so device_list must run
 * before open. send puts a zero report id in front of the packet in the shared report buffer and
 * writes a full-size report. receive reads one report with a 1 ms timeout straight into the
 * caller's area, and configure does nothing because the link has no settings.
 */
#include "link/link_usb.h"

#include <cstring>
#include <cwchar>
#include <hidapi.h>

namespace {
const wchar_t manufacturer[] = L"TELVO";
}

link_usb::link_usb() : link_base(usb) {
    hid_init();
}

link_usb::~link_usb() {
    if (hid.handle != nullptr)
        hid_close(hid.handle);
    hid.handle = nullptr;
    hid.opened = false;
    hid_exit();
}

QStringList link_usb::device_list() {
    // The records are rebuilt on every call, so an index taken from an earlier list may name a
    // different device afterwards.
    hid.devices.clear();
    QStringList list;
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* d = all; d != nullptr; d = d->next) {
        if (d->manufacturer_string == nullptr || std::wcscmp(d->manufacturer_string, manufacturer) != 0)
            continue;
        hid_device_record r;
        r.vendor_id = d->vendor_id;
        r.product_id = d->product_id;
        // The serial is copied into the record because the enumeration is freed at the end. A
        // device without one keeps an empty serial, and open then passes null.
        r.has_serial = d->serial_number != nullptr;
        if (r.has_serial)
            r.serial = d->serial_number;
        if (d->product_string != nullptr)
            r.product = QString::fromWCharArray(d->product_string);
        // Each text's position in the list matches its record's position in hid.devices, which is
        // what open's index relies on.
        list << QStringLiteral("Device: %1, Serial: %2")
                    .arg(r.product, QString::fromWCharArray(r.serial.c_str(), int(r.serial.size())));
        hid.devices.append(std::move(r));
    }
    hid_free_enumeration(all);
    return list;
}

bool link_usb::open(quint8 index) {
    // The current handle is closed first, so a failed open leaves the link closed rather than
    // still on the old device.
    if (hid.handle != nullptr) {
        hid_close(hid.handle);
        hid.handle = nullptr;
        hid.opened = false;
        state = closed;
    }
    if (index >= hid.devices.size())
        return false;
    const hid_device_record& r = hid.devices.at(index);
    hid.handle = hid_open(r.vendor_id, r.product_id, r.has_serial ? r.serial.c_str() : nullptr);
    if (hid.handle == nullptr)
        return false;
    hid.opened = true;
    state = opened;
    return true;
}

bool link_usb::close() {
    if (hid.handle != nullptr)
        hid_close(hid.handle);
    hid.handle = nullptr;
    hid.opened = false;
    state = closed;
    return true;
}

void link_usb::configure(const void*, int) {}

bool link_usb::send(const quint8* packet, unsigned length) {
    // A longer packet cannot be cut without its record count and lengths lying about its bytes.
    if (!hid.opened || length > hid_wrapper::max_packet)
        return false;
    hid.report[0] = 0;
    if (length > 0)
        std::memcpy(hid.report + 1, packet, length);
    // hid_write returns the number of bytes written or -1, so only a positive count counts as
    // sent.
    return hid_write(hid.handle, hid.report, hid_wrapper::report_size) > 0;
}

int link_usb::receive(quint8* area) {
    if (!hid.opened)
        return 0;
    // A read that brings nothing must leave an empty packet behind.
    area[0] = 0;
    // Waits at most 1 ms. A read that brings nothing returns 0, and an error (negative) is turned
    // into 0 as well.
    const int n = hid_read_timeout(hid.handle, area, hid_wrapper::report_size, 1);
    return n < 0 ? 0 : n;
}
