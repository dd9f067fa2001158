#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QVector>
#include <QtGlobal>

namespace zrb_sim {

// Radio synchronisation (radio module type 14, submodule code 0). n is offset 4 of its own
// settings block (commands 9 and 10); the device answers for as many devices as n says, even
// beyond the 20 the program keeps.
//   65  the placement limit: the profile's canned answer when it has one, else `placement_limit`
//   60  total error counters, n × 2 bytes; 61 the series counters (both grow while it runs)
//   62  clears the counters (accepted)
//   63  chooses the kind of 64: 0 RSSI, 1 LQI (accepted); any other payload refused
//   64  [kind][valid mask, 3 bytes][n × int16]; the devices in `invalid` have their bit clear
struct radio_sync_behaviour : module_behaviour {
    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    static int device_count(module_state& module);
    static qint16 rssi(int device) { return qint16(-40 - 3 * device); }
    static qint16 lqi(int device) { return qint16(250 - 7 * device); }

    quint8 placement_limit = 20;
    quint8 kind = 1;       // chosen by the last accepted 63
    quint32 invalid = 0x2; // device 1 has no valid quality value
    QVector<quint16> total_errors;
    QVector<quint16> series_errors;
    int error_period = 25; // request packets between counter steps; 0: the counters stand still
    quint64 packets = 0;
};

} // namespace zrb_sim
