/*
 * Simulates the inputs/outputs module. configure reads the counts and the moving flag from the
 * module's values once, on the first tick or request. While moving, tick writes a binary counter
 * onto the inputs every steady_packets packets. handle answers the output and input arrays trimmed
 * to the version's length, sets one output per command 23 and reports both counts on 24.
 * hold_inputs stops the counter so a test can pin the inputs.
 */
#include "tests/sim/modules/io.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

int io_behaviour::bits_length(quint8 version, int count) {
    // Below version 12 the array is always 2 bytes whatever the count; from 12 on it is the count
    // rounded up to whole bytes, e.g. 9 bits give 2 bytes and 0 bits give 0.
    return version < 12 ? 2 : (count + 7) / 8;
}

bool io_behaviour::bit(const QByteArray& bits, int i) {
    return i >= 0 && i / 8 < bits.size() && ((quint8(bits.at(i / 8)) >> (i % 8)) & 1u);
}

void io_behaviour::set_bit(QByteArray& bits, int i, bool on) {
    // Indexes outside the array are ignored, so callers can pass any bit position without checking
    // bounds first.
    if (i < 0 || i / 8 >= bits.size())
        return;
    const quint8 mask = quint8(1u << (i % 8));
    const quint8 old = quint8(bits.at(i / 8));
    bits[i / 8] = char(on ? old | mask : old & ~mask);
}

void io_behaviour::hold_inputs(quint32 bits) {
    moving = false;
    input_bits.fill('\0');
    // Only the low 32 inputs can be held; higher ones stay cleared by the fill above.
    for (int i = 0; i < 32; ++i)
        set_input(i, (bits >> i) & 1u);
}

void io_behaviour::configure(const module_state& module) {
    // Runs once, so later changes to these values are not picked up; the counts are clamped to
    // 0..255 to fit quint8.
    if (configured)
        return;
    configured = true;
    inputs = quint8(qBound(0, module.values.value(QStringLiteral("inputs"), 8).toInt(), 255));
    outputs = quint8(qBound(0, module.values.value(QStringLiteral("outputs"), 8).toInt(), 255));
    moving = module.values.value(QStringLiteral("moving"), true).toBool();
}

void io_behaviour::tick(module_state& module) {
    configure(module);
    // packets advances only while moving, so with steady_packets 25 the inputs step on every 25th
    // moving packet.
    if (!moving || ++packets % steady_packets != 0)
        return;
    // The inputs count up in binary, input 0 fastest.
    ++step;
    // Step 3 sets inputs 0 and 1 and clears the rest; inputs past 31 never move.
    for (int i = 0; i < inputs && i < 32; ++i)
        set_input(i, (step >> i) & 1u);
}

// Bits past what the array can hold (16 below version 12) are not sent.
QByteArray io_behaviour::answer_bits(const module_state& module, const QByteArray& bits, int count) const {
    const int length = bits_length(module.version(), count);
    QByteArray out = bits.left(length);
    // Bits from count to the end of the sent bytes are cleared, e.g. 3 inputs below version 12
    // send 2 bytes with bits 3 to 15 zero.
    for (int i = count; i < length * 8; ++i)
        set_bit(out, i, false);
    return out;
}

bool io_behaviour::handle(module_state& module, const request_record& request, QByteArray& answer) {
    configure(module);
    switch (request.command) {
    case 21:
        answer = answer_bits(module, output_bits, outputs);
        return true;
    case 22:
        answer = answer_bits(module, input_bits, inputs);
        return true;
    case 23: {
        // Refused when the payload is not two bytes, the output index is at or past the configured
        // count, or the value is other than 0 or 1.
        const bool ok = request.payload.size() == 2 && quint8(request.payload[0]) < outputs &&
                        quint8(request.payload[1]) <= 1;
        if (ok)
            set_bit(output_bits, quint8(request.payload[0]), request.payload[1] != 0);
        answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
        return true;
    }
    case 24:
        answer = QByteArray();
        answer.append(char(inputs));
        answer.append(char(outputs));
        return true;
    default:
        return false;
    }
}

void behaviours_io(behaviour_registry& r) {
    r.add_module<io_behaviour>(3);
}

} // namespace zrb_sim
