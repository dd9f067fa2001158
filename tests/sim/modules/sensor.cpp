/*
 * Plays the sensor axis. load copies the profile's position, speed, status word and correction
 * table once, at the first tick or handle. tick moves the position by speed while the module's
 * state is 0 and resets raw_bits, which the active type's behaviour may set again. handle serves
 * coordinate queries (21), zeroing of G systems (24), saving and restoring the position behind the
 * guard (30, 31) and editing of the table (50 to 58). Any other command returns false so that it
 * goes elsewhere.
 */
#include "tests/sim/modules/sensor.h"

#include "tests/sim/sim_device.h"

#include <QVariantList>
#include <QtEndian>

namespace zrb_sim {

namespace {

QByteArray result(bool ok) {
    return QByteArray(1, char(ok ? accept_byte : refuse_byte));
}

void put64(QByteArray& out, qint64 v) {
    char bytes[8];
    qToLittleEndian(v, bytes);
    out.append(bytes, 8);
}

} // namespace

// Table entries that are not two-element lists are skipped, and at most 255 are kept.
void sensor_behaviour::load(const module_state& m) {
    if (loaded)
        return;
    loaded = true;
    position = m.values.value(QStringLiteral("position")).toLongLong();
    speed = m.values.value(QStringLiteral("speed")).toLongLong();
    status = quint16(m.values.value(QStringLiteral("status")).toUInt());
    for (const QVariant& entry : m.values.value(QStringLiteral("table")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2 && table.size() < table_capacity)
            table.append({pair[0].toLongLong(), pair[1].toLongLong()});
    }
    stored_table = table;
}

void sensor_behaviour::tick(module_state& m) {
    load(m);
    // Without a type behaviour that sets it again for this packet, raw() gives the full position.
    raw_bits = 0;
    if (m.state == 0)
        position += speed;
}

bool sensor_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    load(m);
    const int size = r.payload.size();
    // Taken as 0 when there is no payload, so the size checks below decide.
    const quint8 first = size > 0 ? quint8(r.payload[0]) : 0;
    // A sensor that is module 0 also answers discovery's description queries, which carry no
    // payload (21, 24 and 31 among them).
    if (m.number == 0 && size == 0 && (r.command == 21 || r.command == 24 || r.command == 31))
        return false;
    switch (r.command) {
    case 21:
        // Only systems 0 to 3 are valid. The answer is 10 bytes: the coordinate in 8 bytes
        // little-endian, then the status word, low byte first.
        if (size != 1 || first > 3) {
            answer = result(false);
        } else {
            answer.clear();
            put64(answer, coordinate(first));
            answer.append(char(status & 0xFF)).append(char(status >> 8));
        }
        return true;
    case 24: // zeroes a G system where the axis stands; the raw coordinate has no offset
        // The raw system 0 cannot be zeroed. Storing the current raw value makes that system read
        // 0 here; for example, origin 1200 and a later raw 1250 give 50.
        if (size == 1 && first >= 1 && first <= 3)
            origin[first] = raw();
        answer = result(size == 1 && first >= 1 && first <= 3);
        return true;
    case 30:
    case 31: {
        // The payload must be the guard value in little-endian. Command 31 is also refused until a
        // 30 has succeeded.
        const bool ok = size == 2 && qFromLittleEndian<quint16>(r.payload.constData()) == guard &&
                        (r.command == 30 || saved);
        if (ok && r.command == 30) {
            saved_position = position;
            saved = true;
        } else if (ok) {
            position = saved_position;
        }
        answer = result(ok);
        return true;
    }
    case 50:
        table.clear();
        // The table is cleared even when the payload is not empty; only the answer reflects the
        // size check.
        answer = result(size == 0);
        return true;
    case 51:
        // The answer is 16 bytes: the point's coordinate, then its correction.
        if (size == 1 && first < table.size()) {
            answer.clear();
            put64(answer, table[first].coordinate);
            put64(answer, table[first].correction);
        } else {
            answer = result(false);
        }
        return true;
    case 52:
        // At most 255 points, so the count fits in one byte.
        answer = QByteArray(1, char(table.size()));
        return true;
    case 54:
        stored_table = table;
        answer = result(true);
        return true;
    case 58: {
        // The payload is the coordinate and the correction, each as int64 little-endian. It is
        // refused once the table is full.
        const bool ok = size == 16 && table.size() < table_capacity;
        if (ok)
            table.append({qFromLittleEndian<qint64>(r.payload.constData()),
                          qFromLittleEndian<qint64>(r.payload.constData() + 8)});
        answer = result(ok);
        return true;
    }
    default:
        // 3 to 12 go the common way; 60 and above belong to the active sensor type's piece.
        return false;
    }
}

void behaviours_sensor(behaviour_registry& r) {
    r.add_module<sensor_behaviour>(1);
}

} // namespace zrb_sim
