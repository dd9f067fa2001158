/*
 * Simulates the radio synchronisation submodule. handle answers error counters, signal quality and
 * the placement limit for as many devices as byte 4 of the active submodule's settings gives. tick
 * grows the counter vectors to that count and steps the counters every error_period packets.
 */
#include "tests/sim/modules/radio_sync.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

namespace {

// Devices past the end of the vector are sent as 0, so an answer carries n words even before tick
// has resized the counters.
void put_counters(QByteArray& answer, const QVector<quint16>& counters, int n) {
    for (int i = 0; i < n; ++i) {
        const quint16 v = i < counters.size() ? counters[i] : 0;
        answer.append(char(v & 0xFF));
        answer.append(char(v >> 8));
    }
}

} // namespace

int radio_sync_behaviour::device_count(module_state& module) {
    const QByteArray* block = module.active_submodule_settings();
    // No block, or a block of 4 bytes or fewer, counts as no devices.
    return block && block->size() > 4 ? quint8(block->at(4)) : 0;
}

bool radio_sync_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    const int n = device_count(m);
    answer.clear();
    switch (r.command) {
    case 65:
        // Returning false leaves command 65 to the profile's canned answer for the current mode.
        if (m.mode < m.submodule_answers.size() && m.submodule_answers[m.mode].contains(65))
            return false;
        answer.append(char(placement_limit));
        return true;
    case 60:
        put_counters(answer, total_errors, n);
        return true;
    case 61:
        put_counters(answer, series_errors, n);
        return true;
    case 62:
        total_errors.fill(0);
        series_errors.fill(0);
        answer.append(char(accept_byte));
        return true;
    case 63: {
        const bool ok = r.payload.size() == 1 && quint8(r.payload[0]) <= 1;
        if (ok)
            kind = quint8(r.payload[0]);
        answer.append(char(ok ? accept_byte : refuse_byte));
        return true;
    }
    case 64: {
        answer.append(char(kind));
        for (int b = 0; b < 3; ++b) {
            quint8 mask = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (!((invalid >> (8 * b + bit)) & 1) && 8 * b + bit < n)
                    mask |= quint8(1u << bit);
            answer.append(char(mask));
        }
        for (int i = 0; i < n; ++i) {
            // The signed values are cast to 16 bits, e.g. rssi(2) = -46 goes out as 0xFFD2.
            const quint16 v = quint16(kind == 0 ? rssi(i) : lqi(i));
            answer.append(char(v & 0xFF));
            answer.append(char(v >> 8));
        }
        return true;
    }
    default:
        return false;
    }
}

void radio_sync_behaviour::tick(module_state& m) {
    const int n = device_count(m);
    // The vectors only grow, so if the count later shrinks, the extra counters keep running.
    if (total_errors.size() < n) {
        total_errors.resize(n);
        series_errors.resize(n);
    }
    ++packets;
    if (error_period <= 0 || packets % quint64(error_period) != 0)
        return;
    // Odd devices lose a packet now and then; the even ones end their series.
    for (int i = 0; i < total_errors.size(); ++i) {
        // Odd devices add one error to both counters; even devices reset their series counter.
        if (i % 2) {
            ++total_errors[i];
            ++series_errors[i];
        } else {
            series_errors[i] = 0;
        }
    }
}

void behaviours_radio_sync(behaviour_registry& r) {
    r.add_submodule<radio_sync_behaviour>(14, 0);
}

} // namespace zrb_sim
