/*
 * Tests the shared behaviour of the module and submodule bases by driving probe objects through a
 * harness that queues outgoing records, feeds answers and collects log lines. It covers the
 * version warnings made at construction, the record each request queues or postpones when the link
 * buffer lacks room, and how state and mode answers activate and deactivate submodules. It also
 * covers which answer codes the module keeps and which it hands to the active submodule, the
 * per-class tick counter, submodule queries, who releases submodules, and placeholders. Most tests
 * build a fresh harness, add a module and then its submodules, feed a script of answers, and
 * compare the queue, the log and the probes' event list. Submodules must be added before the
 * answers are fed, since mode answers pick among those already present.
 */
#include "core/dummy.h"
#include "probes.h"
#include "tests/harness/harness.h"

#include <QtTest>

using namespace zrb_test;

namespace {
// Indexes for run(); the data tables carry them as int, and their order is the order of the cases
// in run().
enum operation {
    op_request_settings,
    op_load_settings,
    op_save_settings,
    op_set_state,
    op_set_mode,
    op_set_settings,
    op_execute_command,
    op_sub_request_settings,
    op_sub_set_settings,
    op_sub_execute_command,
};

// Five bytes, sent as given: the set_settings records below end in 01 02 03 04 05.
const quint8 settings_block[5] = {1, 2, 3, 4, 5};
const quint8 command_payload[3] = {9, 8, 7};

// Performs one request chosen by op, module ops on m and submodule ops on s; an op outside the
// enum does nothing.
void run(int op, __zrb_module::CZRB_module_interface* m, __zrb_submodule::CZRB_submodule_interface* s) {
    command_data cmd;
    // Command 23 is 0x17 and shows up in the expected execute_command records as 17 09 08 07; the
    // kind 0x0F appears in none of them.
    cmd.command = 23;
    cmd.kind = 0x0F;
    cmd.length = sizeof command_payload;
    cmd.data = command_payload;
    switch (op) {
    case op_request_settings:
        return m->request_settings();
    case op_load_settings:
        return m->load_settings();
    case op_save_settings:
        return m->save_settings();
    case op_set_state:
        return m->set_state(0);
    case op_set_mode:
        return m->set_mode(2);
    case op_set_settings:
        return m->set_settings(settings_block, sizeof settings_block);
    case op_execute_command:
        return m->execute_command(cmd);
    case op_sub_request_settings:
        return s->request_settings();
    case op_sub_set_settings:
        return s->set_settings(settings_block, sizeof settings_block);
    case op_sub_execute_command:
        return s->execute_command(cmd);
    }
}

// "3:00 5:01" -> answers (command, payload) for module `number`.
void feed(harness& h, quint8 number, const QString& script) {
    // Each step is code:hex, with empty steps skipped. A step without a colon gives parts.value(1)
    // an empty string, so "20:" and "20" both send an empty payload, and "255:01" sends code 255
    // with the byte 01.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = step.split(QLatin1Char(':'));
        h.answer(number, quint8(parts[0].toInt()), QByteArray::fromHex(parts.value(1).toLatin1()));
    }
}
} // namespace

class test_module_base : public QObject {
    Q_OBJECT
private slots:
    // The type word's high byte is compared with the supported version: the probe module is built
    // with 12 below, so 0x09 and 0x0C pass silently and 0x0D (13) warns. The low byte 01 plays no
    // part, since 0x0C01 counts as equal.
    void version_check_data() {
        QTest::addColumn<bool>("submodule");
        QTest::addColumn<quint16>("type_word");
        QTest::addColumn<QStringList>("lines");
        const QStringList none;
        QTest::newRow("module, older") << false << quint16(0x0901) << none;
        QTest::newRow("module, equal") << false << quint16(0x0C01) << none;
        QTest::newRow("module, newer")
            << false << quint16(0x0D01)
            << QStringList{"Проба:  модуль имеет более новую версию, чем поддерживает программа",
                           "Проба:  рекомендуется обновить программу"};
        // Probe submodules always support 10: 0x0A03 is equal, and 0x0B03 (11) gives the two
        // submodule warnings.
        QTest::newRow("submodule, equal") << true << quint16(0x0A03) << none;
        QTest::newRow("submodule, newer")
            << true << quint16(0x0B03)
            << QStringList{"Подпроба:  подмодуль имеет более новую версию, чем поддерживает программа",
                           "Подпроба:  рекомендуется обновить программу"};
    }
    // Both probes are built on the stack without h.add, so any lines in the log come from the
    // constructor alone.
    void version_check() {
        QFETCH(bool, submodule);
        QFETCH(quint16, type_word);
        QFETCH(QStringList, lines);
        harness h;
        QStringList events;
        if (submodule) {
            probe_submodule s(h.ctx(), 0, 0, &events, type_word);
            QCOMPARE(s.get_version(), type_word);
        } else {
            probe_module m(h.ctx(), 0, type_word, 12);
            QCOMPARE(m.get_version(), type_word);
        }
        QVector<log_line> expected;
        // Warnings are expected at level 3, in the order the row lists them.
        for (const QString& l : lines)
            expected.append({l, 3});
        QCOMPARE(h.log(), expected);
    }

    // Every request: its record and queued text, and with one byte too few free, its level-3
    // text and the packet byte for byte as it was.
    void requests_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("postponed");
        // Each expected record reads: its own length, the module number (2 below), the command
        // code, then the payload. For example 03 02 07 is three bytes, module 2, command 7.
        QTest::newRow("request_settings")
            << int(op_request_settings) << QByteArray::fromHex("030207")
            << "Проба:  обновление настроек модуля..."
            << "Проба:  обновление настроек отложено, т.к. буфер связи переполнен";
        QTest::newRow("load_settings")
            << int(op_load_settings) << QByteArray::fromHex("03020C")
            << "Проба:  загрузка настроек модуля из энергонезависимой памяти..."
            << "Проба:  загрузка настроек модуля отложена, т.к. буфер связи переполнен";
        QTest::newRow("save_settings")
            << int(op_save_settings) << QByteArray::fromHex("03020B")
            << "Проба:  сохранение настроек модуля в энергонезависимую память..."
            << "Проба:  сохранение настроек модуля отложено, т.к. буфер связи переполнен";
        QTest::newRow("set_state")
            << int(op_set_state) << QByteArray::fromHex("04020400") << "Проба:  изменение состояния модуля..."
            << "Проба:  изменение состояние модуля отложено, т.к. буфер связи переполнен";
        QTest::newRow("set_mode") << int(op_set_mode) << QByteArray::fromHex("04020602")
                                  << "Проба:  изменение режима модуля..."
                                  << "Проба:  изменение режима модуля отложено, т.к. буфер связи переполнен";
        // 8 = three header bytes plus the five settings bytes.
        QTest::newRow("set_settings")
            << int(op_set_settings) << QByteArray::fromHex("0802080102030405")
            << "Проба:  изменение настроек модуля..."
            << "Проба:  изменение настроек модуля отложено, т.к. буфер связи переполнен";
        QTest::newRow("execute_command")
            << int(op_execute_command) << QByteArray::fromHex("060217090807")
            << "Проба:  запрос выполнения команды..."
            << "Проба:  запрос выполнения команды отложен, т.к. буфер связи переполнен";
        // The submodule's records carry its parent's number 2 and use codes 09 and 0A, where the
        // module uses 07 and 08.
        QTest::newRow("submodule request_settings")
            << int(op_sub_request_settings) << QByteArray::fromHex("030209")
            << "Подпроба:  обновление настроек подмодуля..."
            << "Подпроба:  обновление настроек подмодуля отложено, т.к. буфер связи переполнен";
        QTest::newRow("submodule set_settings")
            << int(op_sub_set_settings) << QByteArray::fromHex("08020A0102030405")
            << "Подпроба:  изменение настроек подмодуля..."
            << "Подпроба:  изменение настроек подмодуля отложено, т.к. буфер связи переполнен";
        QTest::newRow("submodule execute_command")
            << int(op_sub_execute_command) << QByteArray::fromHex("060217090807")
            << "Подпроба:  запрос выполнения команды..."
            << "Подпроба:  запрос выполнения команды отложен, т.к. буфер связи переполнен";
    }
    // Three passes run over one module-and-submodule pair. With an empty queue the record is sent
    // and the queued text is logged at level 0. With one byte too few free the packet stays byte
    // for byte and the postponed text is logged at level 3. With exactly enough room the record is
    // appended after the filler. The log comparisons rely on log() returning only the lines logged
    // since the previous call.
    void requests() {
        QFETCH(int, op);
        QFETCH(QByteArray, record);
        QFETCH(QString, queued);
        QFETCH(QString, postponed);
        harness h;
        QStringList events;
        // The module is number 2 and the submodule names 2 as its parent, so both kinds of record
        // carry 02.
        auto* m = h.add(new probe_module(h.ctx(), 2));
        auto* s = new probe_submodule(h.ctx(), 2, 0, &events);
        m->add_submodule(s);

        run(op, m, s);
        // The packet is a 1 byte followed by the single record.
        QCOMPARE(h.tx_packet(), QByteArray(1, char(1)) + record);
        QCOMPARE(h.log(), (QVector<log_line>{{queued, 0}}));

        h.clear_queue();
        // For set_settings the record is 8 bytes, so 7 free bytes must postpone it.
        h.fill_queue(record.size() - 1);
        const QByteArray before = h.tx_packet();
        run(op, m, s);
        QCOMPARE(h.tx_packet(), before);
        QCOMPARE(h.log(), (QVector<log_line>{{postponed, 3}}));

        h.clear_queue();
        // Exactly 8 free bytes are enough, so the room check counts a record that fills the buffer
        // to the end as fitting.
        h.fill_queue(record.size());
        run(op, m, s);
        // Only the tail is compared, because the filler occupies the front of the packet.
        QCOMPARE(h.tx_packet().right(record.size()), record);
        QCOMPARE(h.log(), (QVector<log_line>{{queued, 0}}));
    }

    // State and mode answers against two submodules: which submodules are activated and
    // deactivated, and the flags afterwards.
    void state_and_mode_data() {
        // Columns: the answer script, the activation events expected in order, and the final
        // state, active submodule index, settings-needed flag and selected flag.
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("settings_needed");
        QTest::addColumn<int>("selected");
        // Before any answer the state is 1, submodule 0 is active but not selected, and settings
        // are needed.
        QTest::newRow("start") << "" << QStringList{} << 1 << 0 << 1 << 0;
        QTest::newRow("turning on") << "3:00" << QStringList{} << 0 << 0 << 1 << 0;
        QTest::newRow("on, then a mode") << "3:00 5:01" << QStringList{"activate 1"} << 0 << 1 << 1 << 1;
        // A mode answer activates its submodule even while the state is still 1.
        QTest::newRow("mode before the state") << "5:01" << QStringList{"activate 1"} << 1 << 1 << 1 << 1;
        QTest::newRow("same mode again") << "3:00 5:01 5:01" << QStringList{"activate 1"} << 0 << 1 << 1 << 1;
        QTest::newRow("another mode")
            << "3:00 5:01 5:00" << QStringList{"activate 1", "deactivate 1", "activate 0"} << 0 << 0 << 1
            << 1;
        // With two submodules mode 2 has none to activate, yet it is stored as the active index
        // and still deactivates 1.
        QTest::newRow("mode out of range")
            << "3:00 5:01 5:02" << QStringList{"activate 1", "deactivate 1"} << 0 << 2 << 1 << 1;
        QTest::newRow("back from out of range")
            << "3:00 5:02 5:00" << QStringList{"activate 0"} << 0 << 0 << 1 << 1;
        QTest::newRow("off with a mode")
            << "3:00 5:01 3:01" << QStringList{"activate 1", "deactivate 1"} << 1 << 1 << 0 << 1;
        // State 2 clears the settings flag like state 1. It logs no deactivation because submodule
        // 0 was never activated.
        QTest::newRow("off without a mode") << "3:00 3:02" << QStringList{} << 2 << 0 << 0 << 0;
        QTest::newRow("off with the mode out of range")
            << "3:00 5:07 3:01" << QStringList{} << 1 << 7 << 0 << 1;
        // Turning off deactivates the submodule, which lets the same mode 1 activate it again
        // after the state returns to 0.
        QTest::newRow("off and on, same mode activates again")
            << "3:00 5:01 3:01 3:00 5:01" << QStringList{"activate 1", "deactivate 1", "activate 1"} << 0 << 1
            << 1 << 1;
        // Answer 7 with the 4-byte block clears the flag, and a repeated state 0 does not set it
        // back.
        QTest::newRow("same state keeps cleared settings flag")
            << "3:00 7:01020304 3:00" << QStringList{} << 0 << 0 << 0 << 0;
        // Only "3:00" has the one-byte length; the empty and two-byte state and mode answers
        // change nothing.
        QTest::newRow("state and mode of other lengths ignored")
            << "3: 3:0000 3:00 5: 5:0101" << QStringList{} << 0 << 0 << 1 << 0;
    }
    void state_and_mode() {
        QFETCH(QString, answers);
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(int, active);
        QFETCH(int, settings_needed);
        QFETCH(int, selected);
        harness h;
        QStringList seen;
        auto* m = h.add(new probe_module(h.ctx(), 0));
        // Both submodules write to the same list, so the expected events also check the order of
        // deactivation before activation.
        m->add_submodule(new probe_submodule(h.ctx(), 0, 0, &seen));
        m->add_submodule(new probe_submodule(h.ctx(), 0, 1, &seen));
        feed(h, 0, answers);
        QCOMPARE(seen, events);
        QCOMPARE(int(m->get_state()), state);
        QCOMPARE(int(m->get_active_submodule()), active);
        QCOMPARE(int(m->flag_settings_needed()), settings_needed);
        QCOMPARE(int(m->flag_submodule_selected()), selected);
    }

    void accept_and_refuse_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        // For 4, 6 and 8 a single byte 0xF0 means accepted (level 2); any other single byte,
        // including 0x00 and 0xF1, means refused (level 3).
        QTest::newRow("4 accepted") << 4 << QByteArray("\xF0") << "Проба:  состояние изменено" << 2;
        QTest::newRow("4 refused") << 4 << QByteArray("\x01") << "Проба:  в изменении состояния отказано"
                                   << 3;
        QTest::newRow("6 accepted") << 6 << QByteArray("\xF0") << "Проба:  режим изменен" << 2;
        QTest::newRow("6 refused") << 6 << QByteArray(1, '\0') << "Проба:  в изменении режима отказано" << 3;
        QTest::newRow("8 accepted") << 8 << QByteArray("\xF0") << "Проба:  настройки изменены" << 2;
        QTest::newRow("8 refused") << 8 << QByteArray("\xF1") << "Проба:  в изменении настроек отказано" << 3;
        // Level -1 marks rows that must log nothing: here a payload that is not exactly one byte.
        QTest::newRow("8 with two bytes") << 8 << QByteArray("\xF0\xF0") << QString() << -1;
        QTest::newRow("4 empty") << 4 << QByteArray() << QString() << -1;
        // Answer 7 is taken only when it matches the probe's 4-byte settings_answer_size; three
        // bytes are ignored.
        QTest::newRow("7 exact") << 7 << QByteArray("\x01\x02\x03\x04")
                                 << "Проба:  настройки модуля обновлены" << 2;
        QTest::newRow("7 short") << 7 << QByteArray("\x01\x02\x03") << QString() << -1;
    }
    void accept_and_refuse() {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        QFETCH(int, level);
        harness h;
        QStringList seen;
        auto* m = h.add(new probe_module(h.ctx(), 0));
        m->add_submodule(new probe_submodule(h.ctx(), 0, 0, &seen));
        h.answer(0, quint8(command), payload);
        const QVector<log_line> expected = level < 0 ? QVector<log_line>{} : QVector<log_line>{{text, level}};
        QCOMPARE(h.log(), expected);
        QCOMPARE(seen, QStringList{}); // none of these reaches the submodule
        // Only answer 7 touches the flag: it is cleared when the block was taken and stays 1 when
        // it was ignored.
        if (command == 7)
            QCOMPARE(m->flag_settings_needed(), quint8(level < 0 ? 1 : 0));
    }

    // Codes outside 3 to 8 go to the active submodule, and only to a submodule that exists.
    void hand_on_data() {
        QTest::addColumn<int>("submodules");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("events");
        // With no mode answer yet, the active index 0 already receives answers 9, 10 and 20,
        // without an activate event and without the module being on.
        QTest::newRow("before any mode: submodule 0")
            << 2 << "9:0102 10:F0 20:" << QStringList{"answer 0: 9", "answer 0: 10", "answer 0: 20"};
        // Code 0 is outside 3 to 8 too, so it also goes to submodule 1.
        QTest::newRow("after mode 1")
            << 2
            << "5:01 11: 12: 0:" << QStringList{"activate 1", "answer 1: 11", "answer 1: 12", "answer 1: 0"};
        QTest::newRow("mode out of range") << 2 << "5:02 9:0102 20:" << QStringList{};
        // With no submodules, mode 0 points at nothing, so even 255 is dropped.
        QTest::newRow("no submodules") << 0 << "5:00 9:0102 20: 255:01" << QStringList{};
    }
    void hand_on() {
        QFETCH(int, submodules);
        QFETCH(QString, answers);
        QFETCH(QStringList, events);
        harness h;
        QStringList seen;
        auto* m = h.add(new probe_module(h.ctx(), 0));
        for (int i = 0; i < submodules; ++i)
            m->add_submodule(new probe_submodule(h.ctx(), 0, i, &seen));
        feed(h, 0, answers);
        QCOMPARE(seen, events);
    }

    // The active submodule gets ticks only while the module is on and its mode was reported,
    // and everything it queues carries the parent's number.
    void submodule_ticks_and_records() {
        harness h;
        QStringList seen;
        auto* m = h.add(new probe_module(h.ctx(), 3));
        // h.add has already put the probe first; the three nulls in front leave it at index 3,
        // matching its number.
        h.structure.modules.prepend(nullptr); // numbers 0 to 2 are other modules
        h.structure.modules.prepend(nullptr);
        h.structure.modules.prepend(nullptr);
        auto* s0 = new probe_submodule(h.ctx(), 3, 0, &seen);
        auto* s1 = new probe_submodule(h.ctx(), 3, 1, &seen);
        m->add_submodule(s0);
        m->add_submodule(s1);
        // The counter is shared by every probe_submodule and survives earlier tests, so it is
        // reset to make the odd ticks predictable.
        class_tick_counter<probe_submodule>::set(0);

        h.tick();
        // As in state_and_mode, the mode answer activates submodule 1 at once, while the module is
        // still in state 1.
        feed(h, 3, "5:01"); // mode while off: no ticks yet
        h.tick();
        QCOMPARE(seen, QStringList{"activate 1"});
        feed(h, 3, "3:00"); // turning on clears the selection until the next answer 5
        h.tick();
        QCOMPARE(seen, QStringList{"activate 1"});

        seen.clear();
        feed(h, 3, "5:01"); // already active, but not selected since turning on
        // Three ticks after reselection reach submodule 1 and run its paced settings fetch.
        h.tick(3);
        QCOMPARE(seen, (QStringList{"activate 1", "tick 1", "tick 1", "tick 1"}));
        // counter 0, 1, 2: one request on the odd tick, to the parent's number
        QCOMPARE(h.queued(), (QVector<record>{{3, 9}}));
        // Discards the queued-request text so the checks below see only the answers' lines.
        h.log();

        // a settings block of the wrong length changes nothing; the right one stops the fetch
        feed(h, 3, "9:01");
        // "9:01" is one byte against the submodule's 2-byte block.
        QCOMPARE(s1->flag_settings_needed(), quint8(1));
        QCOMPARE(h.log(), QVector<log_line>{});
        feed(h, 3, "9:0102");
        QCOMPARE(s1->flag_settings_needed(), quint8(0));
        QCOMPARE(h.log(), (QVector<log_line>{{"Подпроба:  настройки подмодуля обновлены", 2}}));
        feed(h, 3, "10:F0 10:00 10:F0F0");
        // 10:F0 is accepted and 10:00 refused; the two-byte 10:F0F0 logs nothing.
        QCOMPARE(h.log(), (QVector<log_line>{{"Подпроба:  настройки установлены", 2},
                                             {"Подпроба:  в изменении настроек отказано", 3}}));

        // another mode: the old one stops at once, the new one fetches
        h.clear_queue();
        seen.clear();
        // The settled flag of submodule 1 stays 0, while submodule 0 still needs its settings.
        feed(h, 3, "5:00");
        QCOMPARE(s1->flag_settings_needed(), quint8(0));
        QCOMPARE(s0->flag_settings_needed(), quint8(1));
        // The counter goes on from 3, so of the ticks at 3 and 4 only the first sends a request.
        h.tick(2);
        QCOMPARE(seen, (QStringList{"deactivate 1", "activate 0", "tick 0", "tick 0"}));
        QCOMPARE(h.queued(), (QVector<record>{{3, 9}}));

        // turned off: no more ticks
        seen.clear();
        // The off answer itself deactivates submodule 0, and the tick after it adds nothing.
        feed(h, 3, "3:01");
        h.tick();
        QCOMPARE(seen, QStringList{"deactivate 0"});
    }

    // One counter for all objects of a class: two submodules of the same class alternate.
    void tick_counter_is_shared_per_class() {
        harness h;
        QStringList seen;
        // Parents 0 and 1 tell their records apart in the queue.
        probe_submodule a(h.ctx(), 0, 0, &seen);
        probe_submodule b(h.ctx(), 1, 0, &seen);
        class_tick_counter<probe_submodule>::set(0);
        // A different class keeps its own counter: it stays at 1 however often the submodules
        // tick.
        class_tick_counter<probe_module>::set(1);
        for (int i = 0; i < 2; ++i) {
            a.periodic_request();
            b.periodic_request();
        }
        // The calls alternate a, b, a, b at counter 0, 1, 2, 3, so b always lands on the odd
        // values and both requests carry its parent 1, while a never sends.
        QCOMPARE(h.queued(), (QVector<record>{{1, 9}, {1, 9}}));
        QCOMPARE(class_tick_counter<probe_submodule>::value(), 4);
        QCOMPARE(class_tick_counter<probe_module>::value(), 1);
        class_tick_counter<probe_submodule>::set(-1); // wraps on: 0xFFFFFFFF is odd, 0 even
        QVERIFY(class_tick_counter<probe_submodule>::odd());
        // advance returns the value after the step: 0xFFFFFFFF plus one wraps to 0, which is a
        // multiple of 4.
        QCOMPARE(class_tick_counter<probe_submodule>::advance(), 0);
        QVERIFY(class_tick_counter<probe_submodule>::multiple_of(4));
    }

    void submodule_queries() {
        harness h;
        QStringList seen;
        auto* m = h.add(new probe_module(h.ctx(), 0));
        // An index with no submodule gives version 0 and an empty name, both before and after one
        // is added.
        QCOMPARE(m->get_submodule_version(0), quint16(0));
        QCOMPARE(m->get_submodule_name(0), QString());
        m->add_submodule(new probe_submodule(h.ctx(), 0, 0, &seen, 0x0B04));
        // Drops the newer-version lines logged for the 0x0B04 submodule, whose 0x0B is above the
        // supported 10.
        h.log();
        QCOMPARE(m->get_submodule_count(), quint8(1));
        QCOMPARE(m->get_submodule_version(0), quint16(0x0B04));
        QCOMPARE(m->get_submodule_name(0), QStringLiteral("Подпроба"));
        QCOMPARE(m->get_submodule_version(1), quint16(0));
        QCOMPARE(m->get_submodule_name(255), QString());
        // Function names fall back to the same text for index 0 and for 255.
        QCOMPARE(m->input_function_name(0), QStringLiteral("Неизвестный"));
        QCOMPARE(m->output_function_name(255), QStringLiteral("Неизвестный"));
    }

    // Placeholders and plain submodules go with their module; a submodule with a Qt parent is
    // left to that parent. Under the sanitizer build a leak here fails the run.
    void module_releases_its_submodules() {
        // The context and both flags are declared before parent, so they are still alive when
        // parent is destroyed last and deletes its child, which sets parented_gone.
        link_context c;
        bool orphan_gone = false;
        bool parented_gone = false;
        QObject parent;
        auto* parented = new object_submodule(&c, 0, &parented_gone, &parent);
        {
            // The module lives only inside this block; its destruction at the closing brace is
            // what the checks after it observe.
            __zrb_m_dummy::CZRB_dummy m(0x0A14, &c, 0, nullptr);
            m.add_submodule(new __zrb_sm_dummy::CZRB_submodule_dummy(0x0A07, &c, 0, nullptr));
            m.add_submodule(new object_submodule(&c, 0, &orphan_gone));
            m.add_submodule(parented);
            QCOMPARE(m.get_submodule_count(), quint8(3));
        }
        QVERIFY(orphan_gone);
        QVERIFY(!parented_gone);
        // The parented submodule is still among parent's children, neither deleted nor detached by
        // the module.
        QCOMPARE(parent.children().size(), 1);
    }

    void placeholders() {
        harness h;
        // The placeholder is number 0 and the probe number 1, each at its index in the harness.
        auto* m = h.add(new __zrb_m_dummy::CZRB_dummy(0x0B14, h.ctx(), 0, nullptr));
        h.add(new probe_module(h.ctx(), 1)); // a real module behind it still gets its answers
        auto* sub = new __zrb_sm_dummy::CZRB_submodule_dummy(0x0B07, h.ctx(), 0, nullptr);
        m->add_submodule(sub);
        QCOMPARE(m->get_name(), QStringLiteral("Неизвестный"));
        QCOMPARE(sub->get_name(), QStringLiteral("Неизвестный"));
        QCOMPARE(m->get_submodule_name(0), QStringLiteral("Неизвестный"));
        // version 1.1 is newer than the placeholders' 1.0
        QCOMPARE(h.log_texts(),
                 (QStringList{"Неизвестный:  модуль имеет более новую версию, чем поддерживает программа",
                              "Неизвестный:  рекомендуется обновить программу",
                              "Неизвестный:  подмодуль имеет более новую версию, чем поддерживает программа",
                              "Неизвестный:  рекомендуется обновить программу"}));
        // The placeholder ignores state, mode, settings and unknown answers alike: its state stays
        // 1 and nothing is queued or logged.
        feed(h, 0, "3:00 5:00 9:01 20:");
        feed(h, 1, "3:00");
        // Module 1 is on but has no submodules, so its ticks queue nothing either.
        h.tick(3);
        QCOMPARE(m->get_state(), quint8(1));
        QCOMPARE(h.structure.modules[1]->get_state(), quint8(0));
        QCOMPARE(h.queued(), QVector<record>{});
        QCOMPARE(h.log(), QVector<log_line>{});
        sub->request_settings(); // a placeholder's request still addresses its module
        // The request carries module number 0 and code 9, the same record shape a probe submodule
        // queues.
        QCOMPARE(h.queued(), (QVector<record>{{0, 9}}));
    }
};

// No application object is created, which this file allows since it builds no widgets.
QTEST_APPLESS_MAIN(test_module_base)
#include "test_module_base.moc"
