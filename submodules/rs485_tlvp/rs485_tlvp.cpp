#include "submodules/rs485_tlvp/rs485_tlvp.h"

namespace __zrb_sm_rs485_tlvp {

CZRB_sm_rs485_tlvp::CZRB_sm_rs485_tlvp(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Тлвп"), type_word, 11, context, module_number, owner_data) {}

void CZRB_sm_rs485_tlvp::process_answer(const command_data& answer) {
    standard_answer(answer, &settings, sizeof settings);
}

void CZRB_sm_rs485_tlvp::periodic_request() {
    fetch_settings_paced<CZRB_sm_rs485_tlvp>();
}

} // namespace __zrb_sm_rs485_tlvp
