// The zones module: the count follows the profile's table (20 bytes a zone) unless the profile
// gives answer 20 itself; the table goes through the common commands 7 and 8.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

struct zone_behaviour : module_behaviour {
    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        if (r.command == 8 && m.settings.isEmpty() && r.payload.isEmpty()) {
            answer = QByteArray(1, char(accept_byte)); // no zones: an empty table is the right one
            return true;
        }
        if (r.command != 20 || m.answers.contains(20))
            return false;
        answer = QByteArray(1, char(quint8(m.settings.size() / 20)));
        return true;
    }
};

} // namespace

void behaviours_zone(behaviour_registry& r) {
    r.add_module<zone_behaviour>(9);
}

} // namespace zrb_sim
