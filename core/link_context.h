#pragma once

#include "core/packet.h"

#include <QVector>
#include <limits>

class link_base;
namespace __zrb_module {
class CZRB_module_interface;
}

// The connected device's modules by module number, and the module of the shown tab.
struct device_structure {
    quint8 current_module = 0;
    void* reserved = nullptr; // its address is the opaque owner data handed to discovery
    QVector<__zrb_module::CZRB_module_interface*> modules;

    device_structure() = default;
    ~device_structure();
    // The list owns its modules: a copy would delete them twice.
    device_structure(const device_structure&) = delete;
    device_structure& operator=(const device_structure&) = delete;

    // Inserts before the last entry (the discovery object); into an empty list it becomes the only one.
    bool add_module(__zrb_module::CZRB_module_interface* module);
    // Deletes last first; each element leaves the list before it is deleted.
    void delete_modules();
};

// The exchange state shared by the main window and every module.
struct link_context {
    enum connection { connected = 0, no_connection = 1, disconnected = 2 };

    packet_buffer tx; // first member: holders of a link_context queue their records here
    packet_buffer rx;
    device_structure* device = nullptr;
    link_base* link = nullptr;
    qint32 connection_state = disconnected;
    quint8 rx_bytes[packet_buffer::max_size] = {};
    quint8 tx_bytes[packet_buffer::max_size] = {};
    quint8 disconnect_requested = 0;
    qint32 packets_total = 0;
    qint32 packets_failed = 0;
    qint32 max_error_series = 0;
    qint32 error_series = 0;
    quint8 skip_receive = 1;

    // The counters stop at their largest value instead of overflowing on a long run.
    static void count(qint32& counter) {
        if (counter < std::numeric_limits<qint32>::max())
            ++counter;
    }

    // A fresh, empty request packet that the current link can carry whole: a record that does not
    // fit is refused when it is queued (and logged as postponed), not lost with the whole packet.
    void start_request();

    // A new exchange: the counters from zero, and the first tick sends without reading.
    void restart_counters() {
        packets_total = 0;
        packets_failed = 0;
        max_error_series = 0;
        error_series = 0;
        skip_receive = 1;
    }
};
