/*
 * Builds the analog sensor's model. It names the type, sets the size a settings answer must have,
 * passes answers to the standard handling with the settings block as their target, and requests
 * the settings at the base's pace.
 */
#include "submodules/sensor_analog/sensor_analog.h"

namespace __zrb_sm_sensor_sui {

CZRB_sm_sensor_analog::CZRB_sm_sensor_analog(quint16 type_word, link_context* context, quint8 module_number,
                                             void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Аналоговый"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = int(sizeof settings);
}

void CZRB_sm_sensor_analog::process_answer(const command_data& answer) {
    standard_answer(answer, &settings, sizeof settings);
}

void CZRB_sm_sensor_analog::periodic_request() {
    fetch_settings_paced<CZRB_sm_sensor_analog>();
}

} // namespace __zrb_sm_sensor_sui
