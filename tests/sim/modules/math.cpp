/*
 * Interprets a mathematics program block and plays the mathematics module. run_math_program reads
 * a leading decimal-places byte, then 50 three-byte slots of opcode, a and b, fetching operands
 * through a lambda that maps codes to temporaries, the block's constants, the running result or
 * caller-supplied variables. handle answers the counts from the module's values on 22 and result
 * records on 21, running the current settings block for index 0 and reading stored values for the
 * others. tick can bump one variable per packet.
 */
#include "tests/sim/modules/math.h"

#include "tests/sim/sim_device.h"

#include <cmath>
#include <limits>

namespace zrb_sim {

namespace {

constexpr int block_size = 232;
constexpr int slot_count = 50;
constexpr int constants_at = 152;

// Constant i is a little-endian int32 at 152 + 4i; with i below 20 (operands 40 to 59) the last
// one ends at byte 232, the end of the block.
qint32 constant(const quint8* block, int i) {
    const quint8* b = block + constants_at + 4 * i;
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

qint64 number(const module_state& m, const QString& key) {
    return m.values.value(key).toLongLong();
}

quint8 byte_value(const module_state& m, const QString& key) {
    return quint8(qBound<qint64>(0, number(m, key), 255));
}

} // namespace

math_run_result run_math_program(const QByteArray& block, const std::function<qint64(int)>& variable) {
    math_run_result out;
    if (block.size() != block_size) {
        out.status = math_status_invalid_instruction;
        return out;
    }
    const auto* bytes = reinterpret_cast<const quint8*>(block.constData());
    const int dp = qMin(int(bytes[0]), 18); // 10^18 still fits the result
    qint64 temp[6] = {};
    constexpr qint64 min64 = std::numeric_limits<qint64>::min();

    // Codes 6 to 39 and 60 to 79 name nothing and return false; codes 80 up, except 120, read
    // variables, which are 0 when no callback is given.
    auto read = [&](quint8 operand, qint64& value) {
        if (operand < 6)
            value = temp[operand];
        else if (operand >= 40 && operand < 60)
            value = constant(bytes, operand - 40);
        else if (operand == 120)
            value = out.value;
        else if (operand >= 80)
            value = variable ? variable(operand - 80) : 0;
        else
            return false;
        return true;
    };

    for (int k = 0; k < slot_count; ++k) {
        const quint8 opcode = bytes[1 + 3 * k];
        const quint8 a = bytes[2 + 3 * k];
        const quint8 b = bytes[3 + 3 * k];
        // Opcode 9 ends the run and keeps whatever result was moved so far.
        if (opcode == 9)
            break;
        qint64 x = 0, y = 0;
        // Opcode 8 copies b into temporary a or into the result; it is the only way to set the
        // result, because the arithmetic opcodes write temp[0] only.
        if (opcode == 8) {
            if (!read(b, y) || !(a < 6 || a == 120)) {
                out.status |= math_status_invalid_instruction;
                break;
            }
            if (a == 120)
                out.value = y;
            else
                temp[a] = y;
            continue;
        }
        // Opcodes 5 and 10 up are invalid, while 6 and 7 fall through to the sine and cosine
        // branch.
        if (opcode == 5 || opcode > 9 || !read(a, x) || !read(b, y)) {
            out.status |= math_status_invalid_instruction;
            break;
        }
        // Arithmetic is done on unsigned copies so overflow wraps in 64 bits instead of being
        // undefined, e.g. the largest qint64 plus 1 gives the smallest.
        const quint64 ux = quint64(x), uy = quint64(y);
        switch (opcode) {
        case 0:
            temp[0] = qint64(ux + uy);
            break;
        case 1:
            temp[0] = qint64(ux - uy);
            break;
        case 2:
            temp[0] = qint64(ux * uy);
            break;
        case 3:
        case 4:
            if (y == 0) {
                out.status |= math_status_division_by_zero;
                // Returns at once with the division bit set, keeping the result as last moved.
                return out;
            }
            // A divisor of -1 is handled apart because min64 / -1 overflows: the quotient of min64
            // stays min64, and the remainder is always 0.
            if (y == -1)
                temp[0] = opcode == 3 ? (x == min64 ? min64 : -x) : 0;
            else
                temp[0] = opcode == 3 ? x / y : x % y;
            break;
        default: {
            // Sine and cosine: operand a carries the formula's implicit zero, b the argument.
            const double scale = std::pow(10.0, dp);
            // With dp 2 an argument of 9000 means 90 degrees, and sine gives trunc(1 * 100) = 100.
            const double radians = double(y) / scale * (3.14159265358979323846 / 180.0);
            temp[0] = qint64(std::trunc((opcode == 6 ? std::sin(radians) : std::cos(radians)) * scale));
            break;
        }
        }
    }
    return out;
}

bool math_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    switch (r.command) {
    case 22:
        answer.clear();
        answer.append(char(byte_value(m, QStringLiteral("results"))));
        answer.append(char(byte_value(m, QStringLiteral("device_axes"))));
        answer.append(char(byte_value(m, QStringLiteral("sync_axes"))));
        return true;
    case 21: {
        const int index = r.payload.size() == 1 ? quint8(r.payload[0]) : -1;
        // The index must be below "results"; since a missing key reads 0, every index is refused
        // when it is absent.
        if (index < 0 || index >= byte_value(m, QStringLiteral("results"))) {
            answer = QByteArray(1, char(refuse_byte));
            return true;
        }
        math_run_result result;
        if (index == 0) {
            // Index 0 runs the current settings block, with variable n taken from the value "$n".
            result = run_math_program(m.settings, [&m](int n) { return number(m, variable_key(n)); });
        } else {
            result.value = number(m, QStringLiteral("result%1").arg(index));
            result.status = quint16(number(m, QStringLiteral("status%1").arg(index)));
        }
        answer.clear();
        // Ten bytes go back: the value little-endian, then the status word low byte first.
        for (int i = 0; i < 8; ++i)
            answer.append(char(quint64(result.value) >> (8 * i)));
        answer.append(char(result.status & 0xFF));
        answer.append(char(result.status >> 8));
        return true;
    }
    default:
        return false;
    }
}

void math_behaviour::tick(module_state& m) {
    const QVariant counted = m.values.value(QStringLiteral("count_packets"));
    if (!counted.isValid())
        return;
    // The variable number comes from "count_packets"; a missing variable starts at 0, so it counts
    // the packets since the key appeared.
    const QString key = variable_key(counted.toInt());
    m.values[key] = number(m, key) + 1;
}

void behaviours_math(behaviour_registry& r) {
    r.add_module<math_behaviour>(12);
}

} // namespace zrb_sim
