#include "submodules/radio_zhva_link/radio_zhva_link.h"

#include <cstring>

namespace __zrb_sm_radio_zhva_link {

CZRB_sm_radio_zhva_link::CZRB_sm_radio_zhva_link(quint16 type_word, link_context* context,
                                                 quint8 module_number, void* owner_data)
    : CZRB_submodule_base(QStringLiteral("ЖВА Линк"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = sizeof(zhva_link_settings);
}

bool CZRB_sm_radio_zhva_link::ask_settings(bool logged, zrb_records::asker who) {
    if (!logged)
        return queue(9, nullptr, 0, settings_answer());
    return queue_logged(9, nullptr, 0, QStringLiteral("обновление настроек подмодуля..."),
                        QStringLiteral("обновление настроек подмодуля отложено, т.к. буфер связи переполнен"),
                        settings_answer(), who);
}

void CZRB_sm_radio_zhva_link::request_settings() {
    if (settings_needed && settings_state == stopped) {
        settings_state = start;
        settings_wait = 0;
        settings_resent = false;
        return;
    }
    ask_settings(true, link_context::user);
}

int CZRB_sm_radio_zhva_link::list_answer(int entry_size) const {
    const int entries = qMax<int>(max_entries, settings.sensor_count + 1);
    return qMin(entries * entry_size, zrb_records::largest_answer(context));
}
void CZRB_sm_radio_zhva_link::confirm_sensor_count(quint8 n) {
    // The lists hold the modem and 30 sensors; a larger count from the device never grows the table
    // past them.
    confirmed_sensor_count = quint8(qMin<int>(n, max_sensors));
}

bool CZRB_sm_radio_zhva_link::take_list(const command_data& answer, void* list, int entry_size) {
    // The length follows the count as held now, an unapplied edit included; a count past the 30
    // sensors the lists have room for takes no list at all.
    const int n = settings.sensor_count;
    if (n > max_sensors || !answer.data || answer.length != (n + 1) * entry_size)
        return false;
    std::memcpy(list, answer.data, answer.length);
    return true;
}

void CZRB_sm_radio_zhva_link::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 9:
        if (take_settings(answer, &settings, quint8(sizeof settings))) {
            settings_resent = false;
            settings_state = settings_received;
            confirm_sensor_count(settings.sensor_count);
        }
        break;
    case 10:
        if (report_answer(answer, QStringLiteral("настройки установлены"),
                          QStringLiteral("в изменении настроек отказано")))
            confirm_sensor_count(settings.sensor_count);
        break;
    case 60:
        take_list(answer, total_errors, 2);
        break;
    case 61:
        take_list(answer, series_errors, 2);
        break;
    case 62:
        report_answer(answer, QStringLiteral("счетчики ошибок сброшены"),
                      QStringLiteral("в сбросе счетчиков ошибок отказано"));
        break;
    case 63:
        take_list(answer, position, 2);
        break;
    case 64:
        take_list(answer, voltage, 2);
        break;
    case 65:
        take_list(answer, temperature, 2);
        break;
    case 66:
        take_list(answer, rssi, 2);
        break;
    case 67:
        take_list(answer, lqi, 2);
        break;
    case 68:
        take_list(answer, device_states, 1);
        break;
    case 69:
        if (answer.length == 1 && answer.data)
            link_state = answer.data[0];
        break;
    case 70:
        report_answer(answer, QStringLiteral("команда на выключение преобразователей принята"),
                      QStringLiteral("в выключении преобразователей отказано"));
        break;
    case 71:
        report_answer(answer, QStringLiteral("команда на переключение в относительную СО принята"),
                      QStringLiteral("в переключении в относительную СО отказано"));
        break;
    case 72:
        report_answer(answer, QStringLiteral("команда на установку задания принята"),
                      QStringLiteral("в установке задания отказано"));
        break;
    case 73:
        report_answer(answer, QStringLiteral("команда на переключения на абсолютную СО принята"),
                      QStringLiteral("в переключении на абсолютную СО отказано"));
        break;
    case 74:
        report_answer(answer, QStringLiteral("команда на установку смещения принята"),
                      QStringLiteral("в установке смещения отказано"));
        break;
    default:
        break;
    }
}

void CZRB_sm_radio_zhva_link::periodic_request() {
    if (settings_needed) {
        switch (settings_state) {
        case start:
        case settings_received:
            // Moves on only once the request is in the packet (it may wait for answer room).
            if (ask_settings(!settings_resent))
                settings_state = await_settings;
            break; // and this tick polls as well
        case await_settings:
            if (++settings_wait >= settings_wait_limit) {
                settings_wait = 0;
                if (settings_resent) {
                    settings_state = stopped;
                    log_fetch_failed();
                } else {
                    // A read: asked once more, without a new line, before the fetch fails.
                    settings_resent = true;
                    settings_state = start;
                }
            }
            return;
        default: // stopped: only a settings answer ("Обновить") moves it on
            return;
        }
    }
    settings_wait = 0;
    // The class's counter read unsigned: the rotation never indexes before the table, even after
    // 2^31 ticks. It moves on only when the poll went out: one left out is asked again next tick.
    using rotation = class_tick_counter<CZRB_sm_radio_zhva_link>;
    static const quint8 cycle[9] = {63, 64, 65, 66, 67, 60, 61, 69, 68};
    const quint8 command = cycle[quint32(rotation::value()) % 9];
    const int answer = command == 69 ? 1 : list_answer(command == 68 ? 1 : 2);
    if (queue(command, nullptr, 0, answer))
        rotation::advance();
}

void CZRB_sm_radio_zhva_link::sensor_command(quint8 command, const quint8* payload, quint8 length,
                                             const char* text) {
    // A user's command: it may take room held for a waiting read; when it cannot go out it is
    // dropped without a line.
    if (queue(command, payload, length, zrb_records::short_answer, link_context::user))
        log(QString::fromUtf8(text), 0);
}

void CZRB_sm_radio_zhva_link::value_command(quint8 command, quint16 value, const char* text) {
    if (!commands_allowed())
        return;
    const quint8 payload[2] = {quint8(value & 0xFF), quint8(value >> 8)};
    sensor_command(command, payload, 2, text);
}

void CZRB_sm_radio_zhva_link::reset_error_counters() {
    sensor_command(62, nullptr, 0, "запрос обнуления счетчиков ошибок");
}

void CZRB_sm_radio_zhva_link::power_off_sensors() {
    if (commands_allowed())
        sensor_command(70, nullptr, 0, "запрос выключения преобразователей");
}

void CZRB_sm_radio_zhva_link::switch_to_relative() {
    if (commands_allowed())
        sensor_command(71, nullptr, 0, "запрос переключения на относительную СО с обнулением");
}

void CZRB_sm_radio_zhva_link::set_task(quint16 value) {
    value_command(72, value, "запрос установки задания");
}

void CZRB_sm_radio_zhva_link::switch_to_absolute() {
    if (commands_allowed())
        sensor_command(73, nullptr, 0, "запрос переключения на абсолютную СО");
}

void CZRB_sm_radio_zhva_link::set_offset(quint16 value) {
    value_command(74, value, "запрос установки смещения");
}

} // namespace __zrb_sm_radio_zhva_link
