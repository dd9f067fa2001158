// The sensor model with every sensor type's page as its submodules: arbitrary answers (mode
// answers switch the type), ticks and the incremental type's commands, the active page refreshed
// as the sensor tab refreshes it (device values through the editors' rules). The four pages are
// built once (their forms cost far more than an input); each input gets a new sensor model and
// the pages' models back as constructed.
#include "modules/sensor/module_sensor.h"
#include "submodules/sensor_analog/submodule_sensor_analog_wnd.h"
#include "submodules/sensor_biss_b/submodule_sensor_biss_b_wnd.h"
#include "submodules/sensor_inc/submodule_sensor_inc_wnd.h"
#include "submodules/sensor_ssi/submodule_sensor_ssi_wnd.h"
#include "tests/fuzz/model_fuzzer.h"

#include <QWidget>

namespace {

// A page whose model part can be put back as constructed, on another exchange context.
template <class W> class page final : public W {
public:
    page(QWidget* parent, quint16 type_word) : W(parent, type_word, nullptr, 0, nullptr) {}
    void reset(link_context* ctx) {
        this->settings = decltype(this->settings){};
        this->settings_needed = 1;
        this->context = ctx;
    }
};

struct pages {
    QWidget holder; // the pages' parent: the sensor model added to leaves them to it
    page<submodule_sensor_inc_wnd>* inc = new page<submodule_sensor_inc_wnd>(&holder, 0x0B00);
    page<submodule_sensor_ssi_wnd>* ssi = new page<submodule_sensor_ssi_wnd>(&holder, 0x0B01);
    page<submodule_sensor_analog_wnd>* analog = new page<submodule_sensor_analog_wnd>(&holder, 0x0A03);
    page<submodule_sensor_biss_b_wnd>* biss_b = new page<submodule_sensor_biss_b_wnd>(&holder, 0x0A04);

    static pages& instance() {
        static pages* p = new pages; // lives to the end of the process, as the application does
        return *p;
    }
};

class sensor_with_types final : public __zrb_m_sensor::CZRB_sensor {
public:
    explicit sensor_with_types(link_context* ctx) : CZRB_sensor(0x0F01, ctx, 0, nullptr) {
        pages& p = pages::instance();
        p.inc->reset(ctx);
        p.ssi->reset(ctx);
        p.analog->reset(ctx);
        p.biss_b->reset(ctx);
        add_submodule(p.inc);
        add_submodule(p.ssi);
        add_submodule(p.analog);
        add_submodule(p.biss_b);
        inc = p.inc;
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
