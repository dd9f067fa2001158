/*
 * Plays the BiSS-C sensor type. load reads the slaves from the profile once. Commands 62 and 63
 * write and read the device's register memory, and 64 records a transfer request and sets running.
 * Each tick counts running down, and at zero calls finish, which copies between the memory and the
 * chosen slave and sets result. show_status mirrors whether a transfer runs into bit 13 of the
 * status word kept by the module's sensor_behaviour.
 */
#include "tests/sim/modules/sensor_biss_c_sim.h"

#include "tests/sim/modules/sensor.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {

// Keys must be integers from 0 to 7. A value's strings are joined with spaces before hex decoding,
// and bytes past 128 are dropped.
void biss_c_behaviour::load(const module_state& m) {
    if (loaded)
        return;
    loaded = true;
    const QVariantMap list = m.values.value(QStringLiteral("biss_slaves")).toMap();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        if (!ok || id < 0 || id > 7)
            continue;
        present[size_t(id)] = true;
        const QByteArray bytes =
            QByteArray::fromHex(it.value().toStringList().join(QLatin1Char(' ')).toLatin1());
        for (int i = 0; i < bytes.size() && i < register_count; ++i)
            slaves[size_t(id)][size_t(i)] = quint8(bytes[i]);
    }
}

// The coordinate answer carries the transfer's state in the sensor's status word.
void biss_c_behaviour::show_status(module_state& m, bool on) {
    if (!owner)
        return;
    // Nothing happens when the module's behaviour is not a sensor_behaviour.
    if (auto* sensor = owner->behaviour_as<sensor_behaviour>(m.number))
        sensor->status =
            on ? quint16(sensor->status | transfer_bit) : quint16(sensor->status & ~transfer_bit);
}

void biss_c_behaviour::finish() {
    // These are the slave, operation, first register and count that command 64 validated.
    const quint8 id = transfer[0], op = transfer[1], first = transfer[2], count = transfer[3];
    if (!present[id]) {
        result = 2;
        return;
    }
    // Operation 1 copies memory to the slave, and any other copies the slave to memory. For
    // example, [3, 2, 10, 4] copies registers 10 to 13 of slave 3 into the memory.
    for (int i = first; i < first + count; ++i) {
        if (op == 1)
            slaves[id][size_t(i)] = memory[size_t(i)];
        else
            memory[size_t(i)] = slaves[id][size_t(i)];
    }
    result = 3;
}

void biss_c_behaviour::tick(module_state& m) {
    load(m);
    if (running == 0)
        return;
    // An endless transfer never counts down, so finish never runs and the bit stays set.
    if (!endless && --running == 0)
        finish();
    show_status(m, running > 0);
}

bool biss_c_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    load(m);
    const QByteArray& p = r.payload;
    const auto byte = [&p](int i) { return quint8(p[i]); };
    switch (r.command) {
    case 62: {
        // The length must be exactly 2 + count. For example, [120, 8, ...] with 10 bytes is
        // accepted, but [121, 8] is refused because 129 > 128.
        const bool ok = p.size() >= 2 && byte(0) + byte(1) <= register_count && p.size() == byte(1) + 2;
        if (ok)
            for (int i = 0; i < byte(1); ++i)
                memory[size_t(byte(0) + i)] = byte(2 + i);
        answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
        return true;
    }
    case 63:
        answer.clear();
        // A bad request gets an empty answer, not the refuse byte.
        if (p.size() == 2 && byte(0) + byte(1) <= register_count)
            answer = QByteArray(reinterpret_cast<const char*>(memory.data()) + byte(0), byte(1));
        return true;
    case 64: {
        // Refused while a transfer runs, or for a slave above 7 or an operation other than 1 or 2.
        const bool ok = running == 0 && p.size() == 4 && byte(0) <= 7 && (byte(1) == 1 || byte(1) == 2) &&
                        byte(2) + byte(3) <= register_count;
        if (ok) {
            for (int i = 0; i < 4; ++i)
                transfer[size_t(i)] = byte(i);
            // A transfer_packets of 0 or less still runs for one packet.
            running = qMax(1, transfer_packets);
            show_status(m, true);
        }
        answer = QByteArray(1, char(ok ? accept_byte : refuse_byte));
        return true;
    }
    case 65:
        // The payload must be empty. Before any transfer, result is 0.
        answer = QByteArray(1, char(p.isEmpty() ? (running > 0 ? 1 : result) : refuse_byte));
        return true;
    default:
        return false;
    }
}

void behaviours_sensor_biss_c_sim(behaviour_registry& r) {
    r.add_submodule<biss_c_behaviour>(1, 2);
}

} // namespace zrb_sim
