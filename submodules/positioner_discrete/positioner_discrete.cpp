#include "submodules/positioner_discrete/positioner_discrete.h"

namespace __zrb_sm_positioner_discrete {

CZRB_sm_positioner_discrete::CZRB_sm_positioner_discrete(quint16 type_word, link_context* context,
                                                         quint8 module_number, void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Дискретный"), type_word, 11, context, module_number, owner_data) {
    settings_answer_size = sizeof(positioner_discrete_settings);
}

void CZRB_sm_positioner_discrete::periodic_request() {
    // Every second tick until answer 9 brings the block; no time-out.
    fetch_settings_paced<CZRB_sm_positioner_discrete>();
}

void CZRB_sm_positioner_discrete::process_answer(const command_data& answer) {
    if (answer.command == 9) {
        take_settings(answer, &settings, sizeof settings);
        return;
    }
    standard_answer(answer); // 10; the rest is not ours
}

} // namespace __zrb_sm_positioner_discrete
