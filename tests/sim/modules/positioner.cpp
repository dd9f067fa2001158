/*
 * Simulates a positioner axis as a state machine stepped once per packet. handle's motion commands
 * (20 reference search, 21 go-to, 22 go-to with a speed limit, 23 stop) set the target and phase
 * through start, and commands 24 to 27 read back the fields it keeps. tick then advances the phase
 * on each packet: waiting, moving by step, then one packet of stopping. Switching the module off
 * during a motion drops it to idle with result 8.
 */
#include "tests/sim/modules/positioner.h"

#include "tests/sim/sim_device.h"

#include <QtEndian>

namespace zrb_sim {

namespace {
QByteArray one(quint8 b) {
    return QByteArray(1, char(b));
}
template <class T> T read_le(const QByteArray& bytes, int at) {
    return qFromLittleEndian<T>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}
} // namespace

quint16 positioner_behaviour::max_speed(const module_state& m) const {
    // Offset 6 of the 28-byte block; an axis without a block moves one unit per packet.
    const quint16 v = m.settings.size() == 28 ? read_le<quint16>(m.settings, 6) : 1;
    // A zero speed in the block is also taken as 1 so that a motion always ends.
    return v ? v : 1;
}

void positioner_behaviour::start(module_state& m, qint64 to, quint16 limit) {
    target = to;
    const quint16 top = max_speed(m);
    // The limit counts thirds of the top speed: a top of 300 with limit 2 gives 200, and at least
    // 1 so that a small top still moves.
    step = limit ? quint16(qMax(1, top * limit / 3)) : top;
    search_left = 0;
    // Direction is 1 for a target at or above the position and 0 for one below.
    direction = target >= position ? 1 : 0;
    motion_result = 0;
    // A nonzero byte 27 of the block marks an external signal: the motion first waits
    // axis_select_wait packets in state 1.
    const bool external = m.settings.size() == 28 && m.settings.at(27) != 0;
    if (external) {
        now = waiting;
        wait_left = axis_select_wait;
        motion_state = 1;
        speed = 0;
    } else {
        now = moving;
        motion_state = 2;
        speed = step;
    }
}

bool positioner_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    const QByteArray& p = r.payload;
    switch (r.command) {
    case 20:
        if (m.state != 0 || !p.isEmpty()) {
            answer = one(refuse_byte);
            return true;
        }
        // Moves in the direction of the first search step (left for "move left"), then zeroes.
        start(m,
              m.settings.size() == 28 && quint8(m.settings.at(18)) == 1 ? position - 1000000
                                                                        : position + 1000000,
              0);
        // Set after start, because start clears search_left and the result.
        search_left = reference_search_length;
        motion_result = 1;
        answer = one(accept_byte);
        return true;
    case 21:
        if (m.state != 0 || p.size() != 8) {
            answer = one(refuse_byte);
            return true;
        }
        start(m, read_le<qint64>(p, 0), 0);
        answer = one(accept_byte);
        return true;
    case 22: {
        // A payload other than 10 bytes gives limit 0 and is refused.
        const quint16 limit = p.size() == 10 ? read_le<quint16>(p, 8) : 0;
        if (m.state != 0 || limit < 1 || limit > 3) {
            answer = one(refuse_byte);
            return true;
        }
        start(m, read_le<qint64>(p, 0), limit);
        answer = one(accept_byte);
        return true;
    }
    case 23:
        if (m.state != 0 || !p.isEmpty()) {
            answer = one(refuse_byte);
            return true;
        }
        // An idle axis stays idle; only a running motion passes through one packet in state 3.
        if (now != idle) {
            now = stopping;
            motion_state = 3;
            speed = 0;
        }
        search_left = 0;
        motion_result = 8;
        answer = one(accept_byte);
        return true;
    case 24:
        answer = one(motion_state);
        return true;
    case 25:
        answer = one(motion_result);
        return true;
    case 26:
        // The speed goes out as two little-endian bytes.
        answer = QByteArray(2, 0);
        qToLittleEndian<quint16>(speed, reinterpret_cast<uchar*>(answer.data()));
        return true;
    case 27:
        answer = one(direction);
        return true;
    default:
        return false;
    }
}

void positioner_behaviour::tick(module_state& m) {
    // A nonzero module state counts as switched off.
    if (m.state != 0 && now != idle) {
        // Switched off: the drive lets go of the axis.
        now = idle;
        search_left = 0;
        motion_state = 0;
        motion_result = 8;
        speed = 0;
        return;
    }
    switch (now) {
    case idle:
        return;
    case waiting:
        // With axis_select_wait 4, the fourth tick after start switches to moving and the fifth
        // takes the first step.
        if (--wait_left <= 0) {
            now = moving;
            motion_state = 2;
            speed = step;
        }
        return;
    case stopping:
        now = idle;
        motion_state = 0;
        speed = 0;
        return;
    case moving:
        break;
    }
    // The search ends after reference_search_length moving ticks whatever the distance covered,
    // and the position reached becomes 0.
    if (search_left > 0 && --search_left == 0) {
        position = 0; // the mark found: the axis counts from it
        now = stopping;
        motion_state = 3;
        motion_result = 3;
        speed = 0;
        return;
    }
    const qint64 left = target - position;
    // The last step lands exactly on the target: with step 10 and 25 left, two ticks leave 5 and
    // the third snaps onto the target.
    if (qAbs(left) <= step) {
        position = target;
        now = stopping;
        motion_state = 3;
        motion_result = 3;
        speed = 0;
    } else {
        position += left > 0 ? step : -qint64(step);
    }
}

void behaviours_positioner(behaviour_registry& r) {
    r.add_module<positioner_behaviour>(6);
}

} // namespace zrb_sim
