// The Тессарон spreading machine (customer module, custom id 1): positions entered per side, a
// spread to a target within the allowed range moving both gaps a step per request packet, stop,
// emergency spread, clearing of errors and the position input mode. Settings go through the common
// commands 7 and 8 (the profile's block); the custom id query (20) is the device core's.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

// Reads eight bytes little-endian starting at `at`, with no length check of its own. Callers check
// the size first: command 31 needs 10 bytes and reads 2..9, and command 32 reads from 1 only when
// the payload is 9 bytes.
qint64 le64(const QByteArray& b, int at) {
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return qint64(v);
}
// Gives 0 when fewer than four bytes remain. A short settings block therefore makes both range
// limits 0 in command 32, and the emergency target 0 in command 34.
quint32 le32(const QByteArray& b, int at) {
    return b.size() < at + 4 ? 0
                             : quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
                                   quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}
// Appends the low `bytes` bytes of v, lowest first.
void put(QByteArray& b, quint64 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

struct tessaron_behaviour : module_behaviour {
    enum machine {
        position_input = 0,
        stopped = 1,
        starting = 2,
        positioning = 3,
        finishing = 4,
        emergency_preparing = 5,
        emergency = 6
    };
    // Each tick moves a gap by at most this much, through toward().
    static constexpr qint64 step = 250; // thousandths of a millimetre per request packet

    quint8 control_mode = 2; // the device itself
    quint8 state = position_input;
    quint8 flags = 0;
    quint8 left_result = 0, right_result = 0;
    qint64 left = 0, right = 0, target = 0;

    // Bit 0x40 marks the left position as entered and bit 0x80 the right one; a spread needs both.
    bool positions_set() const { return (flags & 0xC0) == 0xC0; }
    // Bit 0x02 is set only while both positions are entered and the machine is stopped. It is
    // refreshed after every handled command and every tick, so it follows each state change.
    void update_ready() {
        if (positions_set() && state == stopped)
            flags |= 0x02;
        else
            flags &= ~0x02;
    }
    // Never overshoots. From 1000 to 1300 it gives 1250, then 1300. From 1300 to 1000 it gives
    // 1050, then 1000.
    static qint64 toward(qint64 from, qint64 to) {
        if (from < to)
            return to - from > step ? from + step : to;
        return from - to > step ? from - step : to;
    }

    // Answers 24 bytes: the control mode OR'd with state shifted left three bits, the flags, the
    // left and right results, then each position as 8 bytes little-endian followed by two zero
    // bytes.
    QByteArray status() const {
        QByteArray b;
        b.append(char(quint8(control_mode | (state << 3))));
        b.append(char(flags));
        b.append(char(left_result));
        b.append(char(right_result));
        put(b, quint64(left), 8);
        put(b, 0, 2);
        put(b, quint64(right), 8);
        put(b, 0, 2);
        return b;
    }

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        const QByteArray& p = r.payload;
        // As module 0 the device's description queries (31, 32 without payload) are the core's.
        if (m.number == 0 && (r.command == 31 || r.command == 32) && p.isEmpty())
            return false;
        // Writes the one-byte verdict and refreshes the ready bit before answering.
        const auto accept = [&](bool ok) {
            answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
            update_ready();
            return true;
        };
        // Every command except 30 needs 0 as its first payload byte.
        const bool led = !p.isEmpty() && p[0] == 0;
        switch (r.command) {
        case 30:
            answer = status();
            return true;
        case 31: {
            // Layout is 0, side (0 left, 1 right), then an 8-byte position. Once a spread or an
            // emergency spread runs (state above stopped), new positions are refused.
            if (p.size() != 10 || !led || quint8(p[1]) > 1 || state > stopped)
                return accept(false);
            const qint64 at = le64(p, 2);
            if (p[1] == 0) {
                left = at;
                flags |= 0x40;
            } else {
                right = at;
                flags |= 0x80;
            }
            // Entering the second side moves position_input to stopped; re-entering one side while
            // stopped keeps it stopped.
            if (positions_set())
                state = stopped;
            return accept(true);
        }
        case 32: {
            const qint64 to = p.size() == 9 ? le64(p, 1) : -1;
            // The maximum comes from settings bytes 8..11 and the minimum from 12..15, both
            // unsigned; the target is compared as a signed 64-bit value.
            const qint64 max = le32(m.settings, 8), min = le32(m.settings, 12);
            if (p.size() != 9 || !led || !positions_set() || state != stopped || to < min || to > max)
                return accept(false);
            target = to;
            state = starting;
            left_result = right_result = 0;
            // Bit 0x01 marks a move in progress; finishing, stop and command 37 clear it.
            flags |= 0x01;
            return accept(true);
        }
        case 33:
            if (p.size() != 1 || !led)
                return accept(false);
            // Stop acts only from starting onward and sets result 8 on both sides. When nothing is
            // moving it is still accepted, with no change.
            if (state >= starting) {
                left_result = right_result = 8;
                flags &= ~0x01;
                state = positions_set() ? stopped : position_input;
            }
            return accept(true);
        case 34:
            if (p.size() != 1 || !led)
                return accept(false);
            // The emergency target comes from settings bytes 4..7. It has no range check, and the
            // command is taken in any state, even before positions are entered.
            target = le32(m.settings, 4);
            state = emergency_preparing;
            flags |= 0x01;
            return accept(true);
        case 36: {
            if (p.size() != 2 || !led)
                return accept(false);
            // Code 0 clears bit 0x04 and code 1 clears bit 0x08; codes 5 and 6 set the left or
            // right result to 3. Any other code is refused.
            switch (quint8(p[1])) {
            case 0:
                flags &= ~0x04;
                break;
            case 1:
                flags &= ~0x08;
                break;
            case 5:
                left_result = 3;
                break;
            case 6:
                right_result = 3;
                break;
            default:
                return accept(false);
            }
            return accept(true);
        }
        case 37:
            if (p.size() != 1 || !led)
                return accept(false);
            // The positions are entered anew.
            state = position_input;
            // Mask 0xC1 clears both position bits and the move bit. Since tick() has no case for
            // position_input, a move in progress simply halts.
            flags &= ~0xC1;
            return accept(true);
        default:
            return false;
        }
    }

    // Starting and emergency_preparing each last one tick, then both gaps step toward the target
    // until both equal it, then finishing takes one more tick. Example: gaps 1000 and 1500, target
    // 1500. The ticks run positioning, left 1250, left 1500 (finishing), then results 3 and
    // stopped.
    void tick(module_state&) override {
        switch (state) {
        case starting:
            state = positioning;
            break;
        case emergency_preparing:
            state = emergency;
            break;
        case positioning:
        case emergency:
            left = toward(left, target);
            right = toward(right, target);
            if (left == target && right == target)
                state = finishing;
            break;
        case finishing:
            left_result = right_result = 3;
            flags &= ~0x01;
            // After an emergency spread without entered positions, the machine returns to position
            // input.
            state = positions_set() ? stopped : position_input;
            break;
        default:
            break;
        }
        update_ready();
    }
};

} // namespace

void behaviours_tessaron(behaviour_registry& r) {
    r.add_module<tessaron_behaviour>(13, 1);
}

} // namespace zrb_sim
