// The sensor model with every sensor type's page as its submodules: arbitrary answers (mode
// answers switch the type), ticks and the incremental type's commands, the active page refreshed
// as the sensor tab refreshes it (device values through the editors' rules).
#include "modules/sensor/module_sensor.h"
#include "submodules/sensor_analog/submodule_sensor_analog_wnd.h"
#include "submodules/sensor_biss_b/submodule_sensor_biss_b_wnd.h"
#include "submodules/sensor_inc/submodule_sensor_inc_wnd.h"
#include "submodules/sensor_ssi/submodule_sensor_ssi_wnd.h"
#include "tests/fuzz/model_fuzzer.h"

namespace {

class sensor_with_types final : public __zrb_m_sensor::CZRB_sensor {
public:
    explicit sensor_with_types(link_context* ctx) : CZRB_sensor(0x0F01, ctx, 0, nullptr) {
        inc = new submodule_sensor_inc_wnd(nullptr, 0x0B00, ctx, 0, nullptr);
        add_submodule(inc);
        add_submodule(new submodule_sensor_ssi_wnd(nullptr, 0x0B01, ctx, 0, nullptr));
        add_submodule(new submodule_sensor_analog_wnd(nullptr, 0x0A03, ctx, 0, nullptr));
        add_submodule(new submodule_sensor_biss_b_wnd(nullptr, 0x0A04, ctx, 0, nullptr));
    }
    void gui_update() override {
        (void)active_submodule_data_bits();
        if (active_submodule < submodules.size())
            submodules[active_submodule]->gui_update();
    }
    void press(quint8 which) {
        using c = __zrb_sm_sensor_inc::CZRB_sm_sensor_inc;
        switch (which % 4) {
        case 0:
            inc->send_command(c::ref_search);
            break;
        case 1:
            inc->send_command(c::ref_search_cancel);
            break;
        case 2:
            inc->send_command(c::set_zero);
            break;
        default:
            if (active_submodule < submodules.size())
                submodules[active_submodule]->request_settings();
            break;
        }
    }

private:
    submodule_sensor_inc_wnd* inc;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zrb_fuzz::run_model<sensor_with_types>(
        data, size, [](link_context* ctx) { return new sensor_with_types(ctx); },
        [](sensor_with_types& m, quint8 which) { m.press(which); });
}
