#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QtGlobal>

namespace zrb_sim {

// The positioner's axis (module type 6). Go-to moves the position toward the target by the
// maximum speed of the settings block (or that limited to 1, 2 or 3 thirds of it) per request
// packet: state 2 while moving, 3 for one packet on arrival, then 0 with result 3. Stop ends a
// motion with result 8; the reference search runs for a while with result 1, then zeroes the
// position (result 3). With the external-signal flag set a motion first waits in state 1.
// Motion commands are refused while the module is off.
struct positioner_behaviour : module_behaviour {
    enum phase { idle, waiting, moving, stopping };

    qint64 position = 0;
    qint64 target = 0;
    quint16 step = 0; // per packet while moving
    phase now = idle;
    int wait_left = 0;
    int search_left = 0; // > 0 while the reference search runs
    quint8 motion_state = 0;
    quint8 motion_result = 3;
    quint8 direction = 1;
    quint16 speed = 0;

    static constexpr int axis_select_wait = 4;         // packets in state 1
    static constexpr int reference_search_length = 12; // packets

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override;
    void tick(module_state& m) override;

private:
    void start(module_state& m, qint64 to, quint16 limit);
    quint16 max_speed(const module_state& m) const;
};

} // namespace zrb_sim
