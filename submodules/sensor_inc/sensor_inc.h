#pragma once

#include "core/sensor_types.h"
#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_sensor_inc {

#pragma pack(push, 1)
struct inc_settings {
    quint8 ref_exist = 0;    // the scale has a reference mark
    quint8 swap_ab = 0;      // channels A and B swapped
    quint8 filter_on = 0;    // bounce filter
    quint8 filter_level = 0; // 0 to 63
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(inc_settings, 4);

// A quadrature encoder with an optional reference mark: its settings block (9, 10), zeroing (63),
// the reference-mark search (60) and its cancel (62). It reports no data width.
class CZRB_sm_sensor_inc : public __zrb_submodule::CZRB_submodule_base,
                           public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    enum command : quint8 { ref_search = 60, ref_search_cancel = 62, set_zero = 63 };

    CZRB_sm_sensor_inc(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // Queues one of the commands above (no payload); logged by the base.
    void send_command(command c);

    const inc_settings& get_settings() const { return settings; }
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    inc_settings settings;
};

} // namespace __zrb_sm_sensor_inc
