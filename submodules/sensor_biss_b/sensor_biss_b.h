#pragma once

#include "core/sensor_types.h"
#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_sensor_biss_b {

#pragma pack(push, 1)
struct biss_b_settings {
    quint8 data_bits = 21; // position bits, 1 to 64
    quint8 freq = 1;       // clock divisor of 1 MHz
    quint8 rev_calc = 0;
    quint8 zero_shift = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(biss_b_settings, 4);

// A BiSS-B sensor: only its settings block (9, 10). Its data width is known once the block has
// arrived after activation.
class CZRB_sm_sensor_biss_b : public __zrb_submodule::CZRB_submodule_base,
                              public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    // Clock frequency code of each item of the frequency combo.
    static constexpr quint8 freq_codes[] = {1, 2, 4, 5, 8, 10};

    CZRB_sm_sensor_biss_b(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    int get_data_bits() override;

    const biss_b_settings& get_settings() const { return settings; }
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    biss_b_settings settings;
};

} // namespace __zrb_sm_sensor_biss_b
