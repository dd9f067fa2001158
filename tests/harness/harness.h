#pragma once

#include "core/event_log.h"
#include "core/link_context.h"
#include "core/module_interface.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <QtTest>
#include <initializer_list>

namespace zrb_test {

// One record of a packet, as the tests see it.
struct record {
    quint8 module = 0;
    quint8 command = 0;
    QByteArray payload;

    record() = default;
    record(quint8 module, quint8 command, QByteArray payload = {})
        : module(module), command(command), payload(std::move(payload)) {}
    record(quint8 module, quint8 command, std::initializer_list<quint8> bytes);
    bool operator==(const record& o) const {
        return module == o.module && command == o.command && payload == o.payload;
    }
    bool operator!=(const record& o) const { return !(*this == o); }
};

// One line of the event log.
struct log_line {
    QString text;
    int level = 0;
    bool operator==(const log_line& o) const { return text == o.text && level == o.level; }
    bool operator!=(const log_line& o) const { return !(*this == o); }
};

// Fails the running test when the device left answers out of a packet for lack of room or the
// program got an answer longer than its request declared, unless `allowed`.
template <class Device>
void check_answer_room(const Device& device, const link_context& context, bool allowed) {
    if (allowed || QTest::currentTestFailed())
        return;
    if (device.left_out() > 0)
        QTest::qFail(
            qPrintable(QStringLiteral("the device left %1 answer(s) out for lack of room (see stderr)")
                           .arg(device.left_out())),
            __FILE__, __LINE__);
    else if (context.answers_over_declared > 0)
        QTest::qFail(
            qPrintable(QStringLiteral("%1 answer(s) longer than their request declared (see the warnings)")
                           .arg(context.answers_over_declared)),
            __FILE__, __LINE__);
}

// Readable QCOMPARE failures.
char* toString(const record& r);
char* toString(const QVector<record>& rs);
char* toString(const log_line& l);
char* toString(const QVector<log_line>& ls);

// Takes every pending event-log line.
QVector<log_line> take_log();

// Walks the `received` bytes of the receive area as the poll tick does: each record goes to
// process_answer of the module at its number (none past the end of the module list).
void dispatch_answers(link_context& context, int received);

// A real link_context with its transmit and receive areas and a module list, without any window
// or link. Modules added to it are owned by its module list.
//
//   harness h;
//   auto* m = h.add(new my_module(type_word, h.ctx(), 0, nullptr));
//   h.answer(0, 3, {0});                   // answer record for module 0, command 3, payload 00
//   h.tick();                              // periodic_request of every module
//   QCOMPARE(h.queued(), (QVector<record>{{0, 7}}));
//   QCOMPARE(h.log(), (QVector<log_line>{{"...", 0}}));
class harness {
public:
    harness();
    ~harness();
    harness(const harness&) = delete;
    harness& operator=(const harness&) = delete;

    link_context context;
    device_structure structure;

    link_context* ctx() { return &context; }

    // Appends a module to the list: its index there is the number the dispatch uses.
    template <class M> M* add(M* module) {
        structure.modules.append(module);
        return module;
    }
    // Selects the shown module (the device_structure's current_module).
    void show(quint8 module) { structure.current_module = module; }

    // Puts one answer record into the receive area and walks it as the poll tick does: the record
    // goes to process_answer of the module at that number (none past the end of the list).
    void answer(quint8 module, quint8 command, std::initializer_list<quint8> payload = {});
    void answer(quint8 module, quint8 command, const QByteArray& payload);
    // Walks a whole answer packet (count byte first) the same way.
    void deliver(const QByteArray& packet);

    // periodic_request of every module, in list order.
    void tick(int times = 1);

    // The records of the transmit packet, in order; the packet is left as it is.
    QVector<record> queued() const;
    // The transmit packet's bytes (length() of them).
    QByteArray tx_packet() const;
    // A fresh empty transmit packet, as after a send (without the poll loop's state queries).
    void clear_queue();
    // Adds one filler record for module 255 so that exactly `free_bytes` bytes of the transmit
    // packet stay free (from an empty packet: 0 to 251).
    void fill_queue(int free_bytes);

    // Takes every pending event-log line.
    QVector<log_line> log();
    QStringList log_texts();
};

} // namespace zrb_test
