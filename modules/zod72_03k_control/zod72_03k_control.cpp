/*
 * Implements the ЯНЦ control module. Each request_* method packs its parameters into a payload,
 * with 16-bit values low byte first, and hands it to send, which queues it as a user command.
 * process_answer logs accept or refuse lines for those commands, and stores the polled state, the
 * last result and a key name in the public fields the window reads. periodic_request alternates
 * the two status polls. state_text and result_text map the stored codes to labels.
 */
#include "modules/zod72_03k_control/zod72_03k_control.h"

#include "core/function_names.h"
#include "core/tick_counter.h"

#include <cstring>

namespace __zrb_m_custom_zod72_03k_ctrl {

// Nothing else is set up: both status fields start at zero, so the window shows "Отключен" and
// "Выполняется" until the first polls are answered.
module_custom_zod72_03k_control::module_custom_zod72_03k_control(quint16 type_word, link_context* context,
                                                                 quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("ЗОД-64ЖВА ЯНЦ"), type_word, 10, context, module_number, owner_data) {}

// A static table built once, with no names given, and shared by every instance of the class.
const QString& module_custom_zod72_03k_control::input_function_name(quint8 code) {
    static const function_names names{};
    return names[code];
}

const QString& module_custom_zod72_03k_control::output_function_name(quint8 code) {
    static const function_names names{};
    return names[code];
}

// The device's code is the table index: 3 gives "Запущен", and 6 or more takes the fallback.
QString module_custom_zod72_03k_control::state_text(quint8 code) {
    static const char* const texts[] = {"Отключен", "Бездействие",     "Запускается",
                                        "Запущен",  "Останавливается", "Аварийно остановлен"};
    return code < 6 ? QString::fromUtf8(texts[code]) : QStringLiteral("неизвестно");
}

// Code 1 gives "Успех", 2 gives "Неудача"; 0 is also the field's starting value.
QString module_custom_zod72_03k_control::result_text(quint8 code) {
    static const char* const texts[] = {"Выполняется", "Успех", "Неудача"};
    return code < 3 ? QString::fromUtf8(texts[code]) : QStringLiteral("неизвестно");
}

void module_custom_zod72_03k_control::periodic_request() {
    // While the module is not in state 0 or its tab is hidden, nothing is polled and the fields
    // keep their last answered values.
    if (state != 0 || !is_shown())
        return;
    // One counter for the class: two such modules share the alternation.
    const qint32 count = class_tick_counter<module_custom_zod72_03k_control>::advance();
    // Odd counts ask for the state (38), even counts for the result (40), each with a one-byte
    // answer: counts 1, 2, 3 send 38, 40, 38.
    queue((count & 1) != 0 ? 38 : 40, nullptr, 0, 1);
}

// Answers to the commands only produce log lines; none of them changes process_state or
// process_result, which wait for the next poll.
void module_custom_zod72_03k_control::process_answer(const command_data& a) {
    switch (a.command) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        standard_answer(a);
        break;
    case 30:
        report_answer(a, QStringLiteral("режим ЯНЦ изменен"),
                      QStringLiteral("в изменении режима ЯНЦ отказано"));
        break;
    case 31:
        report_answer(a, QStringLiteral("активный гидроключ изменен"),
                      QStringLiteral("в изменении активного гидроключа отказано"));
        break;
    case 32:
        report_answer(a, QStringLiteral("число циклов изменено"),
                      QStringLiteral("в изменении числа циклов отказано"));
        break;
    case 33:
        report_answer(a, QStringLiteral("момент шпильки изменен"),
                      QStringLiteral("в изменении момента шпильки отказано"));
        break;
    case 34:
        report_answer(a, QStringLiteral("обновление списка гидроключей запущено"),
                      QStringLiteral("в обновлении списка гидроключей отказано"));
        break;
    case 35:
    // Start and fast start share one pair of texts, so the log does not tell which of the two was
    // answered.
    case 36:
        report_answer(a, QStringLiteral("ЯНЦ запущен"), QStringLiteral("в запуске ЯНЦ отказано"));
        break;
    case 37:
        report_answer(a, QStringLiteral("ЯНЦ остановлен"), QStringLiteral("в остановке ЯНЦ отказано"));
        break;
    case 38:
        // An answer of any other length, or one without data, is dropped, and the previous state
        // stays.
        if (a.length == 1 && a.data)
            process_state = a.data[0];
        break;
    case 39:
        // Only an answer exactly key_name_size bytes long is copied, so a shorter name must arrive
        // padded to 20 bytes.
        if (a.length == key_name_size && a.data)
            std::memcpy(key_name, a.data, key_name_size);
        break;
    case 40:
        if (a.length == 1 && a.data)
            process_result = a.data[0];
        break;
    default:
        break;
    }
}

// answer_size defaults to one byte; only request_key_name asks for more.
void module_custom_zod72_03k_control::send(quint8 command, const quint8* payload, quint8 length,
                                           int answer_size) {
    // A "Стоп" that did not go out must not pass unnoticed.
    queue_user(command, payload, length,
               QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"), answer_size);
}

void module_custom_zod72_03k_control::request_mode(quint8 mode) {
    send(30, &mode, 1);
}

void module_custom_zod72_03k_control::request_active_key(quint8 key) {
    send(31, &key, 1);
}

void module_custom_zod72_03k_control::request_cycles(quint8 cycles) {
    send(32, &cycles, 1);
}

void module_custom_zod72_03k_control::request_stud_torque(quint16 torque) {
    // Low byte first: 1000 (0x03E8) goes out as E8 03.
    const quint8 p[2] = {quint8(torque & 0xFF), quint8(torque >> 8)};
    send(33, p, 2);
}

void module_custom_zod72_03k_control::request_key_list_update() {
    send(34);
}

void module_custom_zod72_03k_control::request_start(quint8 direction, quint16 task) {
    // The task comes before the direction: task 1000 with direction 1 gives E8 03 01.
    const quint8 p[3] = {quint8(task & 0xFF), quint8(task >> 8), direction};
    send(35, p, 3);
}

void module_custom_zod72_03k_control::request_fast_start(quint8 mode, quint8 key, quint8 direction,
                                                         quint8 cycles, quint16 task) {
    // The field order differs from command 35: mode, key, direction, cycles, then the task low
    // byte first.
    const quint8 p[6] = {mode, key, direction, cycles, quint8(task & 0xFF), quint8(task >> 8)};
    send(36, p, 6);
}

void module_custom_zod72_03k_control::request_stop() {
    send(37);
}

void module_custom_zod72_03k_control::request_key_name(quint8 key) {
    // The answer size is raised to key_name_size so the queue leaves room for the whole name,
    // which case 39 then copies.
    send(39, &key, 1, key_name_size);
}

} // namespace __zrb_m_custom_zod72_03k_ctrl
