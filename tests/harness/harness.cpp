/*
 * Drives modules against a real link_context with no window or link. Answers are built into the
 * receive area and walked as the poll tick does, tick runs the modules' periodic requests, and the
 * transmit area is parsed back into records for comparison. The constructor resets the event log
 * and starts an empty transmit packet. The destructor calls delete_modules and resets the log
 * again, so lines from one test never reach the next. The toString overloads return qstrdup copies
 * for QCOMPARE failure messages.
 */
#include "tests/harness/harness.h"

#include <QtTest>
#include <cstring>

namespace zrb_test {

record::record(quint8 module, quint8 command, std::initializer_list<quint8> bytes)
    : module(module), command(command) {
    for (quint8 b : bytes)
        payload.append(char(b));
}

char* toString(const record& r) {
    return qstrdup(QStringLiteral("{%1, %2, [%3]}")
                       .arg(r.module)
                       .arg(r.command)
                       .arg(QString::fromLatin1(r.payload.toHex(' ')))
                       .toUtf8()
                       .constData());
}

char* toString(const QVector<record>& rs) {
    QStringList parts;
    for (const record& r : rs) {
        char* s = toString(r);
        parts << QString::fromUtf8(s);
        // qstrdup allocates with new[], so each element string is freed with delete[] once it has
        // been copied into parts.
        delete[] s;
    }
    return qstrdup(QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", "))).toUtf8().constData());
}

char* toString(const log_line& l) {
    return qstrdup(QStringLiteral("{\"%1\", %2}").arg(l.text).arg(l.level).toUtf8().constData());
}

char* toString(const QVector<log_line>& ls) {
    QStringList parts;
    for (const log_line& l : ls) {
        char* s = toString(l);
        parts << QString::fromUtf8(s);
        delete[] s;
    }
    return qstrdup(QStringLiteral("(%1)").arg(parts.join(QStringLiteral(",\n "))).toUtf8().constData());
}

harness::harness() {
    event_log::instance().reset();
    context.device = &structure;
    context.connection_state = link_context::connected;
    clear_queue();
    context.rx.attach(context.rx_bytes, packet_buffer::max_size, false);
}

harness::~harness() {
    structure.delete_modules();
    event_log::instance().reset();
}

void harness::answer(quint8 module, quint8 command, std::initializer_list<quint8> payload) {
    QByteArray bytes;
    for (quint8 b : payload)
        bytes.append(char(b));
    answer(module, command, bytes);
}

void harness::answer(quint8 module, quint8 command, const QByteArray& payload) {
    QByteArray packet;
    packet.append(char(1));
    // The packet is a count byte of 1, then one record whose length byte counts itself, the module
    // and the command. For example, payload {0} gives 01 04 mm cc 00.
    packet.append(char(quint8(payload.size() + 3)));
    packet.append(char(module));
    packet.append(char(command));
    packet.append(payload);
    deliver(packet);
}

void dispatch_answers(link_context& context, int received) {
    auto& modules = context.device->modules;
    // Re-attaching with the received length makes has_records and read_record stop at the
    // delivered bytes rather than at the zeroed rest.
    context.rx.attach(context.rx_bytes, quint16(received), false);
    command_data answer;
    answer.kind = packet_buffer::answer_kind;
    quint8 m = 0;
    while (context.rx.has_records()) {
        if (!context.rx.read_record(answer, m))
            break;
        // Records for a number past the module list, or for an empty slot, are dropped without a
        // log line.
        if (m < modules.size() && modules[m])
            modules[m]->process_answer(answer);
    }
}

void harness::deliver(const QByteArray& packet) {
    const int n = qMin(packet.size(), int(packet_buffer::max_size));
    // Zeroing first keeps bytes from an earlier, longer packet from being read as records.
    std::memset(context.rx_bytes, 0, sizeof context.rx_bytes);
    std::memcpy(context.rx_bytes, packet.constData(), size_t(n));
    dispatch_answers(context, n);
}

void harness::tick(int times) {
    for (int t = 0; t < times; ++t)
        for (int i = 0; i < structure.modules.size(); ++i)
            if (structure.modules[i])
                structure.modules[i]->periodic_request();
}

QVector<record> harness::queued() const {
    QVector<record> out;
    const quint8* p = context.tx_bytes;
    int pos = 1;
    const int end = context.tx.length();
    // p[0] is the record count. The loop stops at that count, at the packet's length, or at a
    // length byte under 3 or running past the end. For example, 02 03 00 07 04 01 02 09 yields {0,
    // 7} and {1, 2, [09]}.
    for (int i = 0; i < p[0] && pos + 3 <= end; ++i) {
        const int len = p[pos];
        if (len < 3 || pos + len > end)
            break;
        out.append(
            record(p[pos + 1], p[pos + 2], QByteArray(reinterpret_cast<const char*>(p + pos + 3), len - 3)));
        pos += len;
    }
    return out;
}

QByteArray harness::tx_packet() const {
    return QByteArray(reinterpret_cast<const char*>(context.tx_bytes), context.tx.length());
}

void harness::clear_queue() {
    // No poll loop here: the packet keeps no room for the shown module's state queries.
    context.start_request();
    context.leave_out_state_queries();
}

void harness::fill_queue(int free_bytes) {
    free_bytes = qBound(0, free_bytes, int(packet_buffer::max_size) - 1);
    static const quint8 filler[251] = {};
    // One record takes the whole room (at most 254 bytes, which is what a length byte can say).
    const int room = int(packet_buffer::max_size) - context.tx.length() - free_bytes;
    // The record's three header bytes come out of room, so the filler payload is room - 3. Below 3
    // no record fits and the packet is left as it is.
    if (room >= 3)
        context.tx.add_record(255, 255, filler, quint8(room - 3));
}

QVector<log_line> take_log() {
    QVector<log_line> out;
    event_log_entry e;
    // take removes each line, so a later log() returns only lines added since.
    while (event_log::instance().take(e))
        out.append(log_line{e.text, e.level});
    return out;
}

QVector<log_line> harness::log() {
    return take_log();
}

QStringList harness::log_texts() {
    QStringList out;
    for (const log_line& l : log())
        out << l.text;
    return out;
}

} // namespace zrb_test
