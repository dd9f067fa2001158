#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_rs485_tlvp {

#pragma pack(push, 1)
struct tlvp_settings {
    quint8 mode;       // 0 master, 1 slave
    quint8 axis;       // the axis, or the number of axes
    quint8 zod55_used; // 0 no, 1 yes
    quint8 zod55_address;
    quint8 max_error_series; // errors in a row that count as critical
    quint8 sensor_update;    // 0 off, 1 on
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(tlvp_settings, 6);

// The RS-485 port running the Тлвп protocol: only its settings block (commands 9 and 10).
class CZRB_sm_rs485_tlvp : public __zrb_submodule::CZRB_submodule_base {
public:
    CZRB_sm_rs485_tlvp(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    tlvp_settings settings{1, 0, 0, 1, 20, 0};
};

} // namespace __zrb_sm_rs485_tlvp
