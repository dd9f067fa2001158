/*
 * Polls the device's discrete inputs and outputs, and only while state is 0. The counts are asked
 * first with command 24, queued through the pacer. Once the counts are known, and while the tab is
 * shown, each tick asks for the input bits (22) and the output bits (21), passing the byte length
 * expected from the counts. Answers are stored only when their length matches that size.
 */
#include "modules/io/module_io.h"

#include "core/pacing.h"

namespace __zrb_m_io {

CZRB_io::CZRB_io(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Входы/Выходы"), type_word, 11, context, module_number, owner_data) {}

int CZRB_io::bits_length(quint8 version, int count) {
    // The version is the high byte of type_word. Example: at version 12 with 10 inputs, (10 + 7) /
    // 8 gives 2 bytes, and 17 inputs give 3. Below 12 it is always 2 bytes.
    return version < 12 ? 2 : (count + 7) / 8;
}

bool CZRB_io::bit(const QByteArray& bits, int index) {
    // Example: index 9 reads byte 1, bit 1. A negative index, or one past the array, gives false.
    if (index < 0 || index / 8 >= bits.size())
        return false;
    return (quint8(bits.at(index / 8)) >> (index % 8)) & 1u;
}

void CZRB_io::periodic_request() {
    if (state != 0)
        return;
    if (settings_needed == 1) {
        if (pacer<CZRB_io>::every(2, 1))
            queue_logged(24, nullptr, 0, QStringLiteral("запрос количества входов/выходов устройства"),
                         QStringLiteral("запрос количества входов/выходов устройства отложен, т.к. буфер "
                                        "связи переполнен"),
                         2, link_context::owner);
        return;
    }
    if (is_shown()) {
        queue(22, nullptr, 0, bits_length(input_count));
        queue(21, nullptr, 0, bits_length(output_count));
    }
}

void CZRB_io::process_answer(const command_data& a) {
    switch (a.command) {
    case 3:
        // Longer state answers are taken too; an empty one carries no state.
        if (a.length >= 1 && a.data)
            update_state(a.data[0]);
        break;
    case 4:
        report_answer(a, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 21:
        // The length must match exactly. A zero length, from a count of 0 at version 12 or later,
        // is accepted even with null data.
        if (arrays_made && a.length == bits_length(output_count) && (a.length == 0 || a.data))
            output_bits = QByteArray(reinterpret_cast<const char*>(a.data), a.length);
        break;
    case 22:
        if (arrays_made && a.length == bits_length(input_count) && (a.length == 0 || a.data))
            input_bits = QByteArray(reinterpret_cast<const char*>(a.data), a.length);
        break;
    case 23:
        report_answer(a, QStringLiteral("выходной сигнал установлен"),
                      QStringLiteral("в установке выходного сигнала отказано"));
        break;
    case 24:
        // Anything other than exactly two bytes leaves the counts unknown, and they are asked
        // again.
        if (a.length != 2 || !a.data)
            break;
        input_count = a.data[0];
        output_count = a.data[1];
        // Clearing this stops the count requests in periodic_request and starts the bit polling.
        settings_needed = 0;
        // Zeroed and sized from the counts, so every bit reads false until the first poll answer
        // arrives.
        input_bits = QByteArray(bits_length(input_count), '\0');
        output_bits = QByteArray(bits_length(output_count), '\0');
        arrays_made = true;
        log(QStringLiteral("число входов/выходов установлено"), 2);
        break;
    default:
        break; // 5 to 8 included: the module has no mode and no settings block
    }
}

} // namespace __zrb_m_io
