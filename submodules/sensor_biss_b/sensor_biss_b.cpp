/*
 * Builds the BiSS-B sensor's model. It sets the settings answer size, sends settings answers to
 * the standard handling, fetches the block at the base's pace, and reports the position width to
 * the sensor module.
 */
#include "submodules/sensor_biss_b/sensor_biss_b.h"

namespace __zrb_sm_sensor_biss_b {

constexpr quint8 CZRB_sm_sensor_biss_b::freq_codes[];

CZRB_sm_sensor_biss_b::CZRB_sm_sensor_biss_b(quint16 type_word, link_context* context, quint8 module_number,
                                             void* owner_data)
    : CZRB_submodule_base(QStringLiteral("BiSS B"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = int(sizeof settings);
}

void CZRB_sm_sensor_biss_b::process_answer(const command_data& answer) {
    // 9 and 10 (accepted in this type's own words); the coordinate answer is not ours.
    standard_answer(answer, &settings, sizeof settings, "настройка установлены");
}

void CZRB_sm_sensor_biss_b::periodic_request() {
    fetch_settings_paced<CZRB_sm_sensor_biss_b>();
}

int CZRB_sm_sensor_biss_b::get_data_bits() {
    // Returns 0 while the block is still awaited, so the default 21 is never counted; once a block
    // with 16 arrives, the width is 16.
    return settings_needed ? 0 : settings.data_bits;
}

} // namespace __zrb_sm_sensor_biss_b
