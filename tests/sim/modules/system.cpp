// The system module as the device plays it: storing and loading the settings of all modules,
// reboot, and programming mode behind the guard value.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

// The program's guard of command 112; a profile may give the device another one
// ("values": {"programming_guard": n}) to see the program refused.
constexpr quint16 default_guard = 0x5A3C;
// Request packets the device stays in state 1 after a reboot request.
constexpr int reboot_packets = 100;

struct system_behaviour : module_behaviour {
    int reboot_left = 0;

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        switch (r.command) {
        case 4:
            // Only the reboot is the system module's own; other states go the common way.
            if (r.payload != QByteArray(1, char(1)))
                return false;
            m.state = 1;
            reboot_left = reboot_packets;
            answer = QByteArray(1, char(accept_byte));
            return true;
        case 25:
        case 26:
            if (owner) {
                for (int i = 0; i < owner->module_count(); ++i) {
                    module_state& each = owner->module(i);
                    if (r.command == 25) {
                        each.stored_settings = each.settings;
                        each.stored_submodule_settings = each.submodule_settings;
                        each.stored_mode = each.mode;
                    } else {
                        each.settings = each.stored_settings;
                        each.submodule_settings = each.stored_submodule_settings;
                        each.mode = each.stored_mode;
                    }
                }
            }
            answer = QByteArray(1, char(owner ? accept_byte : refuse_byte));
            return true;
        case 112: {
            const quint16 guard =
                quint16(m.values.value(QStringLiteral("programming_guard"), default_guard).toUInt());
            const bool ok =
                r.payload.size() == 2 && (quint8(r.payload[0]) | (quint8(r.payload[1]) << 8)) == guard;
            if (ok) {
                m.state = 3;
                reboot_left = 0;
            }
            answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
            return true;
        }
        default:
            return false;
        }
    }

    void tick(module_state& m) override {
        if (reboot_left > 0 && --reboot_left == 0)
            m.state = m.values.value(QStringLiteral("settings_damaged")).toBool() ? 2 : 0;
    }
};

} // namespace

void behaviours_system(behaviour_registry& r) {
    r.add_module<system_behaviour>(0);
}

} // namespace zrb_sim
