// The virtual I/O tab in the real main window over TCP against the simulated device: the settings
// block both ways, the fetch as the device sees it, the selection rules, the status words and the
// buttons' refusals.
#include "modules/virtual_io/module_virtual_io_wnd.h"
#include "tests/harness/event_count.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/sim_behaviour.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using zrb_sim::device_profile;
using zrb_sim::request_record;
using zrb_test::window_fixture;

namespace {

const QString prefix = QStringLiteral("Виртуальные входы/выходы:  ");

// Returns the index of the first module whose type code is 4, or -1 when no module has it.
int virtual_io_number(const device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules.at(i).type_code() == 4)
            return i;
    return -1;
}

// The demo device with the virtual I/O module's counts and block replaced.
device_profile profile_with(quint8 l, quint8 t, quint8 o, const QByteArray& block) {
    device_profile p = device_profile::demo();
    auto& m = p.modules[virtual_io_number(p)];
    // The answer to command 20: the three counts L, T and O, one byte each.
    m.answers[20] = QByteArray(1, char(l)) + char(t) + char(o);
    // The stored block, which the tests read back through device_block after command 8 and expect
    // the window to load through command 7.
    m.settings = block;
    return p;
}

// A default block for the counts: operation "|" in the records, zeros elsewhere.
QByteArray default_block(int l, int t, int o) {
    // Size is 44 + 8 L + 8 T + 4 O: the records plus 32 bytes of input masks and 12 of output
    // masks. Byte 4 of each logical input and byte 1 of each logical output get operation 1.
    QByteArray b(44 + 8 * l + 8 * t + 4 * o, '\0');
    for (int i = 0; i < l; ++i)
        b[32 + 8 * i + 4] = 1;
    for (int j = 0; j < o; ++j)
        b[44 + 8 * l + 8 * t + 4 * j + 1] = 1;
    return b;
}

// Little-endian: put_word(b, 48, 1234) writes D2 04 00 00.
void put_word(QByteArray& b, int at, quint32 v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}

// Answers 21 and 22 with fixed words, ahead of the module's own behaviour.
struct fixed_states : zrb_sim::module_behaviour {
    // handle never checks the module. For commands 21 and 22 it answers with these words for any
    // request it is asked about, and it returns false for every other code.
    QByteArray inputs, outputs;
    bool handle(zrb_sim::module_state&, const request_record& r, QByteArray& answer) override {
        if (r.command == 21)
            answer = inputs;
        else if (r.command == 22)
            answer = outputs;
        else
            return false;
        return true;
    }
};

} // namespace

class test_virtual_io_window : public QObject {
    Q_OBJECT

    std::unique_ptr<window_fixture> f;
    module_virtual_io_wnd* w = nullptr;
    int n = -1;

    // In this file widgets are found through the fixture rather than inside `w`.
    template <class T> T* get(const char* name) { return f->widget<T>(name); }
    QComboBox* combo(const char* name) { return get<QComboBox>(name); }
    // This module's log lines with the prefix stripped, so tests compare bare texts.
    QStringList own_lines() {
        QStringList out;
        for (const QString& l : f->log_lines())
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

    // Connects, shows the tab, switches the module on; with `load`, ticks until its settings are in.
    bool start(const device_profile& p, bool load = true, int protocol = 0) {
        // A fresh fixture for each call; `protocol` goes to the fixture and selects the record
        // size the ceiling tests check.
        f = std::make_unique<window_fixture>(p, protocol);
        n = virtual_io_number(p);
        if (!f->connect_and_discover())
            return false;
        w = f->show_module_as<module_virtual_io_wnd>(quint8(n));
        if (!w || !f->switch_on(quint8(n)))
            return false;
        // With `load` false it returns as soon as the module is on.
        return !load || f->run_until([&] { return !w->settings_pending(); }, 40) >= 0;
    }
    // Shows page `page` (the ring from the status page) and refreshes it.
    void go_to_page(int page) {
        auto* pages = get<QStackedWidget>("VirtualIO_GroupField_StcWdg");
        // The pages form a ring 0, 1, 2. From page 2 one click gives 0, and from 0 two clicks give
        // 1.
        while (pages->currentIndex() != page)
            get<QPushButton>("VirtualIO_GroupField_Switch_Btn")->click();
        // The tick refreshes the newly shown page.
        f->tick();
    }
    QByteArray device_block() { return f->device().module(n).settings; }
    // Clears the request log, presses Установить and expects exactly one command 8 within two
    // ticks. Callers read its payload from f->requests(n, 8).
    void press_set_and_wait() {
        f->clear_requests();
        get<QPushButton>("VirtualIO_SettingsSet_Btn")->click();
        f->tick(2);
        QCOMPARE(f->requests(n, 8).size(), 1);
    }

private slots:
    void cleanup() {
        // Drops the fixture after each test. settings_answers_of_the_wrong_length_are_ignored also
        // calls this between its rounds.
        f.reset();
        w = nullptr;
    }

    void the_demo_block_goes_back_with_the_edits() {
        QVERIFY(start(device_profile::demo()));
        const QByteArray before = device_block();
        QCOMPARE(before.size(), 80);
        QCOMPARE(w->settings_block(), before);
        go_to_page(0);
        QCOMPARE(get<QGroupBox>("VirtualIO_GroupFieldName_GpBx")->title(), QStringLiteral("Входы"));
        // Logical input 2: operation "^", source 2 from timer bit 1.
        combo("VirtualIO_log_inputs_addr_CmbBx")->setCurrentIndex(1);
        f->tick();
        combo("VirtualIO_log_inputs_operation_CmbBx")->setCurrentIndex(2);
        combo("VirtualIO_log_inputs_src2_type_CmbBx")->setCurrentIndex(2);
        combo("VirtualIO_log_inputs_src2_addr_CmbBx")->setCurrentIndex(0);
        // The timer: 250, pulses.
        get<QSpinBox>("VirtualIO_timers_time_SpnBx")->setValue(250);
        // Index 1 of the timer mode combo sets mode byte 52 to 1.
        combo("VirtualIO_timers_pulse_SpnBx")->setCurrentIndex(1);
        // Inputs 2, bit 32 held at "1".
        combo("VirtualIO_inputs_type_CmbBx")->setCurrentIndex(1);
        combo("VirtualIO_inputs_addr_CmbBx")->setCurrentIndex(31);
        combo("VirtualIO_inputs_trigger_CmbBx")->setCurrentIndex(1);
        f->tick();
        go_to_page(1);
        QCOMPARE(get<QGroupBox>("VirtualIO_GroupFieldName_GpBx")->title(), QStringLiteral("Выходы"));
        // Logical output 3 on, to outputs 2 bit 8; outputs 1 bit 1 inverted.
        combo("VirtualIO_log_outputs_addr_CmbBx")->setCurrentIndex(2);
        f->tick();
        combo("VirtualIO_log_outputs_state_CmbBx")->setCurrentIndex(1);
        combo("VirtualIO_log_outputs_dst_CmbBx")->setCurrentIndex(1);
        combo("VirtualIO_log_outputs_dst_addr_CmbBx")->setCurrentIndex(7);
        // The output selection is left as it is; the expected block has bit 0 of the word at 56
        // set.
        combo("VirtualIO_outputs_Inv_CmbBx")->setCurrentIndex(1);
        f->tick(2); // the edits stay through refreshes
        press_set_and_wait();

        // Built from the block read before the edits, so every byte not listed must stay as the
        // device had it.
        QByteArray expected = before;
        expected[40 + 4] = 2; // operation
        expected[40 + 5] = 2; // source 2 type
        expected[40 + 7] = 0; // source 2 address
        put_word(expected, 48, 250);
        expected[52] = 1;          // pulses
        expected[15] = char(0x80); // trigger mask of inputs 2, bit 31
        put_word(expected, 56, 1); // outputs 1 inverted at bit 0
        expected[76] = 1;
        expected[77] = 1;
        expected[78] = 1;
        expected[79] = 7;
        // Both the sent payload and the device's stored copy must match.
        QCOMPARE(f->requests(n, 8).first().payload, expected);
        QCOMPARE(device_block(), expected);
        QVERIFY(f->log_lines().contains(prefix + QStringLiteral("настройки изменены")));
    }

    // Each editor writes its own byte of the selected record or mask, and only that: before each
    // row the device's block is read back fresh with "Обновить", after the edit "Установить"
    // must send the demo block with exactly the row's bytes changed. The second logical input and
    // output are selected so that a write into the first record shows too.
    void each_editor_writes_its_own_byte() {
        // One byte offset and the value that byte must hold after the row's edit.
        struct change {
            int at;
            quint8 byte;
        };
        struct row {
            const char* what;
            int page;
            QVector<QPair<const char*, int>> select; // selector combos, in order
            const char* editor;                      // a combo (index) or a spin box (value)
            int value;
            QVector<change> bytes;
        };
        // Demo block: L = 2 at 32, T = 1 at 48, output masks at 56, 60, 64, logical outputs at 68.
        // Logical input 2 = 01 00 03 05 01 03 01 00; logical output 2 = 01 02 01 03.
        const QVector<QPair<const char*, int>> input2{{"VirtualIO_log_inputs_addr_CmbBx", 1}};
        const QVector<QPair<const char*, int>> output2{{"VirtualIO_log_outputs_addr_CmbBx", 1}};
        // The divider row shows the little-endian split: 1234 = 0x04D2 puts D2 at 48 and 04 at 49.
        // Bit index i of a mask lands in byte mask + i / 8 as 1 << (i % 8), so inputs 2 at bit 10
        // (index 9) is bit 1 of byte 13 in the trigger mask and of byte 9 in the invert mask. The
        // expected 0x03 at 60 shows the edit keeps the demo byte's other bit.
        const QVector<row> rows{
            {"logical input state", 0, input2, "VirtualIO_log_inputs_state_CmbBx", 0, {{40, 0}}},
            {"source 1 type", 0, input2, "VirtualIO_log_inputs_src_type_CmbBx", 2, {{41, 2}}},
            {"source 1 trigger", 0, input2, "VirtualIO_log_inputs_src1_trigger_CmbBx", 4, {{42, 4}}},
            {"source 1 address", 0, input2, "VirtualIO_log_inputs_src1_addr_CmbBx", 30, {{43, 30}}},
            {"logical input operation", 0, input2, "VirtualIO_log_inputs_operation_CmbBx", 3, {{44, 3}}},
            {"source 2 type", 0, input2, "VirtualIO_log_inputs_src2_type_CmbBx", 1, {{45, 1}}},
            {"source 2 trigger", 0, input2, "VirtualIO_log_inputs_src2_trigger_CmbBx", 2, {{46, 2}}},
            {"source 2 address", 0, input2, "VirtualIO_log_inputs_src2_addr_CmbBx", 17, {{47, 17}}},
            {"timer divider", 0, {}, "VirtualIO_timers_time_SpnBx", 1234, {{48, 0xD2}, {49, 0x04}}},
            {"timer mode", 0, {}, "VirtualIO_timers_pulse_SpnBx", 1, {{52, 1}}},
            {"inputs 2 held at 1, bit 10",
             0,
             {{"VirtualIO_inputs_type_CmbBx", 1}, {"VirtualIO_inputs_addr_CmbBx", 9}},
             "VirtualIO_inputs_trigger_CmbBx",
             1,
             {{13, 0x02}}},
            {"inputs 2 inverted, bit 10",
             0,
             {{"VirtualIO_inputs_type_CmbBx", 1}, {"VirtualIO_inputs_addr_CmbBx", 9}},
             "VirtualIO_inputs_inv_CmbBx",
             1,
             {{9, 0x02}}},
            {"logical inputs inverted, bit 2",
             0,
             {{"VirtualIO_inputs_type_CmbBx", 2}, {"VirtualIO_inputs_addr_CmbBx", 1}},
             "VirtualIO_inputs_inv_CmbBx",
             1,
             {{16, 0x02}}},
            {"timers held at 1, bit 1",
             0,
             {{"VirtualIO_inputs_type_CmbBx", 3}, {"VirtualIO_inputs_addr_CmbBx", 0}},
             "VirtualIO_inputs_trigger_CmbBx",
             1,
             {{28, 0x01}}},
            {"outputs 2 inverted, bit 1",
             1,
             {{"VirtualIO_outputs_type_CmbBx", 1}, {"VirtualIO_outputs_addr_CmbBx", 0}},
             "VirtualIO_outputs_Inv_CmbBx",
             1,
             {{60, 0x03}}},
            {"logical outputs inverted, bit 3",
             1,
             {{"VirtualIO_outputs_type_CmbBx", 2}, {"VirtualIO_outputs_addr_CmbBx", 2}},
             "VirtualIO_outputs_Inv_CmbBx",
             1,
             {{64, 0x04}}},
            {"logical output state", 1, output2, "VirtualIO_log_outputs_state_CmbBx", 0, {{72, 0}}},
            {"logical output operation", 1, output2, "VirtualIO_log_outputs_op_CmbBx", 3, {{73, 3}}},
            {"logical output destination", 1, output2, "VirtualIO_log_outputs_dst_CmbBx", 0, {{74, 0}}},
            {"logical output address", 1, output2, "VirtualIO_log_outputs_dst_addr_CmbBx", 20, {{75, 20}}},
        };
        QVERIFY(start(device_profile::demo()));
        const QByteArray demo = device_block();
        QCOMPARE(demo.size(), 80);
        // Each row starts from the demo block: it is written back to the device, fetched with
        // Обновить and awaited in the window, so one row's edit never carries into the next.
        for (const row& r : rows) {
            go_to_page(r.page);
            f->device().module(n).settings = demo;
            get<QPushButton>("VirtualIO_SettingsUpd_Btn")->click();
            QVERIFY2(f->run_until([&] { return w->settings_block() == demo; }, 10) >= 0, r.what);
            f->tick(2);
            // One tick after each selection so the editors show the selected record before the
            // edit.
            for (const auto& s : r.select) {
                combo(s.first)->setCurrentIndex(s.second);
                f->tick();
            }
            auto* editor = get<QWidget>(r.editor);
            if (auto* c = qobject_cast<QComboBox*>(editor))
                c->setCurrentIndex(r.value);
            else
                qobject_cast<QSpinBox*>(editor)->setValue(r.value);
            f->tick(2); // the edit stays through refreshes
            f->clear_requests();
            get<QPushButton>("VirtualIO_SettingsSet_Btn")->click();
            f->tick(2);
            QByteArray expected = demo;
            for (const change& c : r.bytes)
                expected[c.at] = char(c.byte);
            // Catches a row whose expected bytes equal the demo block, which would pass without
            // showing the edit.
            QVERIFY2(expected != demo, r.what);
            const auto sent = f->requests(n, 8);
            QVERIFY2(sent.size() == 1, r.what);
            // On a mismatch the message names the row and dumps the sent payload in hex.
            QVERIFY2(sent.first().payload == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(
                         QString::fromLatin1(r.what), QString::fromLatin1(sent.first().payload.toHex(' ')))));
            QCOMPARE(device_block(), expected);
        }
    }

    void no_records_make_a_block_of_masks() {
        // With L = T = O = 0 the output masks are the words at 32, 36 and 40. The word 5 at 40
        // must come back unchanged.
        QByteArray block(44, '\0');
        put_word(block, 40, 0x5);
        QVERIFY(start(profile_with(0, 0, 0, block)));
        // With no records the record selector combos are empty.
        QCOMPARE(combo("VirtualIO_log_inputs_addr_CmbBx")->count(), 0);
        QCOMPARE(combo("VirtualIO_timers_addr_CmbBx")->count(), 0);
        go_to_page(0);
        // Source group "Логические" has no bit to select; the mask combos change nothing.
        combo("VirtualIO_inputs_type_CmbBx")->setCurrentIndex(2);
        // Group index 2 is the logical inputs, which have no bit when L = 0.
        QCOMPARE(combo("VirtualIO_inputs_addr_CmbBx")->currentIndex(), -1);
        combo("VirtualIO_inputs_inv_CmbBx")->setCurrentIndex(1);
        combo("VirtualIO_log_inputs_state_CmbBx")->setCurrentIndex(1);
        get<QSpinBox>("VirtualIO_timers_time_SpnBx")->setValue(9);
        press_set_and_wait();
        // None of the edits above may reach the block.
        QCOMPARE(f->requests(n, 8).first().payload, block);
    }

    void settings_answers_of_the_wrong_length_are_ignored() {
        // 79 truncates the right-sized block, and 81 pads it with one zero byte.
        for (int size : {79, 81}) {
            // Loading is not awaited, since the settings never arrive at these sizes.
            QVERIFY(
                start(profile_with(2, 1, 3, default_block(2, 1, 3).leftJustified(size, '\0', true)), false));
            f->answers_may_overflow = true; // the 81-byte block is the fault under test
            f->tick(12);
            QVERIFY(w->settings_pending());
            // Twelve ticks with one request every second tick give at least four requests of
            // command 7.
            QVERIFY(f->requests(n, 7).size() >= 4); // still asking, every second tick
            // Once the right-sized block is restored, the next request loads it within four ticks.
            f->device().module(n).settings = default_block(2, 1, 3);
            QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 4) >= 0);
            // Called here so the second round builds its own fixture; the framework calls cleanup
            // again after the slot.
            cleanup();
        }
    }

    void counts_past_the_ceiling_are_refused_per_link_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<bool>("taken");
        // 44 + 4 × 50 = 244 fits protocol 0 and 44 + 4 × 51 = 248 does not. Protocol 1 takes 240
        // but not 244.
        QTest::newRow("protocol 0, 244 bytes") << 0 << 50 << true;
        QTest::newRow("protocol 0, 248 bytes") << 0 << 51 << false;
        QTest::newRow("protocol 1, 240 bytes") << 1 << 49 << true;
        QTest::newRow("protocol 1, 244 bytes") << 1 << 50 << false;
    }
    void counts_past_the_ceiling_are_refused_per_link() {
        QFETCH(int, protocol);
        QFETCH(int, outputs);
        QFETCH(bool, taken);
        // Loading is awaited only for counts that fit; for the others start returns once the
        // module is on.
        QVERIFY(start(profile_with(0, 0, quint8(outputs), default_block(0, 0, outputs)), taken, protocol));
        if (taken)
            return;
        // The refusal sets init_state 4 and logs the computed size exactly once.
        QVERIFY(f->run_until([&] { return w->init_state == 4; }, 20) >= 0);
        QCOMPARE(
            own_lines().filter(QStringLiteral("размер настроек")),
            QStringList{QStringLiteral("размер настроек модуля (%1 байт) превышает размер пакета управления")
                            .arg(44 + 4 * outputs)});
        f->clear_requests();
        f->tick(4);
        // After the refusal, the only requests to the module in four ticks are commands 3 and 5.
        QCOMPARE(f->requests(n).size(), f->requests(n, 3).size() + f->requests(n, 5).size());
    }

    // A block too large to travel beside the state queries (50 logical outputs, 244 bytes), written
    // in the packet right after one that carried such a block, and "Выключить" after it: both go
    // out in the order pressed, and each line tells what went out.
    void large_write_keeps_the_order_of_the_presses() {
        // 50 logical outputs make 44 + 4 × 50 = 244 bytes.
        QVERIFY(start(profile_with(0, 0, 50, default_block(0, 0, 50))));
        QCOMPARE(w->settings_block().size(), 244);
        const QString write_line = QStringLiteral("изменение настроек модуля...");
        f->clear_requests();
        get<QPushButton>("VirtualIO_SettingsSet_Btn")->click();
        // The first press is checked to travel by itself both before the tick and after it.
        QVERIFY(f->context().carries_alone());
        f->tick();
        QVERIFY(f->context().sent_alone());
        get<QPushButton>("VirtualIO_SettingsSet_Btn")->click();
        get<QPushButton>("VirtualIO_StateChange_Btn")->click();
        // The second write and the switch-off are pressed before the same ticks. The record order
        // must still be 8, 8, 4, with two write lines, one state line and no deferral line.
        f->tick(2);
        QVector<quint8> order;
        for (const request_record& r : f->requests(n))
            if (r.command == 8 || r.command == 4)
                order << r.command;
        QCOMPARE(order, (QVector<quint8>{8, 8, 4}));
        QCOMPARE(own_lines().count(write_line), 2);
        QCOMPARE(own_lines().count(QStringLiteral("изменение состояния модуля...")), 1);
        QVERIFY(!own_lines().join('\n').contains(QStringLiteral("отложено")));
    }

    void the_fetch_as_the_device_sees_it() {
        // Loading is not awaited inside start, so the whole fetch shows in the request log.
        QVERIFY(start(device_profile::demo(), false));
        QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 40) >= 0);
        f->tick(6);
        // One 20, then the settings; the state queries alternate one per tick.
        QVector<int> own;
        // Codes from 20 up are the counts request and the state queries, and 7 is the settings
        // request.
        for (const request_record& r : f->requests(n))
            if (r.command >= 20 || r.command == 7)
                own << r.command;
        // The counts are asked once, and before the settings.
        QCOMPARE(own.count(20), 1);
        QVERIFY(own.indexOf(20) < own.indexOf(7));
        QVector<int> states;
        for (int c : own)
            if (c == 21 || c == 22)
                states << c;
        // At least six state queries over the run, with no two neighbours the same.
        QVERIFY(states.size() >= 6);
        for (int i = 1; i < states.size(); ++i)
            QVERIFY(states[i] != states[i - 1]);
    }

    void no_parameter_answer_stops_everything() {
        const device_profile p = device_profile::demo();
        // Built here rather than through start because the no-answer fault on 20 must be set
        // before the tab is shown and switched on.
        f = std::make_unique<window_fixture>(p);
        n = virtual_io_number(p);
        QVERIFY(f->connect_and_discover());
        f->device().set_fault(zrb_sim::fault::no_answer, n, 20);
        w = f->show_module_as<module_virtual_io_wnd>(quint8(n));
        QVERIFY(w && f->switch_on(quint8(n)));
        // With 20 unanswered, the model asks once more and then fails with init_state 4, as in the
        // model test.
        QVERIFY(f->run_until([&] { return w->init_state == 4; }, 30) >= 0);
        QCOMPARE(f->requests(n, 20).size(), 2); // asked once more before the failure
        QVERIFY(own_lines().contains(QStringLiteral("не удалось получить параметры модуля")));
        f->clear_requests();
        f->tick(4);
        // After the failure no state query and no settings request goes out.
        QCOMPARE(f->requests(n, 21).size() + f->requests(n, 22).size() + f->requests(n, 7).size(), 0);
        // "Установить" refuses; "Обновить" starts the fetch again from the counts.
        get<QPushButton>("VirtualIO_SettingsSet_Btn")->click();
        f->tick(2);
        QCOMPARE(f->requests(n, 8).size(), 0);
        QVERIFY(
            own_lines().contains(QStringLiteral("необходимо дождаться получения всех параметров модуля")));
        // The fault is cleared first so the fetch started by Обновить gets its counts: exactly one
        // command 20, then the settings.
        f->device().clear_faults();
        get<QPushButton>("VirtualIO_SettingsUpd_Btn")->click();
        QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 20) >= 0);
        QCOMPARE(f->requests(n, 20).size(), 1);
        QVERIFY(own_lines().contains(QStringLiteral("обновление настроек модуля...")));
    }

    void selection_rules_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("shown");
        // Groups 0 and 1 have 32 bits each, group 2 has L = 3 and group 3 has T = 2. Index 4 is
        // past the end of groups 2 and 3, and the expected text is the last bit.
        QTest::newRow("logical inputs, L = 3") << 2 << 4 << "3";
        QTest::newRow("timers, T = 2") << 3 << 4 << "2";
        QTest::newRow("inputs 1") << 0 << 31 << "32";
        QTest::newRow("inputs 2") << 1 << 31 << "32";
    }
    void selection_rules() {
        QFETCH(int, group);
        QFETCH(int, chosen);
        QFETCH(QString, shown);
        // L = 3, T = 2, O = 1 with a default block.
        QVERIFY(start(profile_with(3, 2, 1, default_block(3, 2, 1))));
        go_to_page(0);
        combo("VirtualIO_inputs_type_CmbBx")->setCurrentIndex(group);
        combo("VirtualIO_inputs_addr_CmbBx")->setCurrentIndex(chosen);
        QCOMPARE(combo("VirtualIO_inputs_addr_CmbBx")->currentText(), shown);
        // A group change goes back to bit 1.
        combo("VirtualIO_inputs_type_CmbBx")->setCurrentIndex((group + 1) % 4);
        QCOMPARE(combo("VirtualIO_inputs_addr_CmbBx")->currentText(), QStringLiteral("1"));
        combo("VirtualIO_outputs_addr_CmbBx")->setCurrentIndex(5);
        // Output group 2 is the logical outputs, with one bit for O = 1. The group change resets
        // the bit to 1, and a later index 5 leaves it there.
        combo("VirtualIO_outputs_type_CmbBx")->setCurrentIndex(2);
        QCOMPARE(combo("VirtualIO_outputs_addr_CmbBx")->currentText(), QStringLiteral("1"));
        combo("VirtualIO_outputs_addr_CmbBx")->setCurrentIndex(5);
        QCOMPARE(combo("VirtualIO_outputs_addr_CmbBx")->currentText(), QStringLiteral("1"));
    }

    void one_mask_bit_per_edit() {
        QByteArray block = default_block(2, 1, 3);
        // Bit 0 of 0xA5A5A5A5 is set and bit 1 is clear.
        put_word(block, 8, 0xA5A5A5A5u);  // invert mask of inputs 2
        put_word(block, 60, 0x0F0F0F0Fu); // invert mask of outputs 2
        QVERIFY(start(profile_with(2, 1, 3, block)));
        go_to_page(0);
        combo("VirtualIO_inputs_type_CmbBx")->setCurrentIndex(1);
        // Index 1 is bit 1, which is clear, so the invert combo shows 0. Setting it gives
        // 0xA5A5A5A7.
        combo("VirtualIO_inputs_addr_CmbBx")->setCurrentIndex(1);
        f->tick();
        QCOMPARE(combo("VirtualIO_inputs_inv_CmbBx")->currentIndex(), 0);
        combo("VirtualIO_inputs_inv_CmbBx")->setCurrentIndex(1);
        QCOMPARE(w->input_masks[1].invert_mask, 0xA5A5A5A7u);
        // Index 0 is bit 0, which is set, so the combo shows 1. Clearing it gives 0xA5A5A5A6, and
        // the trigger mask stays 0 from the default block.
        combo("VirtualIO_inputs_addr_CmbBx")->setCurrentIndex(0);
        f->tick();
        QCOMPARE(combo("VirtualIO_inputs_inv_CmbBx")->currentIndex(), 1);
        combo("VirtualIO_inputs_inv_CmbBx")->setCurrentIndex(0);
        QCOMPARE(w->input_masks[1].invert_mask, 0xA5A5A5A6u);
        QCOMPARE(w->input_masks[1].trigger_mask, 0u);
        go_to_page(1);
        combo("VirtualIO_outputs_type_CmbBx")->setCurrentIndex(1);
        // Index 31 of outputs 2 sets bit 31, so 0x0F0F0F0F becomes 0x8F0F0F0F; outputs 1 stays 0.
        combo("VirtualIO_outputs_addr_CmbBx")->setCurrentIndex(31);
        combo("VirtualIO_outputs_Inv_CmbBx")->setCurrentIndex(1);
        QCOMPARE(w->output_invert_masks[1], 0x8F0F0F0Fu);
        QCOMPARE(w->output_invert_masks[0], 0u);
    }

    void page_ring_and_titles() {
        QVERIFY(start(device_profile::demo()));
        auto* pages = get<QStackedWidget>("VirtualIO_GroupField_StcWdg");
        auto* title = get<QGroupBox>("VirtualIO_GroupFieldName_GpBx");
        // The tab opens on page 2, the status page.
        QCOMPARE(pages->currentIndex(), 2);
        f->tick();
        QCOMPARE(title->title(), QStringLiteral("Состояние"));
        const QStringList titles{QStringLiteral("Входы"), QStringLiteral("Выходы"),
                                 QStringLiteral("Состояние")};
        for (int page : {0, 1, 2}) {
            get<QPushButton>("VirtualIO_GroupField_Switch_Btn")->click();
            QCOMPARE(pages->currentIndex(), page);
            f->tick();
            QCOMPARE(title->title(), titles.at(page));
        }
    }

    void status_words_as_32_binary_digits() {
        QVERIFY(start(device_profile::demo()));
        auto states = std::make_shared<fixed_states>();
        // Four input words and three output words, little-endian: 01 00 00 80 is 0x80000001, shown
        // as 1, thirty zeros, 1. The fourth input word, all ones, appears in none of the six
        // labels.
        states->inputs = QByteArray::fromHex("01000080"
                                             "00000000"
                                             "00000000"
                                             "ffffffff");
        states->outputs = QByteArray::fromHex("00000000"
                                              "01000080"
                                              "00000000");
        // Registered after loading, so only the state answers come from it.
        f->device().set_behaviour(4, states);
        // Three ticks so that, with the alternation, both 21 and 22 have been answered.
        f->tick(3);
        const QString high_low = QStringLiteral("1") + QString(30, QLatin1Char('0')) + QStringLiteral("1");
        const QString zeros(32, QLatin1Char('0'));
        const QVector<QPair<const char*, QString>> expected{
            {"VirtualIO_Status_SelfInputs_Txt", QStringLiteral("Входы1: \t\t\t") + high_low},
            {"VirtualIO_Status_ExtInputs_Txt", QStringLiteral("Входы2: \t\t\t") + zeros},
            {"VirtualIO_Status_LogInputs_Txt", QStringLiteral("Логические входы: \t") + zeros},
            {"VirtualIO_Status_SelfOutputs_Txt", QStringLiteral("Выходы1: \t\t") + zeros},
            {"VirtualIO_Status_ExtOutputs_Txt", QStringLiteral("Выходы2: \t\t") + high_low},
            {"VirtualIO_Status_LogOutputs_Txt", QStringLiteral("Логические выходы: \t") + zeros},
        };
        for (const auto& e : expected)
            QCOMPARE(get<QLabel>(e.first)->text(), e.second);
    }

    // The states change on every answer: the labels keep their size (no layout pass of the tab)
    // and show every state whole.
    void status_changes_lay_out_nothing() {
        QVERIFY(start(device_profile::demo()));
        auto states = std::make_shared<fixed_states>();
        states->inputs = QByteArray(16, '\0');
        states->outputs = QByteArray(12, '\0');
        f->device().set_behaviour(4, states);
        // The main window is shown so that layout requests really happen.
        f->main_window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->main_window()));
        f->tick(3);
        QTest::qWait(100);
        // Counts LayoutRequest events on the tab and on each of its ancestors.
        zrb_test::event_count passes(QEvent::LayoutRequest);
        for (QWidget* p = w; p; p = p->parentWidget())
            passes.watch(p);
        // Four fills change every label's bits. Each round ticks three times and lets the event
        // loop run.
        for (const char fill : {'\xff', '\x01', '\x80', '\0'}) {
            states->inputs.fill(fill);
            states->outputs.fill(fill);
            f->tick(3);
            QTest::qWait(50);
        }
        // None of the state changes may cause a layout pass.
        QCOMPARE(passes.count, 0);
        states->inputs.fill('\xff');
        states->outputs.fill('\xff');
        f->tick(3);
        // The all-ones text must fit: each status label must be at least as wide as its size hint.
        for (QLabel* label :
             w->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^VirtualIO_Status_")))) {
            QVERIFY(label->text().endsWith(QString(32, QLatin1Char('1'))));
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        }
    }

    void codes_without_an_item_go_back_unchanged_and_the_divider_is_limited() {
        QByteArray block = default_block(2, 1, 3);
        // Codes with no item in their combos: operation 7, source type 9, destination 5.
        block[32 + 4] = 7;          // operation of logical input 1
        block[32 + 1] = 9;          // its source 1 type
        put_word(block, 48, 20000); // the timer's divider
        block[68 + 2] = 5;          // destination of logical output 1
        QVERIFY(start(profile_with(2, 1, 3, block)));
        go_to_page(0);
        f->tick(2);
        QCOMPARE(combo("VirtualIO_log_inputs_operation_CmbBx")->currentIndex(), -1);
        QCOMPARE(combo("VirtualIO_log_inputs_src_type_CmbBx")->currentIndex(), -1);
        // The divider limit of 10000 applies to the held record too, not only to the spin box.
        QCOMPARE(get<QSpinBox>("VirtualIO_timers_time_SpnBx")->value(), 10000);
        QCOMPARE(w->timers[0].divider, 10000);
        go_to_page(1);
        f->tick();
        QCOMPARE(combo("VirtualIO_log_outputs_dst_CmbBx")->currentIndex(), -1);
        // Sent back with the unknown codes unchanged and the divider at 10000, bytes 10 27 00 00
        // at 48.
        press_set_and_wait();
        QByteArray expected = block;
        put_word(expected, 48, 10000);
        QCOMPARE(f->requests(n, 8).first().payload, expected);
    }

    void switched_off_disables_pages_and_buttons() {
        QVERIFY(start(device_profile::demo()));
        f->tick();
        QVERIFY(get<QGroupBox>("VirtualIO_GroupFieldName_GpBx")->isEnabled());
        QCOMPARE(get<QLabel>("VirtualIO_State_Txt")->text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(get<QPushButton>("VirtualIO_StateChange_Btn")->text(), QStringLiteral("Выключить"));
        get<QPushButton>("VirtualIO_StateChange_Btn")->click();
        QVERIFY(f->run_until([&] { return w->get_state() != 0; }, 10) >= 0);
        f->tick();
        // Switching off sends command 4 with payload 1.
        QCOMPARE(f->requests(n, 4).last().payload, QByteArray(1, '\x01'));
        QCOMPARE(get<QLabel>("VirtualIO_State_Txt")->text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(get<QPushButton>("VirtualIO_StateChange_Btn")->text(), QStringLiteral("Включить"));
        QVERIFY(!get<QGroupBox>("VirtualIO_GroupFieldName_GpBx")->isEnabled());
        QVERIFY(!get<QPushButton>("VirtualIO_SettingsSet_Btn")->isEnabled());
        QVERIFY(!get<QPushButton>("VirtualIO_SettingsUpd_Btn")->isEnabled());
        // On again: the settings are asked anew, the parameters are not.
        f->clear_requests();
        // Requests are cleared so the counts check sees only what switching on asks for.
        get<QPushButton>("VirtualIO_StateChange_Btn")->click();
        // State 0 is on; the wait holds until the module is on and loaded.
        QVERIFY(f->run_until([&] { return w->get_state() == 0 && !w->settings_pending(); }, 20) >= 0);
        QCOMPARE(f->requests(n, 20).size(), 0);
        QVERIFY(f->requests(n, 7).size() >= 1);
    }

    void screenshots_of_the_demo_pages() {
        QVERIFY(start(device_profile::demo()));
        // Thirty ticks so the status page shows current states before the first screenshot.
        f->tick(30);
        f->screenshot(QStringLiteral("virtual_io_status"));
        go_to_page(0);
        combo("VirtualIO_log_inputs_addr_CmbBx")->setCurrentIndex(1);
        f->tick();
        f->screenshot(QStringLiteral("virtual_io_inputs"));
        go_to_page(1);
        f->screenshot(QStringLiteral("virtual_io_outputs"));
    }
};

QTEST_MAIN(test_virtual_io_window)
#include "test_virtual_io_window.moc"
