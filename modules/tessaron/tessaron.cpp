/*
 * Implements the Тессарон module on the shared module base: the periodic poll, the answer dispatch
 * and the machine commands. While state is 0, periodic_request fetches the settings block at a
 * pace of every fourth tick as long as settings_needed is set, and otherwise queues a status query
 * (30) on each tick the tab is shown. process_answer stores answer 7 into settings and answer 30
 * into status, and turns answers to commands 31 to 37 into success or refusal messages. Each
 * command goes out through send with record kind 0x0F and a payload whose first byte is 0,
 * positions as eight little-endian bytes.
 */
#include "modules/tessaron/tessaron.h"

#include "core/function_names.h"
#include "core/pacing.h"

namespace __zrb_m_custom_zod64_tessaron {

namespace {
constexpr quint8 status_command = 30;
constexpr quint8 record_kind = 0x0F;

// Writes the value least significant byte first through its unsigned form, so a negative position
// keeps its two's-complement bits: −1 becomes eight 0xFF bytes.
void put_le(quint8* out, qint64 v) {
    for (int i = 0; i < 8; ++i)
        out[i] = quint8((quint64(v) >> (8 * i)) & 0xFF);
}
} // namespace

CZRB_tessaron::CZRB_tessaron(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Тессарон"), type_word, 10, context, module_number, owner_data) {
    // Sets the expected settings answer size to the 24 bytes of tessaron_settings.
    settings_answer_size = int(sizeof(tessaron_settings));
}

qint64 CZRB_tessaron::mean_position(qint64 left, qint64 right) {
    // (2s + t) / 2 with s = left/2 + right/2 and t the sum of the remainders: no overflow.
    const qint64 s = left / 2 + right / 2;
    // Each remainder takes the sign of its operand, so t lies in −2..2.
    const int t = int(left % 2) + int(right % 2);
    if (t == 0)
        return s;
    // Two remainders of the same sign make a whole unit: 1 and 1 give s = 0, t = 2, result 1;
    // opposite signs give t = 0 and s as is.
    if (t == 2 || t == -2)
        return s + t / 2;
    // With one odd operand the leftover half rounds toward zero: 3 and 4 give s = 3, t = 1, result
    // 3; 3 and −4 give s = −1, t = 1, result 0; −3 and −4 give s = −3, t = −1, result −3.
    const bool positive = s > 0 || (s == 0 && t > 0);
    if (positive)
        return t > 0 ? s : s - 1;
    return t > 0 ? s + 1 : s;
}

quint64 CZRB_tessaron::skew(qint64 left, qint64 right) {
    // The difference is taken in unsigned arithmetic, where it cannot overflow: from INT64_MIN to
    // INT64_MAX it is 2^64 − 1.
    return left >= right ? quint64(left) - quint64(right) : quint64(right) - quint64(left);
}

void CZRB_tessaron::periodic_request() {
    // Nothing is queued unless state is 0.
    if (state != 0)
        return;
    if (settings_needed) {
        // Counter + 1 a multiple of 4: the counter before the advance is 3 modulo 4.
        request_settings_paced<CZRB_tessaron>(*this, true, 4, 3);
        return;
    }
    // Status is polled only while the tab is shown, with the 24-byte status record as the expected
    // answer size.
    if (is_shown())
        queue(status_command, nullptr, 0, int(sizeof(tessaron_status)));
}

void CZRB_tessaron::process_answer(const command_data& a) {
    // Commands outside 3..37 are ignored; 9 to 29 and 35 match no case and are above 8, so they
    // are dropped too, while 3 to 8 other than 7 go to standard_answer.
    if (a.command < 3 || a.command > 37)
        return;
    switch (a.command) {
    case 7:
        take_settings(a, &settings, sizeof settings);
        break;
    case status_command:
        take_block(a, status);
        break;
    case 31:
        report_answer(a, QStringLiteral("позиция принята"), QStringLiteral("в привязке к позиции отказано"));
        break;
    case 32:
        report_answer(a, QStringLiteral("начато позиционирование"),
                      QStringLiteral("в изменении позиции отказано"));
        break;
    case 33:
        report_answer(a, QStringLiteral("команда остановки принята"), QStringLiteral("в остановке отказано"));
        break;
    case 34:
        report_answer(a, QStringLiteral("аварийный роздвиг одобрен"),
                      QStringLiteral("в аварийном роздвиге отказано"));
        break;
    case 36:
        report_answer(a, QStringLiteral("статус сброшен"), QStringLiteral("в сбросе статуса отказано"));
        break;
    case 37:
        report_answer(a, QStringLiteral("устройство переведено в режим инициализации"),
                      QStringLiteral("в переходе в режим ввода позиции отказано"));
        break;
    default:
        if (a.command <= 8)
            standard_answer(a);
        break;
    }
}

// Every machine command shares record kind 0x0F; the payload pointer goes to execute_command as
// is, so it must stay valid for that call.
void CZRB_tessaron::send(quint8 command, const quint8* payload, quint8 length) {
    command_data cmd;
    cmd.command = command;
    cmd.kind = record_kind;
    cmd.length = length;
    cmd.data = payload;
    execute_command(cmd);
}

void CZRB_tessaron::request_input_position(quint8 side, qint64 position) {
    // Payload: a zero byte, the side, then the position in eight bytes.
    quint8 p[10] = {0, side};
    put_le(p + 2, position);
    send(31, p, sizeof p);
}

void CZRB_tessaron::request_start(qint64 target) {
    // Payload: a zero byte, then the target in eight bytes.
    quint8 p[9] = {0};
    put_le(p + 1, target);
    send(32, p, sizeof p);
}

void CZRB_tessaron::request_stop() {
    const quint8 p[1] = {0};
    send(33, p, 1);
}

void CZRB_tessaron::request_emergency_spread() {
    const quint8 p[1] = {0};
    send(34, p, 1);
}

void CZRB_tessaron::request_clear_error(quint8 code) {
    // The clear code follows the leading zero byte.
    const quint8 p[2] = {0, code};
    send(36, p, 2);
}

void CZRB_tessaron::request_position_input_mode() {
    const quint8 p[1] = {0};
    send(37, p, 1);
}

const QString& CZRB_tessaron::input_function_name(quint8 code) {
    static const function_names names{"Тессарон стоп",          "Тессарон аварийный роздвиг",
                                      "Тессарон рабочий режим", "Тессарон задание роздвиг 0.1мм",
                                      "Тессарон режим ручной",  "Тессарон режим ЗОД",
                                      "Тессарон режим ПТК"};
    // Looks the code up among the seven input names.
    return names[code];
}

const QString& CZRB_tessaron::output_function_name(quint8 code) {
    static const function_names names{"Тессарон позиционирование",
                                      "Тессарон позиционирование успешно",
                                      "Тессарон позиционирование неудачно",
                                      "Тессарон ошибка датчика",
                                      "Тессарон аварийный роздвиг левый",
                                      "Тессарон аварийный роздвиг правый",
                                      "Тессарон превышен допустимый перекос",
                                      "Тессарон позиция не задана",
                                      "Тессарон система готова"};
    // Looks the code up among the nine output names.
    return names[code];
}

} // namespace __zrb_m_custom_zod64_tessaron
