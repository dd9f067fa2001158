#pragma once

#include "tests/sim/sim_behaviour.h"

#include <array>

namespace zrb_sim {

// The sensor's BiSS-C type (sensor submodule code 2) as the device plays it: up to eight slaves
// with 128 one-byte registers each and a 128-byte register memory in the device.
//   62  [first, count, values...] into the memory (refused past 128 or at a wrong length)
//   63  [first, count]: the memory's values
//   64  [slave, operation, first, count] starts a transfer (1 memory -> slave, 2 slave -> memory)
//       that runs `transfer_packets` request packets with status bit 13 set in the coordinate
//   65  the last transfer's result: 3 done, 2 no such slave (1 while one runs)
// Profile: the sensor module's "values" object may hold "biss_slaves": {"0": "hex bytes" or ["hex", ...],
// ...}; slaves not listed are absent.
struct biss_c_behaviour : module_behaviour {
    static constexpr int register_count = 128;
    static constexpr quint16 transfer_bit = 1u << 13;

    std::array<std::array<quint8, register_count>, 8> slaves{};
    std::array<bool, 8> present{};
    std::array<quint8, register_count> memory{};
    int transfer_packets = 3;
    bool endless = false; // a transfer that never ends (its status bit stays set)
    int running = 0;      // packets left of the running transfer
    quint8 result = 0;
    std::array<quint8, 4> transfer{}; // the running transfer's request

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

private:
    void load(const module_state& module);
    void finish();
    void show_status(module_state& module, bool running);
    bool loaded = false;
};

} // namespace zrb_sim
