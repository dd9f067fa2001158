#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QtGlobal>

namespace zrb_sim {

// One Modbus framing of the Ethernet module (submodule codes 0 to 3). Its settings block goes
// through the common commands 9 and 10. While the framing runs, its error counter grows by one
// every `error_period` request packets and, on TCP/IP and UDP/IP (codes 1 and 3), the global
// problem counter every `global_period`:
//   60  the error counter, 4 bytes little-endian
//   61  resets it (accepted)
//   63  the global problem counter, 2 bytes little-endian; the RTU framings do not know it
struct ethernet_modbus_behaviour : module_behaviour {
    explicit ethernet_modbus_behaviour(bool global) : has_global(global) {}

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    bool has_global;
    quint32 errors = 0;
    quint16 global_problems = 0;
    int error_period = 40;
    int global_period = 150;
    quint64 packets = 0;
};

} // namespace zrb_sim
