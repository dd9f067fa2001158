// The virtual I/O model without a window: parameter fetch, settings pacing, state queries, the
// settings block and its layout, and what it does with answers of the wrong size.
#include "core/tick_counter.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "modules/virtual_io/virtual_io.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <memory>

using namespace zrb_test;
using __zrb_m_virtual_io::CZRB_virtual_io;

namespace {

// A subclass with an empty gui_update, so the model runs with no window. Each instance is passed
// to the harness through add as a raw pointer.
class model : public CZRB_virtual_io {
public:
    model(link_context* c, quint8 number) : CZRB_virtual_io(0x0B04, c, number, nullptr) {}
    void gui_update() override {}
};

using settings_counter = class_tick_counter<CZRB_virtual_io, 0>;
using state_counter = class_tick_counter<CZRB_virtual_io, 1>;

// Log prefix: the module name, a colon and two spaces. line() appends a text and pairs it with a
// level.
const QString name = QStringLiteral("Виртуальные входы/выходы:  ");

log_line line(const char* text, int level) {
    return log_line{name + QString::fromUtf8(text), level};
}

// The worked example, L = 2, T = 1, O = 3: 80 bytes with every field telling its offset.
QByteArray example_block() {
    QByteArray b(80, '\0');
    for (int i = 0; i < 80; ++i)
        b[i] = char(i + 1);
    return b;
}

} // namespace

class test_virtual_io_model : public QObject {
    Q_OBJECT

    std::unique_ptr<harness> h;
    model* m = nullptr;

    // Module 0 on and shown, nothing queued, counters at a known phase.
    void start() {
        h = std::make_unique<harness>();
        m = h->add(new model(h->ctx(), 0));
        h->show(0);
        // Both class-wide counters are set to 0 so every test starts at the same tick phase.
        settings_counter::set(0);
        state_counter::set(0);
        // State answer 0 marks the module as on; state 1 keeps it silent, as state_answers shows.
        h->answer(0, 3, {0});
        // Reading the log drains it, so later comparisons see only lines logged after this point.
        h->log();
    }
    // Through the fetch with the given counts, queue emptied.
    void load_counts(quint8 l, quint8 t, quint8 o) {
        start();
        h->tick(2); // arm, query
        // The counts answer to command 20 gives L, T and O in that order; init_state moves to 3 on
        // it.
        h->answer(0, 20, {l, t, o});
        h->clear_queue();
        h->log();
    }
    // Ticks once and returns what that tick queued, emptying the queue so the next call sees only
    // its own tick.
    QVector<record> tick_and_take() {
        h->tick();
        const QVector<record> q = h->queued();
        h->clear_queue();
        return q;
    }

private slots:
    void cleanup() {
        // The harness is dropped after each slot, so the next start() builds a fresh one.
        h.reset();
        take_log();
    }

    void fetch_arms_then_asks_and_alternates_state_queries() {
        start();
        // The first tick only arms the fetch; the shown module starts its alternation with 22.
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 22}}));
        // init_state is 1 while the counts request is armed, 3 after the counts arrive and 4 after
        // a failed fetch. It is 0 before arming, as parameter_answer_after_loading_is_ignored
        // shows.
        QCOMPARE(m->init_state, 1);
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 20}, {0, 21}}));
        // Waiting: nothing at all, not even the state queries.
        QCOMPARE(tick_and_take(), QVector<record>{});
        // L = 2, T = 1, O = 3 makes an 80-byte block. The log line has level 2.
        h->answer(0, 20, {2, 1, 3});
        QCOMPARE(h->log(), (QVector<log_line>{line("параметры модуля получены", 2)}));
        QCOMPARE(m->init_state, 3);
        // Settings on odd ticks of the class counter, state queries every tick.
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 22}}));
        // After the counts, ticks alternate: state query 22 alone, then settings request 7
        // together with state query 21.
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 7}, {0, 21}}));
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 22}}));
        QCOMPARE(tick_and_take(), (QVector<record>{{0, 7}, {0, 21}}));

        // A second model on the same device carries the same alternation on.
        h->add(new model(h->ctx(), 1));
        h->answer(1, 3, {0});
        h->answer(0, 7, example_block()); // module 0 loaded and no longer shown: silent
        h->log();
        // Showing module 1 moves the polls to it. Its fetch is armed on the first tick and asks 20
        // together with 21 on the second, the same pattern as module 0.
        h->show(1);
        QCOMPARE(tick_and_take(), (QVector<record>{{1, 22}}));
        QCOMPARE(tick_and_take(), (QVector<record>{{1, 20}, {1, 21}}));
    }

    void records_start_with_their_defaults() {
        load_counts(2, 1, 3);
        // The record vectors are sized from the counts; block_size is 44 + 16 + 8 + 12 = 80.
        QCOMPARE(m->logical_inputs.size(), 2);
        QCOMPARE(m->timers.size(), 1);
        QCOMPARE(m->logical_outputs.size(), 3);
        QCOMPARE(m->block_size(), 80);
        // Operation "|" in every logical input and output, zeros elsewhere.
        QByteArray expected(80, '\0');
        // The operation is byte 4 of each 8-byte logical input (offsets 36 and 44) and byte 1 of
        // each 4-byte logical output (69, 73, 77); "|" is 1.
        expected[32 + 4] = 1;
        expected[40 + 4] = 1;
        for (int k = 0; k < 3; ++k)
            expected[68 + 4 * k + 1] = 1;
        QCOMPARE(m->settings_block(), expected);
    }

    void no_parameter_answer_asked_twice_then_fails_and_a_late_one_still_counts() {
        start();
        h->tick(2); // arm, query
        h->clear_queue();
        h->log();
        // Ten ticks with no answer queue nothing, not even state polls, while the module waits on
        // the counts.
        h->tick(10);
        QCOMPARE(h->queued(), QVector<record>{});
        h->tick(); // asked once more, silently (the shown tab's state poll beside it)
        QCOMPARE(h->queued().value(0), (record{0, 20}));
        h->clear_queue();
        // Nine more silent ticks follow. The tenth tick after the re-ask logs the failure at level
        // 3 and sets init_state 4.
        for (int i = 1; i < 10; ++i)
            h->tick();
        QCOMPARE(h->log(), QVector<log_line>{});
        h->tick();
        QCOMPARE(h->log(), (QVector<log_line>{line("не удалось получить параметры модуля", 3)}));
        QCOMPARE(m->init_state, 4);
        // After the failure, five ticks queue nothing, and apply_settings refuses with a log line
        // and no record.
        h->tick(5);
        QCOMPARE(h->queued(), QVector<record>{});
        m->apply_settings();
        QCOMPARE(h->log(),
                 (QVector<log_line>{line("необходимо дождаться получения всех параметров модуля", 3)}));
        QCOMPARE(h->queued(), QVector<record>{});

        // A late counts answer is still taken, even with all counts zero, and moves init_state to
        // 3.
        h->answer(0, 20, {0, 0, 0});
        QCOMPARE(m->init_state, 3);
        // Sets the settings counter so the next tick is one that asks for the block (command 7).
        settings_counter::set(1);
        QVERIFY(tick_and_take().contains(record{0, 7}));
    }

    // Two bytes instead of three are ignored without a log line. init_state stays 1 and the next
    // tick asks 20 again.
    void parameter_answer_of_the_wrong_length_asks_again() {
        start();
        h->tick(2);
        h->clear_queue();
        h->answer(0, 20, {2, 1});
        QCOMPARE(m->init_state, 1);
        QVERIFY(tick_and_take().contains(record{0, 20}));
        QCOMPARE(h->log(), QVector<log_line>{});
    }

    void parameter_answer_after_loading_is_ignored() {
        load_counts(2, 1, 3);
        // Once the block is loaded, later counts answers change neither the counts nor the block,
        // even when the counts differ.
        h->answer(0, 7, example_block());
        h->answer(0, 20, {2, 1, 3});
        h->answer(0, 20, {1, 1, 1});
        QCOMPARE(m->settings_block(), example_block());
        // Not asked before the query either.
        start();
        h->answer(0, 20, {2, 1, 3});
        QCOMPARE(m->init_state, 0);
        QCOMPARE(m->logical_inputs.size(), 0);
    }

    void settings_block_in_block_order() {
        load_counts(2, 1, 3);
        const QByteArray block = example_block();
        // 79 bytes is one short, and 81 is the block plus one 0x55. Both leave the settings
        // pending without a log line.
        for (int size : {79, 81}) {
            h->answer(0, 7, block.left(size) + QByteArray(qMax(0, size - 80), '\x55'));
            QVERIFY(m->settings_pending());
        }
        QCOMPARE(h->log(), QVector<log_line>{});
        h->answer(0, 7, block);
        QCOMPARE(h->log(), (QVector<log_line>{line("настройки модуля обновлены", 2)}));
        QVERIFY(!m->settings_pending());
        // Offsets read from the example block: input masks 0–31 (invert then trigger, 8 bytes per
        // group) and logical inputs at 32 and 40. The timer is at 48, with its divider at 48–51,
        // mode at 52 and spare from 53. Output invert masks sit at 56, 60 and 64, and logical
        // outputs at 68, 72 and 76.
        QCOMPARE(m->input_masks[0].invert_mask, 0x04030201u);
        QCOMPARE(m->input_masks[0].trigger_mask, 0x08070605u);
        QCOMPARE(m->input_masks[3].trigger_mask, 0x201F1E1Du);
        QCOMPARE(m->logical_inputs[0].state, quint8(33));
        QCOMPARE(m->logical_inputs[1].source2_address, quint8(48));
        QCOMPARE(m->timers[0].divider, qint32(0x34333231));
        QCOMPARE(m->timers[0].mode, quint8(53));
        QCOMPARE(m->timers[0].spare[2], quint8(56));
        QCOMPARE(m->output_invert_masks[0], 0x3C3B3A39u);
        QCOMPARE(m->output_invert_masks[2], 0x44434241u);
        QCOMPARE(m->logical_outputs[0].state, quint8(69));
        QCOMPARE(m->logical_outputs[2].address, quint8(80));

        // Edited in place, sent whole.
        m->logical_outputs[1].destination = 1;
        m->input_masks[1].invert_mask |= 0x80000000u;
        m->apply_settings();
        QByteArray expected = block;
        expected[68 + 4 + 2] = 1;
        expected[11] = char(quint8(expected[11]) | 0x80);
        QCOMPARE(h->queued(), (QVector<record>{{0, 8, expected}}));
        QCOMPARE(h->log(), (QVector<log_line>{line("изменение настроек модуля...", 0)}));
        // A command 8 answer of 0xF0 logs the change as made; 0x01 logs it as refused.
        h->answer(0, 8, {0xF0});
        h->answer(0, 8, {0x01});
        QCOMPARE(h->log(), (QVector<log_line>{line("настройки изменены", 2),
                                              line("в изменении настроек отказано", 3)}));
    }

    void no_records_gives_the_masks_only() {
        load_counts(0, 0, 0);
        // With no records the block is 32 bytes of input masks plus 12 of output masks;
        // output_invert_masks[2] sits at 40–43 and reads 41..44.
        QCOMPARE(m->block_size(), 44);
        const QByteArray block = example_block().left(44);
        h->answer(0, 7, block);
        QVERIFY(!m->settings_pending());
        QCOMPARE(m->output_invert_masks[2], 0x2C2B2A29u);
        m->apply_settings();
        QCOMPARE(h->queued(), (QVector<record>{{0, 8, block}}));
    }

    // Each row pairs a link and its protocol with a logical-output count, and 44 + 4 × outputs is
    // checked against that link's record size. Ethernet with protocol 1 takes 49 outputs (240
    // bytes) but not 50 (244).
    void counts_past_the_record_ceiling_are_refused_data() {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<bool>("taken");
        // 44 + 4 * 50 = 244 fits a 246- or 245-byte record, not a 242-byte one; 51 makes 248.
        QTest::newRow("serial 50") << int(link_base::serial) << 0 << 50 << true;
        QTest::newRow("serial 51") << int(link_base::serial) << 0 << 51 << false;
        QTest::newRow("ethernet 0, 51") << int(link_base::ethernet) << 0 << 51 << false;
        QTest::newRow("ethernet 1, 49") << int(link_base::ethernet) << 1 << 49 << true;
        QTest::newRow("ethernet 1, 50") << int(link_base::ethernet) << 1 << 50 << false;
        QTest::newRow("usb 50") << int(link_base::usb) << 0 << 50 << true;
        QTest::newRow("usb 51") << int(link_base::usb) << 0 << 51 << false;
        // Counts whose size would wrap to a small length modulo 256.
        QTest::newRow("wrapping 255") << int(link_base::serial) << 0 << 255 << false;
    }
    void counts_past_the_record_ceiling_are_refused() {
        QFETCH(int, link);
        QFETCH(int, protocol);
        QFETCH(int, outputs);
        QFETCH(bool, taken);
        std::unique_ptr<link_base> l;
        if (link == link_base::serial) {
            l = std::make_unique<link_com>();
        } else if (link == link_base::usb) {
            l = std::make_unique<link_usb>();
        } else {
            auto eth = std::make_unique<link_eth>();
            // The ethernet settings are passed to configure by size. In these rows only the
            // protocol field varies.
            eth_settings s{{127, 0, 0, 1}, 9090, protocol, 247};
            eth->configure(&s, sizeof s);
            l = std::move(eth);
        }
        start();
        // The link is set only while the counts answer is handled. It is cleared before `l` is
        // destroyed at the end of the slot.
        h->context.link = l.get();
        h->tick(2);
        h->clear_queue();
        h->answer(0, 20, {0, 0, quint8(outputs)});
        h->context.link = nullptr;
        // 255 outputs give 44 + 1020 = 1064 bytes, which is 40 modulo 256.
        const int size = 44 + 4 * outputs;
        if (taken) {
            QCOMPARE(m->init_state, 3);
            QCOMPARE(m->logical_outputs.size(), outputs);
            QCOMPARE(h->log(), (QVector<log_line>{line("параметры модуля получены", 2)}));
            return;
        }
        QCOMPARE(m->init_state, 4);
        QCOMPARE(m->logical_outputs.size(), 0);
        QCOMPARE(h->log(),
                 (QVector<log_line>{{name + QStringLiteral("размер настроек модуля (%1 байт) превышает "
                                                           "размер пакета управления")
                                                .arg(size),
                                     3}}));
        // After the refusal nothing is queued for three ticks. A settings answer of size % 256
        // bytes (40 for 255 outputs) still leaves the settings pending.
        h->tick(3);
        QCOMPARE(h->queued(), QVector<record>{});
        h->answer(0, 7, QByteArray(size % 256, '\0'));
        QVERIFY(m->settings_pending());
    }

    void state_words_only_at_their_length() {
        load_counts(0, 0, 0);
        // Sixteen bytes 0x10..0x1F make four little-endian words: word 0 is 0x13121110 and word 3
        // is 0x1F1E1D1C.
        QByteArray in;
        for (int i = 0; i < 16; ++i)
            in.append(char(0x10 + i));
        h->answer(0, 21, in);
        QCOMPARE(m->input_states[0], 0x13121110u);
        QCOMPARE(m->input_states[3], 0x1F1E1D1Cu);
        // Command 21 is taken only at exactly 16 bytes, so 15 or 17 leave the words as they were.
        // Command 22 is taken only at exactly 12 bytes (three words), so 11 and 16 are ignored.
        h->answer(0, 21, in.left(15));
        h->answer(0, 21, in + '\0');
        QCOMPARE(m->input_states[3], 0x1F1E1D1Cu);
        h->answer(0, 22, in.left(12));
        QCOMPARE(m->output_states[2], 0x1B1A1918u);
        h->answer(0, 22, in.left(11));
        h->answer(0, 22, in.left(16));
        QCOMPARE(m->output_states[0], 0x13121110u);
        QCOMPARE(m->output_states[2], 0x1B1A1918u);
    }

    void state_answers() {
        start();
        h->answer(0, 3, QByteArray()); // no byte 0: ignored
        QCOMPARE(m->get_state(), quint8(0));
        h->answer(0, 3, {1, 9}); // byte 0 of a longer payload
        QCOMPARE(m->get_state(), quint8(1));
        QVERIFY(!m->settings_pending());
        h->clear_queue();
        h->tick(3); // off: silent
        QCOMPARE(h->queued(), QVector<record>{});
        // A command 4 answer of 0xF0 logs the state change as made; 0x00 logs it as refused.
        h->answer(0, 4, {0xF0});
        h->answer(0, 4, {0x00});
        QCOMPARE(h->log(), (QVector<log_line>{line("состояние изменено", 2),
                                              line("в изменении состояния отказано", 3)}));
        // Other codes are ignored.
        for (quint8 c : {5, 6, 11, 12, 2, 23, 0xFF})
            h->answer(0, c, {0});
        QCOMPARE(h->log(), QVector<log_line>{});
    }
};

QTEST_GUILESS_MAIN(test_virtual_io_model)
#include "test_virtual_io_model.moc"
