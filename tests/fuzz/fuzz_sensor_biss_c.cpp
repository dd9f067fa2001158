// The BiSS-C sensor type's answers (settings, coordinate status, 62 to 65) in any register step,
// with Read and Write pressed between them on any slave and range, and the width rule's inputs.
#include "submodules/sensor_biss_c/sensor_biss_c.h"
#include "tests/fuzz/model_fuzzer.h"

using __zrb_sm_sensor_biss_c::CZRB_sm_sensor_biss_c;

namespace {
void press(CZRB_sm_sensor_biss_c& m, quint8 which) {
    switch (which & 3) {
    case 0:
    case 1: {
        __zrb_sm_sensor_biss_c::biss_register_operation op;
        op.slave_id = which >> 5;
        op.operation = (which & 1) ? 2 : 1;
        op.first = quint8((which >> 2) & 7) * 16;
        op.count = quint8(128 - op.first - ((which >> 5) & 1));
        m.start_register_operation(op);
        break;
    }
    case 2:
        m.set_data_bits(which >> 2);
        break;
    default:
        m.set_error_bits(which >> 4);
        break;
    }
}
} // namespace

ZRB_FUZZ_MODEL_ACTIONS(CZRB_sm_sensor_biss_c, press, 0x0B02, ctx, 0, nullptr)
