#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_sensor_sui {

#pragma pack(push, 1)
// Raw 16-bit values; no order between them is enforced (the device gets what was entered).
struct analog_settings {
    quint16 min = 0;
    quint16 max = 65535;
    quint16 min_crit = 0; // a disconnected sensor reads within min_crit … max_crit
    quint16 max_crit = 65535;
    quint16 k = 1; // filter coefficient, 1 to 100
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(analog_settings, 10);

// A sensor whose position is an analog signal: only its settings block (9, 10). It has no data
// width, so the sensor module counts 0 bits with it.
class CZRB_sm_sensor_analog : public __zrb_submodule::CZRB_submodule_base {
public:
    CZRB_sm_sensor_analog(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    const analog_settings& get_settings() const { return settings; }
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    analog_settings settings;
};

} // namespace __zrb_sm_sensor_sui
