/*
 * Holds the system module's state, its cycle time and the device description copied at
 * construction. process_answer stores the state (3), the two-byte cycle time (7) and reports the
 * outcome of set (8), save-all and load-all. periodic_request keeps asking for the settings while
 * settings_needed is set, and command 7 clears it. enter_programming_mode queues command 112 with
 * the guard as its payload, and programming_request_fits checks the packet for that same two-byte
 * record beforehand.
 */
#include "modules/system/system.h"

#include "core/event_log.h"
#include "core/function_names.h"
#include "core/pacing.h"

namespace __zrb_m_system {

CZRB_system::CZRB_system(quint16 type_word, link_context* context, quint8 module_number,
                         const device_info* description, void* owner_data)
    : CZRB_module_base(QStringLiteral("Системный"), type_word, 12, context, module_number, owner_data) {
    // A null description leaves info default-constructed.
    if (description)
        info = *description;
    // Matches the two-byte settings block that command 7 answers with.
    settings_answer_size = 2;
}

void CZRB_system::apply_settings() {
    quint8 block[2];
    settings_block(block);
    set_settings(block, sizeof block);
}

void CZRB_system::process_answer(const command_data& answer) {
    // Rejects answers that claim a length but have no data; an empty answer with null data passes.
    if (!answer.data && answer.length > 0)
        return;
    switch (answer.command) {
    case 3:
        // Stored as it comes: a change of state does not ask for the settings again.
        if (answer.length == 1)
            state = answer.data[0];
        break;
    case 7:
        if (answer.length == 2) {
            // Least significant byte first: 0xE8, 0x03 gives 1000.
            cycle_time = quint16(answer.data[0] | (answer.data[1] << 8));
            settings_needed = 0;
            log(QStringLiteral("настройки обновлены"), 2);
        }
        break;
    case 8:
        report_answer(answer, QStringLiteral("настройки установлены"),
                      QStringLiteral("в изменении настроек отказано"));
        break;
    case command_save_all:
        report_answer(answer, QStringLiteral("настройки успешно сохранены в память устройства"),
                      QStringLiteral("сохранение настроек в память устройства не удалось"));
        break;
    case command_load_all:
        report_answer(answer, QStringLiteral("настройки успешно загружены из памяти устройства"),
                      QStringLiteral("загрузка настроек из памяти устройства не удалась"));
        break;
    default:
        break;
    }
}

void CZRB_system::periodic_request() {
    request_settings_paced<CZRB_system>(*this, settings_needed != 0);
}

const QString& CZRB_system::input_function_name(quint8 code) {
    static const function_names names{"Запись в буфер"};
    return names[code];
}

const QString& CZRB_system::output_function_name(quint8 code) {
    static const function_names names{"Переполнение буфера"};
    return names[code];
}

void CZRB_system::settings_block(quint8 (&out)[2]) const {
    // For example, 1000 becomes {0xE8, 0x03}, the same order that process_answer decodes.
    out[0] = quint8(cycle_time & 0xFF);
    out[1] = quint8(cycle_time >> 8);
}

bool CZRB_system::enter_programming_mode() {
    // The guard goes low byte first: 0x3C, then 0x5A.
    const quint8 guard[2] = {quint8(programming_guard & 0xFF), quint8(programming_guard >> 8)};
    const bool queued =
        queue(command_programming_mode, guard, sizeof guard, zrb_records::short_answer, link_context::user);
    // Logged whether or not the record was queued; the return value tells the caller which.
    log_event(QStringLiteral("Перевод устройства в режим программирования"), 1);
    return queued;
}

bool CZRB_system::programming_request_fits() const {
    // False without a context or a transmit buffer; 2 is the guard's payload length.
    return context && context->tx.data() &&
           context->can_queue(module_number, command_programming_mode, 2, zrb_records::short_answer,
                              link_context::user);
}

} // namespace __zrb_m_system
