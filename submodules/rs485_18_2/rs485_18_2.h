#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_rs485_18_2 {

#pragma pack(push, 1)
struct zod18_2_settings {
    quint32 baud_rate;    // bit/s
    quint16 poll_timeout; // ms
    quint8 mode;          // 0 ASCII, 1 BCD
    quint8 device_address;
    quint8 status_on_sensor_bits;
    quint8 status_on_sensor_link;
    quint8 status_on_correction_table;
    quint8 status_on_offset;
    quint8 extended_mode_off; // 0: extended mode on, 1: off
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(zod18_2_settings, 13);

// The RS-485 port speaking the zod18_2 device's protocol: only its settings block (commands 9, 10).
class CZRB_sm_rs485_18_2 : public __zrb_submodule::CZRB_submodule_base {
public:
    CZRB_sm_rs485_18_2(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    zod18_2_settings settings{9600, 5000, 1, 247, 1, 1, 1, 1, 0};
};

} // namespace __zrb_sm_rs485_18_2
