#pragma once

#include "tests/sim/sim_behaviour.h"

#include <array>

namespace zrb_sim {

// The virtual sensor module (type 15) as the device plays it: 20 channels, each a coordinate that
// moves by its step per request packet while the module is on, a status word and a channel status.
// The channels in use are those ticked in the module's settings block (bytes 0 to 19), which the
// common commands 7 and 8 read and write.
//
// Profile values: "channels": [{"channel": n, "coordinate": c, "step": s, "status": word,
// "axis_status": code}, ...]; channels not listed stand still at 0 with status word 0x0200.
struct virtual_sensor_behaviour : module_behaviour {
    static constexpr int channels = 20;
    static constexpr int pending_packets = 3; // a search start or stop shows status 4 / 5 this long

    struct channel {
        qint64 coordinate = 0;
        qint64 step = 0;
        quint16 status = 0x0200;
        quint8 axis_status = 2;
        int pending = 0;       // packets left until the search starts or stops
        bool starting = false; // what the pending change is
    };
    std::array<channel, channels> state{};
    quint8 g_system = 2;

    bool in_use(const module_state& module, int c) const;

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

private:
    void load(const module_state& module);
    bool loaded = false;
};

} // namespace zrb_sim
