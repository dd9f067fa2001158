// The RS-485 Modbus port's answers in any exchange state: between answers the console starts
// requests of every function and of counts up to past the limits, with and without auto-update.
#include "submodules/rs485_modbus/rs485_modbus.h"
#include "tests/fuzz/model_fuzzer.h"

namespace {
using __zrb_sm_rs485_modbus::CZRB_sm_rs485_modbus;

void press(CZRB_sm_rs485_modbus& m, quint8 which) {
    static const quint32 functions[] = {1, 2, 3, 4, 5, 6, 15, 16, 7};
    if (which == 0xFF) {
        m.stop_exchange();
        return;
    }
    __zrb_sm_rs485_modbus::modbus_request r;
    r.slave_address = 0x11;
    r.function = functions[which % 9];
    r.start_address = quint16(which);
    r.count = quint16(which * 9); // 0 to 2286
    r.auto_update = which & 1;
    for (int k = 0; k < 4; ++k)
        m.elements[k] = qint16(which * (k + 1));
    m.build_request(r);
}
} // namespace

ZRB_FUZZ_MODEL_ACTIONS(__zrb_sm_rs485_modbus::CZRB_sm_rs485_modbus, press, 0x0B00, ctx, 0, nullptr)
