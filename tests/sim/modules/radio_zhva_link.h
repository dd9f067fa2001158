#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>
#include <QVector>
#include <array>

namespace zrb_sim {

// The radio module's ЖВА link (submodule code 1). Every status list carries n + 1 entries, n
// being byte 3 of the submodule's own block (commands 9 and 10), entry 0 the modem:
//   60, 61, 63 to 67  uint16 lists (66 signed: RSSI in dBm); 68  uint8 device states
//   69  the link state (1 byte)
//   62  clears both error counters (accepted)
//   70 to 74  the sensor commands: accepted and recorded while the link state is at most 2,
//             refused above it
// While the link runs, sensor i's errors grow by i every `error_period` request packets.
struct radio_zhva_link_behaviour : module_behaviour {
    static constexpr int entries = 256;

    radio_zhva_link_behaviour();
    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    quint8 link_state = 2;
    std::array<quint16, entries> position{};
    std::array<quint16, entries> voltage{};
    std::array<quint16, entries> temperature{};
    std::array<qint16, entries> rssi{};
    std::array<quint16, entries> lqi{};
    std::array<quint16, entries> total_errors{};
    std::array<quint16, entries> series_errors{};
    std::array<quint8, entries> states{};
    int error_period = 50;
    quint64 packets = 0;

    struct sensor_command {
        quint8 command;
        QByteArray payload;
    };
    QVector<sensor_command> commands; // the accepted 70 to 74, in order
};

} // namespace zrb_sim
