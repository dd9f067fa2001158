/*
 * Plays the virtual sensor's channels: load() fills them once from the profile values, tick()
 * moves coordinates and counts down pending search changes, and handle() answers reads, search
 * start and stop, coordinate setting and reset. Both tick() and handle() call load() first, so
 * whichever runs first reads the profile. Which channels are in use is decided at each request
 * from the settings block, so reads list only ticked channels, in channel order.
 */
#include "tests/sim/modules/virtual_sensor.h"

#include "tests/sim/sim_device.h"

#include <QVariantList>
#include <QtEndian>

namespace zrb_sim {

namespace {

constexpr quint16 search_running = 0x0800;
constexpr quint8 normal = 2, wait_start = 4, wait_stop = 5;

QByteArray result(bool ok) {
    return QByteArray(1, char(ok ? accept_byte : refuse_byte));
}

} // namespace

// Runs once per behaviour object. Entries with a missing or out-of-range channel are skipped, and
// a later entry for the same channel overwrites an earlier one.
void virtual_sensor_behaviour::load(const module_state& m) {
    if (loaded)
        return;
    loaded = true;
    for (const QVariant& entry : m.values.value(QStringLiteral("channels")).toList()) {
        const QVariantMap c = entry.toMap();
        const int n = c.value(QStringLiteral("channel"), -1).toInt();
        if (n < 0 || n >= channels)
            continue;
        channel& ch = state[size_t(n)];
        ch.coordinate = c.value(QStringLiteral("coordinate")).toLongLong();
        ch.step = c.value(QStringLiteral("step")).toLongLong();
        ch.status = quint16(c.value(QStringLiteral("status"), 0x0200).toUInt());
        ch.axis_status = quint8(c.value(QStringLiteral("axis_status"), normal).toUInt());
    }
}

bool virtual_sensor_behaviour::in_use(const module_state& m, int c) const {
    // Byte c of the settings must exist and be nonzero, so a block shorter than 20 bytes leaves
    // the higher channels unused.
    return c >= 0 && c < channels && c < m.settings.size() && m.settings[c] != 0;
}

void virtual_sensor_behaviour::tick(module_state& m) {
    load(m);
    // While the module's state is nonzero, coordinates stay still and pending changes do not count
    // down.
    if (m.state != 0)
        return;
    for (channel& ch : state) {
        ch.coordinate += ch.step;
        // After pending_packets ticks the pending change lands: search bit 0x0800 is set for a
        // start or cleared for a stop, and the channel status returns to 2.
        if (ch.pending > 0 && --ch.pending == 0) {
            ch.status =
                ch.starting ? quint16(ch.status | search_running) : quint16(ch.status & ~search_running);
            ch.axis_status = normal;
        }
    }
}

bool virtual_sensor_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    load(m);
    const int size = r.payload.size();
    const int first = size > 0 ? quint8(r.payload[0]) : -1;
    switch (r.command) {
    case 22:
    case 23:
        // Command 22 gives 10 bytes per channel in use (coordinate, then status word, both
        // little-endian); command 23 gives one status byte each. With channels 0 and 3 in use,
        // these are 20 and 2 bytes.
        answer.clear();
        for (int c = 0; c < channels; ++c) {
            if (!in_use(m, c))
                continue;
            const channel& ch = state[size_t(c)];
            if (r.command == 23) {
                answer.append(char(ch.axis_status));
                continue;
            }
            char bytes[10];
            qToLittleEndian(ch.coordinate, bytes);
            qToLittleEndian(ch.status, bytes + 8);
            answer.append(bytes, 10);
        }
        return true;
    case 25:
    case 26: {
        // An empty payload makes `first` -1, which in_use() rejects.
        const bool ok = size == 1 && in_use(m, first);
        if (ok) {
            channel& ch = state[size_t(first)];
            ch.starting = r.command == 25;
            ch.pending = pending_packets;
            ch.axis_status = ch.starting ? wait_start : wait_stop;
        }
        answer = result(ok);
        return true;
    }
    case 27: {
        const bool ok = size == 1 && first >= 1 && first <= 3;
        if (ok)
            g_system = quint8(first);
        answer = result(ok);
        return true;
    }
    case 28: {
        const bool ok = size == 9 && in_use(m, first);
        if (ok)
            state[size_t(first)].coordinate = qFromLittleEndian<qint64>(r.payload.constData() + 1);
        answer = result(ok);
        return true;
    }
    // Zeroes all 20 coordinates, used or not; any payload is refused.
    case 29:
        if (size == 0)
            for (channel& ch : state)
                ch.coordinate = 0;
        answer = result(size == 0);
        return true;
    default:
        return false;
    }
}

void behaviours_virtual_sensor(behaviour_registry& r) {
    r.add_module<virtual_sensor_behaviour>(15);
}

} // namespace zrb_sim
