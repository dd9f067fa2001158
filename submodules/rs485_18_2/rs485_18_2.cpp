/*
 * Stores answers to command 9 in the settings block and passes every other answer to the base's
 * standard handling. Each tick does nothing except pace the settings fetch.
 */
#include "submodules/rs485_18_2/rs485_18_2.h"

namespace __zrb_sm_rs485_18_2 {

CZRB_sm_rs485_18_2::CZRB_sm_rs485_18_2(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("18/2"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = sizeof(zod18_2_settings);
}

void CZRB_sm_rs485_18_2::process_answer(const command_data& answer) {
    if (answer.command == 9) {
        take_settings(answer, &settings, sizeof settings);
        return;
    }
    standard_answer(answer);
}

void CZRB_sm_rs485_18_2::periodic_request() {
    fetch_settings_paced<CZRB_sm_rs485_18_2>();
}

} // namespace __zrb_sm_rs485_18_2
