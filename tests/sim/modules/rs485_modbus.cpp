/*
 * Simulates a Modbus slave behind the RS-485 port. Command 63 hands its payload frame to respond,
 * which reads the function code, start address and count big-endian, reads or writes one of the
 * four element arrays, and builds a reply without CRC. That reply stays in response until command
 * 64 fetches it, so 63 must come first. The test knobs (forced_exception, response_address, cut,
 * byte_count_delta) alter the reply after it is built, and tick counts request packets to raise
 * the error counter.
 */
#include "tests/sim/modules/rs485_modbus.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

namespace {

// Big-endian word at `at`; the caller must have checked that `at + 1` lies inside the frame. For
// example, bytes 0x07 0xD0 give 2000.
quint16 word_at(const QByteArray& f, int at) {
    return quint16((quint8(f[at]) << 8) | quint8(f[at + 1]));
}

// High byte first, as Modbus orders register values.
void put_word(QByteArray& out, quint16 w) {
    out.append(char(w >> 8));
    out.append(char(w & 0xFF));
}

// Little-endian, the order commands 60 and 62 report in; for example, 3 becomes 03 00 00 00.
void put_le32(QByteArray& out, quint32 v) {
    for (int k = 0; k < 4; ++k)
        out.append(char((v >> (8 * k)) & 0xFF));
}

} // namespace

// For example, holding[5] = 1005, input_registers[5] = 3005, coil 6 is on and discrete input 5 is
// on.
rs485_modbus_behaviour::rs485_modbus_behaviour() {
    for (int i = 0; i < size; ++i) {
        holding[i] = quint16(1000 + i);
        input_registers[i] = quint16(3000 + i);
        coils[i] = i % 3 == 0 ? 1 : 0;
        discrete_inputs[i] = i % 2;
    }
}

// A frame shorter than four bytes, or addressed to another slave, gets an empty reply, which
// command 63 turns into status 9.
QByteArray rs485_modbus_behaviour::respond(const QByteArray& frame) {
    if (frame.size() < 4 || quint8(frame[0]) != slave)
        return {};
    const quint8 function = quint8(frame[1]);
    const int start = word_at(frame, 2);
    QByteArray out;
    out.append(frame[0]);
    out.append(char(function));
    // Cuts the reply back to the address byte and adds function | 0x80 and the code. For example,
    // function 3 with code 2 gives [slave, 0x83, 0x02].
    const auto exception = [&](int code) {
        out.resize(1);
        out.append(char(function | 0x80));
        out.append(char(code));
        return out;
    };
    // Applies to every function, before any field is checked.
    if (forced_exception > 0)
        return exception(forced_exception);

    switch (function) {
    case 1:
    case 2:
    case 3:
    case 4: {
        if (frame.size() < 6)
            return exception(3);
        const int count = word_at(frame, 4);
        const bool bits = function <= 2;
        // A count of 0, or above 2000 bits or 125 registers, is refused with code 3.
        if (count < 1 || count > (bits ? 2000 : 125))
            return exception(3);
        // For example, start 1990 with count 20 reaches 2010 > 2000 and gets code 2.
        if (start + count > size)
            return exception(2);
        if (bits) {
            const quint8* source = function == 1 ? coils : discrete_inputs;
            // Bits are packed least significant first: a count of 10 gives 2 bytes, and bit 0 of
            // the first byte is element `start`.
            const int bytes = (count + 7) / 8;
            // byte_count_delta skews only the stated count; the data bytes are unchanged.
            out.append(char(bytes + byte_count_delta));
            for (int b = 0; b < bytes; ++b) {
                quint8 packed = 0;
                for (int bit = 0; bit < 8 && b * 8 + bit < count; ++bit)
                    if (source[start + b * 8 + bit])
                        packed |= quint8(1u << bit);
                out.append(char(packed));
            }
        } else {
            const quint16* source = function == 3 ? holding : input_registers;
            // For example, a count of 2 states 4 bytes, followed by two words.
            out.append(char(2 * count + byte_count_delta));
            for (int k = 0; k < count; ++k)
                put_word(out, source[start + k]);
        }
        return out;
    }
    case 5:
    case 6: {
        if (frame.size() < 6)
            return exception(3);
        const quint16 value = word_at(frame, 4);
        // A single write only needs its one address to be inside the table.
        if (start >= size)
            return exception(2);
        if (function == 5) {
            // Only 0xFF00 (on) and 0 (off) are valid coil values.
            if (value != 0xFF00 && value != 0)
                return exception(3);
            coils[start] = value ? 1 : 0;
        } else {
            holding[start] = value;
        }
        // The reply echoes the address, function, address field and value.
        return frame.left(6);
    }
    case 15:
    case 16: {
        if (frame.size() < 7)
            return exception(3);
        const int count = word_at(frame, 4);
        const int bytes = quint8(frame[6]);
        const bool bits = function == 15;
        // The byte count must match the count: 10 coils need 2 bytes, 3 registers need 6. The
        // frame must also hold all of those bytes.
        if (count < 1 || count > (bits ? 1968 : 123) || bytes != (bits ? (count + 7) / 8 : 2 * count) ||
            frame.size() < 7 + bytes)
            return exception(3);
        if (start + count > size)
            return exception(2);
        for (int k = 0; k < count; ++k) {
            if (bits)
                coils[start + k] = (quint8(frame[7 + k / 8]) >> (k % 8)) & 1;
            else
                holding[start + k] = word_at(frame, 7 + 2 * k);
        }
        return frame.left(6);
    }
    default:
        // Unknown function codes get exception code 1.
        return exception(1);
    }
}

bool rs485_modbus_behaviour::handle(module_state& module, const request_record& r, QByteArray& answer) {
    switch (r.command) {
    case 60:
        answer.clear();
        put_le32(answer, errors);
        return true;
    case 61:
        errors = 0;
        answer = QByteArray(1, char(accept_byte));
        return true;
    case 62:
        answer.clear();
        put_le32(answer, quint32(status));
        return true;
    case 63: {
        // The profile is read only once, at the first frame, so a later change to it has no
        // effect.
        if (slave < 0)
            slave = module.values.value(QStringLiteral("modbus_slave"), 17).toInt();
        const QByteArray* block = module.active_submodule_settings();
        // The port is master only when its active block exists, is not empty and has byte 0 equal
        // to 1.
        const bool master = block && !block->isEmpty() && quint8(block->at(0)) == 1;
        // Cleared first, so that a refused frame leaves command 64 with an empty answer.
        response.clear();
        if (!master || r.payload.size() < 2) {
            status = 12;
            answer = QByteArray(1, char(refuse_byte));
            return true;
        }
        response = respond(r.payload);
        // An exception reply still counts as status 11; only a silent slave gives 9.
        status = response.isEmpty() ? 9 : 11;
        // Applied after respond, so the validation above has already used the real slave address.
        if (response_address >= 0 && !response.isEmpty())
            response[0] = char(response_address);
        // cut is clipped to the reply size: a cut of 10 on a 5-byte reply empties it, but the
        // status stays 11.
        if (cut > 0)
            response.chop(qMin(cut, response.size()));
        answer = QByteArray(1, char(accept_byte));
        return true;
    }
    case 64:
        answer = response;
        return true;
    default:
        return false;
    }
}

// An error_period of 0 turns this off. With 50, errors grows at packets 50, 100, and so on.
void rs485_modbus_behaviour::tick(module_state&) {
    ++packets;
    if (error_period > 0 && packets % quint64(error_period) == 0)
        ++errors;
}

void behaviours_rs485_modbus(behaviour_registry& r) {
    r.add_submodule<rs485_modbus_behaviour>(2, 0);
}

} // namespace zrb_sim
