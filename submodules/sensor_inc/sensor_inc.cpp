/*
 * Implements the incremental encoder's side of the protocol. Answers to its three commands are
 * logged with an accepted or a refused text, and any other answer goes to the base's standard
 * handling, which fills the settings block. Polling fetches that block at the base's pace, and
 * commands go out with nothing but their code.
 */
#include "submodules/sensor_inc/sensor_inc.h"

namespace __zrb_sm_sensor_inc {

CZRB_sm_sensor_inc::CZRB_sm_sensor_inc(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Инкрементный"), type_word, 11, context, module_number, owner_data) {
    // The settings answer is expected to be exactly the packed block, four one-byte fields, so 4
    // bytes.
    settings_answer_size = int(sizeof settings);
}

void CZRB_sm_sensor_inc::process_answer(const command_data& answer) {
    switch (answer.command) {
    case ref_search:
        report_answer(answer, QStringLiteral("команда поиска референтной метки принята"),
                      QStringLiteral("в поиске референтной метки отказано"));
        break;
    case ref_search_cancel:
        report_answer(answer, QStringLiteral("отмена поиска референтной метки принята"),
                      QStringLiteral("в отмене поиска референтной метки отказано"));
        break;
    case set_zero:
        report_answer(answer, QStringLiteral("команда обнуления принята"),
                      QStringLiteral("в обнулении отказано"));
        break;
    default:
        // 9 and 10; the coordinate answer the sensor module hands on is not ours.
        standard_answer(answer, &settings, sizeof settings);
        break;
    }
}

void CZRB_sm_sensor_inc::periodic_request() {
    fetch_settings_paced<CZRB_sm_sensor_inc>();
}

void CZRB_sm_sensor_inc::send_command(command c) {
    // Only the command code is set; none of these commands carries a payload.
    command_data cmd;
    cmd.command = c;
    execute_command(cmd);
}

} // namespace __zrb_sm_sensor_inc
