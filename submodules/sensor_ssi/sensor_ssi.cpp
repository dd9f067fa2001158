#include "submodules/sensor_ssi/sensor_ssi.h"

#include <QtGlobal>

namespace __zrb_sm_sensor_ssi {

constexpr quint8 CZRB_sm_sensor_ssi::freq_codes[];

namespace {
// `value`, or what is left of the frame beside `other` when both do not fit; never below
// `minimum` (a device may report more than 64 bits of the other kind) and never past a byte.
quint8 fit(int value, int other, int minimum) {
    const int frame = CZRB_sm_sensor_ssi::frame_bits;
    const int fitted = value + other > frame ? qMax(minimum, frame - other) : value;
    return quint8(qBound(0, fitted, 255));
}
} // namespace

CZRB_sm_sensor_ssi::CZRB_sm_sensor_ssi(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("SSI"), type_word, 11, context, module_number, owner_data) {
    settings_answer_size = int(sizeof settings);
}

void CZRB_sm_sensor_ssi::process_answer(const command_data& answer) {
    // 9 and 10 (accepted in this type's own words); the coordinate answer is not ours.
    standard_answer(answer, &settings, sizeof settings, "настройка установлены");
}

void CZRB_sm_sensor_ssi::periodic_request() {
    fetch_settings_paced<CZRB_sm_sensor_ssi>();
}

int CZRB_sm_sensor_ssi::get_data_bits() {
    return settings_needed ? 0 : settings.data_bits;
}

void CZRB_sm_sensor_ssi::edit_data_bits(int value) {
    settings.data_bits = fit(value, settings.alarm_bits, min_data_bits);
}

void CZRB_sm_sensor_ssi::edit_alarm_bits(int value) {
    settings.alarm_bits = fit(value, settings.data_bits, 0);
    if (settings.data_start > settings.alarm_bits)
        settings.data_start = settings.alarm_bits;
}

void CZRB_sm_sensor_ssi::edit_data_start(int value) {
    settings.data_start = quint8(qBound(0, value, int(settings.alarm_bits)));
}

} // namespace __zrb_sm_sensor_ssi
