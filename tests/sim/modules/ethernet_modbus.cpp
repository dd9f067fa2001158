/*
 * Answers the Ethernet Modbus framing's counter commands and advances the counters once per tick,
 * and registers one behaviour for each submodule code 0 to 3, with the global counter only for
 * codes 1 and 3.
 */
#include "tests/sim/modules/ethernet_modbus.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

bool ethernet_modbus_behaviour::handle(module_state&, const request_record& r, QByteArray& answer) {
    switch (r.command) {
    case 60:
        answer.clear();
        for (int k = 0; k < 4; ++k)
            answer.append(char((errors >> (8 * k)) & 0xFF));
        return true;
    case 61:
        errors = 0;
        answer = QByteArray(1, char(accept_byte));
        return true;
    case 63:
        // Without a global counter, 63 is reported as not handled.
        if (!has_global)
            return false;
        answer.clear();
        answer.append(char(global_problems & 0xFF));
        answer.append(char(global_problems >> 8));
        return true;
    default:
        return false;
    }
}

void ethernet_modbus_behaviour::tick(module_state&) {
    ++packets;
    // With the default period of 40, errors rises on ticks 40, 80 and 120.
    if (error_period > 0 && packets % quint64(error_period) == 0)
        ++errors;
    if (has_global && global_period > 0 && packets % quint64(global_period) == 0)
        ++global_problems;
}

void behaviours_ethernet_modbus(behaviour_registry& r) {
    for (quint8 code = 0; code < 4; ++code) {
        const bool global = code == 1 || code == 3;
        r.add_submodule(10, code, [global] { return std::make_shared<ethernet_modbus_behaviour>(global); });
    }
}

} // namespace zrb_sim
