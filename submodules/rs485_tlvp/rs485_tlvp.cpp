/*
 * Keeps the Тлвп port's settings block: periodic_request paces its fetch, and process_answer
 * stores a command 9 answer into settings and passes every other answer to the base.
 */
#include "submodules/rs485_tlvp/rs485_tlvp.h"

namespace __zrb_sm_rs485_tlvp {

CZRB_sm_rs485_tlvp::CZRB_sm_rs485_tlvp(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Тлвп"), type_word, 11, context, module_number, owner_data) {
    // The settings answer is the packed 6-byte block.
    settings_answer_size = sizeof(tlvp_settings);
}

void CZRB_sm_rs485_tlvp::process_answer(const command_data& answer) {
    if (answer.command == 9) {
        take_settings(answer, &settings, sizeof settings);
        return;
    }
    standard_answer(answer);
}

void CZRB_sm_rs485_tlvp::periodic_request() {
    fetch_settings_paced<CZRB_sm_rs485_tlvp>();
}

} // namespace __zrb_sm_rs485_tlvp
