// The ЗОД-33П test stand (customer module, custom id 3): a test and a UART test that run for a few
// request packets to a result, the IO voltage and the test result set by command, a latch pulse and
// the end of the test. The custom id query (20) is the device core's.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

struct zod33p_stand_behaviour : module_behaviour {
    static constexpr int run_ticks = 40;
    static constexpr int latch_ticks = 20;

    quint8 status[13] = {};
    int test_left = 0, uart_left = 0, latch_left = 0;
    quint64 ticks = 0;

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        const QByteArray& p = r.payload;
        // As module 0 the device's description queries (31, 32 without payload) are the core's.
        if (m.number == 0 && (r.command == 31 || r.command == 32) && p.isEmpty())
            return false;
        const auto accept = [&](bool ok) {
            answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
            return true;
        };
        switch (r.command) {
        case 30:
            answer = QByteArray(reinterpret_cast<const char*>(status), sizeof status);
            return true;
        case 31: // test start: the ЗОД-33П powered, a result after a while
            if (!p.isEmpty() || status[0] == 1)
                return accept(false);
            status[0] = 1;
            status[1] = 0;
            status[12] = 1;
            test_left = run_ticks;
            return accept(true);
        case 32: // end of the test
            if (!p.isEmpty())
                return accept(false);
            status[0] = 0;
            status[12] = 0;
            status[7] = status[8] = status[9] = status[10] = 0;
            test_left = 0;
            return accept(true);
        case 33:
            if (!p.isEmpty() || status[4] == 1)
                return accept(false);
            status[4] = 1;
            status[5] = 0;
            status[6] = 0;
            uart_left = run_ticks;
            return accept(true);
        case 34:
            if (p.size() != 1 || (quint8(p[0]) != 1 && quint8(p[0]) != 2))
                return accept(false);
            status[1] = quint8(p[0]);
            return accept(true);
        case 35:
            if (p.size() != 1 || quint8(p[0]) > 1)
                return accept(false);
            status[3] = quint8(p[0]);
            return accept(true);
        case 36:
            if (!p.isEmpty())
                return accept(false);
            status[11] = 1;
            latch_left = latch_ticks;
            return accept(true);
        default:
            return false;
        }
    }

    void tick(module_state&) override {
        ++ticks;
        if (test_left > 0) {
            // The device under test blinks its signals while the test runs.
            status[7] = quint8((ticks / 10) % 2);
            status[8] = quint8((ticks / 5) % 2);
            status[10] = 1;
            if (--test_left == 0) {
                status[0] = 2;
                if (status[1] == 0)
                    status[1] = 1;
            }
        }
        if (uart_left > 0 && --uart_left == 0) {
            status[4] = 2;
            status[5] = 1;
            status[6] = 1;
        }
        if (latch_left > 0 && --latch_left == 0)
            status[11] = 0;
    }
};

} // namespace

void behaviours_zod33p_stand(behaviour_registry& r) {
    r.add_module<zod33p_stand_behaviour>(13, 3);
}

} // namespace zrb_sim
