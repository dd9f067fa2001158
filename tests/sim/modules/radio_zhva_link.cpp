/*
 * Simulates the link radio submodule. The constructor fills fixed per-sensor tables, and handle
 * answers them for a count of entries that is byte 3 of the active submodule's settings plus one.
 * Commands 70 to 74 are queued while link_state is 2 or below. tick steps the error counters every
 * error_period packets.
 */
#include "tests/sim/modules/radio_zhva_link.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

namespace {

// Each word is sent little-endian, low byte first.
QByteArray words(const quint16* list, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out.append(char(list[i] & 0xFF));
        out.append(char(list[i] >> 8));
    }
    return out;
}

} // namespace

radio_zhva_link_behaviour::radio_zhva_link_behaviour() {
    for (int i = 0; i < entries; ++i) {
        // The values are sample data: position is 1250i plus a small offset, e.g. sensor 8 gets
        // 10000 + 17 = 10017.
        position[i] = quint16(1250 * i + 17 * (i % 7));
        voltage[i] = quint16(3600 - 15 * (i % 20));
        temperature[i] = quint16(21 + i % 9);
        rssi[i] = qint16(-(42 + 3 * (i % 15)));
        lqi[i] = quint16(255 - 4 * (i % 30));
        states[i] = 2;
    }
    position[0] = 0;     // the modem measures nothing
    position[2] = 10001; // a sensor without a position
    states[3] = 1;       // one sensor lost
}

bool radio_zhva_link_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    const QByteArray* block = m.active_submodule_settings();
    // A count past what one answer record carries is cut (the program takes none of those anyway).
    const int count = qMin((block && block->size() > 3 ? quint8(block->at(3)) : 0) + 1, 120);
    switch (r.command) {
    case 60:
        answer = words(total_errors.data(), count);
        return true;
    case 61:
        answer = words(series_errors.data(), count);
        return true;
    case 62:
        total_errors.fill(0);
        series_errors.fill(0);
        answer = QByteArray(1, char(accept_byte));
        return true;
    case 63:
        answer = words(position.data(), count);
        return true;
    case 64:
        answer = words(voltage.data(), count);
        return true;
    case 65:
        answer = words(temperature.data(), count);
        return true;
    case 66:
        // The signed readings are sent as their 16-bit two's-complement pattern.
        answer = words(reinterpret_cast<const quint16*>(rssi.data()), count);
        return true;
    case 67:
        answer = words(lqi.data(), count);
        return true;
    case 68:
        // Sends count raw bytes taken from the start of states.
        answer = QByteArray(reinterpret_cast<const char*>(states.data()), count);
        return true;
    case 69:
        answer = QByteArray(1, char(link_state));
        return true;
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
        // The command is recorded with its payload for a test to inspect and accepted only while
        // link_state is 2 or less; otherwise it is refused and not recorded.
        if (link_state <= 2)
            commands.append({r.command, r.payload});
        answer = QByteArray(1, char(link_state <= 2 ? accept_byte : refuse_byte));
        return true;
    default:
        return false;
    }
}

void radio_zhva_link_behaviour::tick(module_state&) {
    ++packets;
    if (error_period <= 0 || packets % quint64(error_period) != 0)
        return;
    // Entry 0, the modem, never counts errors. Entry i gains i % 4 total errors per step, and only
    // entries with i % 4 == 3 build a growing series; the others reset to 0.
    for (int i = 1; i < entries; ++i) {
        total_errors[i] = quint16(total_errors[i] + i % 4);
        series_errors[i] = quint16(i % 4 == 3 ? series_errors[i] + 1 : 0);
    }
}

void behaviours_radio_zhva_link(behaviour_registry& r) {
    r.add_submodule<radio_zhva_link_behaviour>(14, 1);
}

} // namespace zrb_sim
