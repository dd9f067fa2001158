// The function remapping model on a real link_context: the fetch, the block whole or signal by
// signal by the link's record ceiling, the per-signal transfers and the answers it must not take.
#include "core/tick_counter.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "modules/func_remap/func_remap.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <memory>

using namespace zrb_test;
using __zrb_m_func_remap::CZRB_func_remap;

namespace {

// Prefixes every line the module logs with its fixed heading, so the tests can compare whole log
// lines; the window test uses the same prefix to pick the module's own lines out of a shared log.
QString text(const char* t) {
    return QStringLiteral("Функциональные сигналы:  ") + QString::fromUtf8(t);
}
// Level-1 notice expected when the block is too big for one record and the read switches to one
// request per signal; several tests look for it with log_texts().contains.
const QString read_per_signal =
    text("размер настроек модуля превышает размер пакета управления. Настройки будут считаны посигнально");
// Level-3 line the tests expect when a fetch gives up, either because a list cannot travel or
// because a wait runs out twice.
const QString failed_text = text("не удалось получить всех параметров модуля");

// Builds a function list of count two-byte entries: first byte i % 7, second byte i. So refs(3) is
// 00 00 01 01 02 02, and refs(10) gives entry 3 module 3 and entry 9 module 2, code 9.
QByteArray refs(int count) {
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char(i % 7)).append(char(i));
    return b;
}

// One module under test on a harness whose context points at a link the fixture owns; the kind of
// link sets the record ceiling that decides between a whole and a per-signal transfer.
struct fixture {
    harness h;
    std::unique_ptr<link_base> link;
    CZRB_func_remap* remap;

    // The link is set first, so the context already holds it when the module is constructed on
    // that context; the trailing h.log() drains the lines logged so far, leaving each test an
    // empty log.
    explicit fixture(int link_kind = 0) {
        set_link(link_kind);
        remap = h.add(new CZRB_func_remap(0x0C05, h.ctx(), 0, nullptr));
        h.log();
    }
    // Members are destroyed after this body, link before h; clearing the context's pointer here
    // keeps h from holding a pointer to the link once it is gone.
    ~fixture() { h.context.link = nullptr; }

    // 0 serial, 1 ethernet protocol 0, 2 ethernet protocol 1, 3 usb.
    void set_link(int kind) {
        // Kinds 1 and 2 share the Ethernet path; kind - 1 gives the protocol number 0 or 1 passed
        // in the settings.
        if (kind == 1 || kind == 2) {
            auto eth = std::make_unique<link_eth>();
            eth_settings s{{127, 0, 0, 1}, 9090, kind - 1, 247};
            eth->configure(&s, sizeof s);
            link = std::move(eth);
        } else if (kind == 3) {
            link = std::make_unique<link_usb>();
        } else {
            link = std::make_unique<link_com>();
        }
        // Pointed again after each replacement, because assigning link destroys the previous link
        // that the context still named.
        h.context.link = link.get();
    }

    // One tick; the records it queued (the packet emptied afterwards).
    QVector<record> step() {
        // Clearing the queue makes each call return only the records of its own tick; without it a
        // later step would also compare records already seen.
        h.tick();
        const QVector<record> q = h.queued();
        h.clear_queue();
        return q;
    }

    // Switched on, the counts and lists answered as the device would.
    void fetch(quint8 in, quint8 out, quint8 by) {
        // Answering command 3 with 0 is the switch-on; the first tick after it is thrown away, and
        // then the counts and lists are asked in the fixed order 20, 23, 21, 24, 22.
        h.answer(0, 3, {0});
        step();
        QCOMPARE(step(), (QVector<record>{{0, 20}}));
        h.answer(0, 20, {in});
        // With no inputs the list request 23 is never sent and the next tick asks straight for the
        // output count; the same holds for 24 when out is 0.
        if (in) {
            QCOMPARE(step(), (QVector<record>{{0, 23}}));
            h.answer(0, 23, refs(in));
        }
        QCOMPARE(step(), (QVector<record>{{0, 21}}));
        h.answer(0, 21, {out});
        if (out) {
            QCOMPARE(step(), (QVector<record>{{0, 24}}));
            h.answer(0, 24, refs(out));
        }
        QCOMPARE(step(), (QVector<record>{{0, 22}}));
        // The bypass count is answered without a further tick; the block size 4 x in + 3 x out + 6
        // x by (10, 10, 10 gives 130) then decides what the caller's next step sees.
        h.answer(0, 22, {by});
    }

    // Answers every per-signal read until the load ends; the records asked for. The log is taken
    // on the way (the event log keeps 50 lines) into `logged`.
    QVector<log_line> logged;
    // The limit bounds the loop in case the load never ends; each tick's requests are answered at
    // once, so the next tick can move on.
    QVector<record> serve_reads(int limit = 400) {
        QVector<record> asked;
        logged.clear();
        for (int i = 0; i < limit && remap->needs_settings(); ++i) {
            // Drained every tick, because the event log keeps 50 lines and a 270-byte read logs
            // 71.
            logged += h.log();
            for (const record& r : step()) {
                asked << r;
                // Commands 25, 26 and 27 read one input, output or bypass signal; kind 0, 1 or 2
                // picks the record size of 4, 3 or 6 bytes.
                const int kind = r.command - 25;
                const int size = kind == 0 ? 4 : kind == 1 ? 3 : 6;
                // The answer is the request's index byte followed by a record filled with that
                // same byte, so every field can be checked: output 79 is answered 79 79 79 79, and
                // outputs.at(79).address reads 79.
                QByteArray a = r.payload + QByteArray(size, char(r.payload.at(0)));
                h.answer(0, r.command, a);
            }
        }
        logged += h.log();
        return asked;
    }
};

} // namespace

class test_func_remap_model : public QObject {
    Q_OBJECT
private slots:
    // Ten of each make 40 + 30 + 60 = 130 bytes, below every link's ceiling, so after the five
    // count and list steps the block is read whole with command 7.
    void fetch_order_then_the_block_whole() {
        fixture f;
        f.fetch(10, 10, 10); // 130 bytes
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("получено количество входных функций"), 2},
                                               {text("получен список входных функций"), 2},
                                               {text("получено количество выходных функций"), 2},
                                               {text("получен список выходных функций"), 2},
                                               {text("получено количество функций байпаса"), 2}}));
        // From refs: entry 3 has module 3 % 7 = 3, and output entry 9 has code 9.
        QCOMPARE(f.remap->input_functions.at(3).module, quint8(3));
        QCOMPARE(f.remap->output_functions.at(9).code, quint8(9));
        // 23 is the state after a fetch whose block will be read whole; the ceiling test expects
        // 11 when the block goes signal by signal.
        QCOMPARE(f.remap->get_init_state(), 23);
        // Setting the class's tick counter to 0 fixes the phase, so the empty tick and the tick
        // that carries command 7 come in a known order.
        class_tick_counter<CZRB_func_remap>::set(0);
        QVERIFY(f.step().isEmpty());
        QCOMPARE(f.step(), (QVector<record>{{0, 7}})); // every second tick, not logged
        QVERIFY(f.h.log().isEmpty());
        QByteArray block;
        for (int i = 0; i < 130; ++i)
            block.append(char(i));
        // 129 bytes is one short of the 130 expected, so the answer is dropped and settings are
        // still needed.
        f.h.answer(0, 7, block.left(129)); // another length: ignored
        QVERIFY(f.remap->needs_settings());
        // Block byte i holds the value i, so input 1's source is byte 4 + 1 = 5, output 0's state
        // is byte 40, and bypass 9's destination address is byte 40 + 30 + 54 + 5 = 129.
        f.h.answer(0, 7, block);
        QVERIFY(!f.remap->needs_settings());
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("настройки модуля обновлены"), 2}}));
        QCOMPARE(f.remap->inputs.at(1).source, quint8(5));
        QCOMPARE(f.remap->outputs.at(0).state, quint8(40));
        QCOMPARE(f.remap->bypasses.at(9).destination_address, quint8(129));
        // apply_settings queues the whole block under command 8 at once, with no tick in between,
        // carrying the same 130 bytes that were read.
        f.remap->apply_settings();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 8, block}}));
    }

    void no_inputs_skips_the_list_and_reads_outputs_first() {
        fixture f;
        // 0 x 4 + 81 x 3 + 1 x 6 = 249 bytes is over the serial ceiling, so the block is read
        // signal by signal, with no input reads at all.
        f.fetch(0, 81, 1); // 249 bytes: per signal
        QVERIFY(f.h.log_texts().contains(read_per_signal));
        const QVector<record> asked = f.serve_reads();
        // 81 output reads with command 26 and one bypass read with 27.
        QCOMPARE(asked.size(), 82);
        QCOMPARE(asked.first(), (record{0, 26, {0}}));
        QCOMPARE(asked.last(), (record{0, 27, {0}}));
        QCOMPARE(f.remap->outputs.at(79).address, quint8(79));
    }

    // The block moves whole when it fits one record of an empty packet, both ways.
    void whole_or_per_signal_at_the_ceiling_data() {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<bool>("whole");
        const char* names[] = {"serial", "ethernet protocol 0", "ethernet protocol 1", "usb"};
        // 4 x inputs + 3 x outputs: the ceiling itself and one more.
        const struct {
            int ceiling, in, out, in_over, out_over;
        } rows[] = {{246, 60, 2, 61, 1}, {246, 60, 2, 61, 1}, {242, 59, 2, 60, 1}, {245, 59, 3, 60, 2}};
        for (int l = 0; l < 4; ++l) {
            const auto& r = rows[l];
            QTest::addRow("%s, %d bytes", names[l], r.ceiling) << l << r.in << r.out << true;
            QTest::addRow("%s, %d bytes", names[l], r.ceiling + 1) << l << r.in_over << r.out_over << false;
        }
        // 60 x 4 + 3 x 3 = 249 bytes on serial, three over the ceiling.
        QTest::addRow("249 bytes cannot travel") << 0 << 60 << 3 << false;
    }
    void whole_or_per_signal_at_the_ceiling() {
        QFETCH(int, link);
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(bool, whole);
        fixture f(link);
        f.fetch(quint8(inputs), quint8(outputs), 0);
        // block_fits, the per-signal notice and the state (23 or 11) must all agree with the row's
        // expectation.
        QCOMPARE(f.remap->block_fits(), whole);
        QCOMPARE(f.h.log_texts().contains(read_per_signal), !whole);
        QCOMPARE(f.remap->get_init_state(), whole ? 23 : 11);
        if (whole)
            return;
        f.serve_reads();
        QVERIFY(!f.remap->needs_settings());
        f.remap->apply_settings();
        // After a per-signal read the write also goes signal by signal; its first record is input
        // 0's index followed by the four bytes serve_reads stored for it, all 0 for index 0.
        QCOMPARE(f.step(), (QVector<record>{{0, 28, {0, 0, 0, 0, 0}}}));
    }

    void per_signal_read_of_270_bytes_one_a_tick() {
        fixture f;
        f.fetch(30, 30, 10);
        f.h.log();
        const QVector<record> asked = f.serve_reads();
        // 30 + 30 + 10 = 70 reads, one per tick: inputs with 25, then outputs with 26, then
        // bypasses with 27, each numbered from 0.
        QCOMPARE(asked.size(), 70);
        QCOMPARE(asked.at(0), (record{0, 25, {0}}));
        QCOMPARE(asked.at(29), (record{0, 25, {29}}));
        QCOMPARE(asked.at(30), (record{0, 26, {0}}));
        QCOMPARE(asked.at(69), (record{0, 27, {9}}));
        const QVector<log_line> log = f.logged;
        // One line per signal plus the closing update line makes 71, more than the 50 the event
        // log keeps, which is why serve_reads drains the log every tick.
        QCOMPARE(log.size(), 71);
        QCOMPARE(log.first(), (log_line{text("получены настройки входного сигнала 0"), 2}));
        QCOMPARE(log.at(30), (log_line{text("получены настройки выходного сигнала 0"), 2}));
        QCOMPARE(log.at(69), (log_line{text("получены настройки сигнала байпаса 9"), 2}));
        QCOMPARE(log.last(), (log_line{text("настройки модуля обновлены"), 2}));
        QCOMPARE(f.remap->bypasses.at(9).state, quint8(9));
    }

    void wrong_read_answers_ask_the_same_signal_again_data() {
        QTest::addColumn<QByteArray>("payload");
        // The first byte is the signal index, so this answer names signal 1 while signal 0 was
        // asked; the short and long rows miss the five-byte length by one byte each way.
        QTest::newRow("other index") << QByteArray::fromHex("0101020304");
        QTest::newRow("short") << QByteArray::fromHex("00010203");
        QTest::newRow("long") << QByteArray::fromHex("000102030405");
        QTest::newRow("refusal") << QByteArray::fromHex("01");
    }
    void wrong_read_answers_ask_the_same_signal_again() {
        QFETCH(QByteArray, payload);
        fixture f;
        f.fetch(30, 30, 10);
        QCOMPARE(f.step(), (QVector<record>{{0, 25, {0}}}));
        f.h.answer(0, 25, payload);
        // Input 0 stays unset, and the next tick asks for the same signal again instead of moving
        // on to input 1.
        QCOMPARE(f.remap->inputs.at(0).state, quint8(0));
        QCOMPARE(f.step(), (QVector<record>{{0, 25, {0}}}));
    }

    void refused_write_is_logged_and_written_again() {
        fixture f;
        f.fetch(30, 30, 10);
        f.serve_reads();
        f.h.log();
        // With input 3 changed, its write carries values different from what was read; the block
        // is 270 bytes, so apply_settings announces a per-signal write at level 1.
        f.remap->inputs[3] = {1, 2, 3, 4};
        f.remap->apply_settings();
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("размер настроек превышает размер пакета управления. "
                                                     "Настройки будут записаны посигнально"),
                                                1}}));
        // Inputs 0 to 2 are written one record per tick and accepted with 0xF0.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.step().size(), 1);
            f.h.answer(0, 28, {0xF0});
        }
        f.h.log();
        QCOMPARE(f.step(), (QVector<record>{{0, 28, {3, 1, 2, 3, 4}}}));
        // 0x01 is refused: the refusal is logged at level 3 and the same record goes out again on
        // the next tick.
        f.h.answer(0, 28, {0x01});
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("ошибка записи настроек входного сигнала 3"), 3}}));
        QCOMPARE(f.step(), (QVector<record>{{0, 28, {3, 1, 2, 3, 4}}}));
        f.h.answer(0, 28, {0xF0});
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("настройки входного сигнала 3 записаны"), 2}}));
        // The rest goes through and the write ends.
        int writes = 0;
        QVector<log_line> log;
        // Accepts every remaining write with 0xF0 until settings are no longer needed; 200 bounds
        // the loop.
        for (int i = 0; i < 200 && f.remap->needs_settings(); ++i) {
            for (const record& r : f.step()) {
                ++writes;
                f.h.answer(0, r.command, {0xF0});
            }
            log += f.h.log();
        }
        // The remaining writes are inputs 4 to 29 (26 of them), all 30 outputs and all 10
        // bypasses; the 26 input lines come first, so log entry 26 is output 0.
        QCOMPARE(writes, 26 + 30 + 10);
        QCOMPARE(log.at(26), (log_line{text("настройки выходного сигнала 0 записаны"), 2}));
        QCOMPARE(log.last(), (log_line{text("настройки модуля изменены"), 2}));
        // The finished per-signal write leaves the module in the same state 23 as a whole-block
        // fetch.
        QCOMPARE(f.remap->get_init_state(), 23);
    }

    void buttons_mid_transfer() {
        fixture f;
        f.fetch(30, 30, 10);
        // This tick sends the read of input 0, so the transfer is under way when the buttons are
        // pressed.
        f.step();
        f.h.log();
        f.remap->update_settings(); // neither button is silent while a transfer runs
        f.remap->apply_settings();
        QCOMPARE(f.h.log(),
                 (QVector<log_line>{{text("необходимо дождаться получения всех параметров модуля"), 3},
                                    {text("необходимо дождаться получения всех параметров модуля"), 3}}));
        // Neither refused button queued a record.
        QVERIFY(f.h.queued().isEmpty());
        // Answers the read still pending, so the load can finish.
        f.h.answer(0, 25, {0, 0, 0, 0, 0});
        f.serve_reads();
        QVERIFY(!f.remap->needs_settings());
        f.h.log();
        f.remap->update_settings(); // loaded: reads again, signal by signal
        // Once loaded, an update logs at level 0, repeats the per-signal notice at level 1, and
        // the next tick asks for input 0 again.
        QCOMPARE(f.h.log(),
                 (QVector<log_line>{{text("обновление настроек модуля..."), 0}, {read_per_signal, 1}}));
        QCOMPARE(f.step(), (QVector<record>{{0, 25, {0}}}));
    }

    void off_and_on_at_270_reads_signal_by_signal() {
        fixture f;
        f.fetch(30, 30, 10);
        f.serve_reads();
        // Answering command 3 with 1 and then 0 switches the signals off and on again.
        f.h.answer(0, 3, {1});
        f.h.answer(0, 3, {0});
        f.h.log();
        QVERIFY(f.step().isEmpty()); // starts the read
        // The 270-byte block makes the restarted read announce itself as per-signal instead of
        // asking for command 7.
        QCOMPARE(f.h.log(), (QVector<log_line>{{read_per_signal, 1}}));
        QCOMPARE(f.serve_reads().size(), 70);
        QVERIFY(!f.remap->needs_settings());
    }

    void answers_out_of_turn_are_ignored() {
        fixture f;
        // Only the switch-on is in turn here; the write answer, the read answer and the unasked
        // count that follow are all dropped without a log line.
        f.h.answer(0, 3, {0});
        f.h.answer(0, 28, {0xF0}); // no inputs: nothing to read past
        f.h.answer(0, 25, {0, 1, 2, 3, 4});
        f.h.answer(0, 20, {5}); // not asked
        QCOMPARE(f.remap->input_count, quint8(0));
        QVERIFY(f.h.log().isEmpty());
        f.fetch(3, 2, 1);
        // 4 x 3 + 3 x 2 + 6 = 24 bytes of 1, taken as the whole block.
        f.h.answer(0, 7, QByteArray(4 * 3 + 3 * 2 + 6, '\x01'));
        f.h.log();
        // After the fetch, a second count and a list whose first module is 6 are out of turn: the
        // count stays 3 and entry 0 keeps module 0.
        f.h.answer(0, 20, {9}); // a repeated count keeps the records
        f.h.answer(0, 23, refs(3).replace(0, 1, "\x06"));
        QCOMPARE(f.remap->input_count, quint8(3));
        QCOMPARE(f.remap->inputs.at(2).state, quint8(1));
        QCOMPARE(f.remap->input_functions.at(0).module, quint8(0));
        QVERIFY(f.h.log().isEmpty());
    }

    void wrong_length_counts_and_lists_are_asked_again() {
        fixture f;
        f.h.answer(0, 3, {0});
        f.step();
        QCOMPARE(f.step(), (QVector<record>{{0, 20}}));
        // Two bytes for a one-byte count are refused, and the count is asked for again.
        f.h.answer(0, 20, {2, 0});
        QCOMPARE(f.step(), (QVector<record>{{0, 20}}));
        f.h.answer(0, 20, {2});
        QCOMPARE(f.step(), (QVector<record>{{0, 23}}));
        // Three entries when two were counted is 6 bytes instead of 4, so the list is asked for
        // again.
        f.h.answer(0, 23, refs(3));
        QCOMPARE(f.step(), (QVector<record>{{0, 23}}));
    }

    // The function lists are only read: the answer side of the link limits them (USB carries
    // 246 answer bytes though only 245 request bytes).
    void list_that_cannot_travel_fails_at_once_data() {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("largest"); // functions in a list that still travels
        // Two bytes per function: 123 x 2 = 246 answer bytes on serial and USB, 121 x 2 = 242 on
        // Ethernet protocol 1.
        QTest::newRow("serial") << 0 << 123;
        QTest::newRow("ethernet protocol 1") << 2 << 121;
        QTest::newRow("usb") << 3 << 123;
    }
    void list_that_cannot_travel_fails_at_once() {
        QFETCH(int, link);
        QFETCH(int, largest);
        fixture f(link);
        f.h.answer(0, 3, {0});
        f.step();
        f.step();
        f.h.answer(0, 20, {quint8(largest)});
        QCOMPARE(f.step(), (QVector<record>{{0, 23}}));
        f.h.answer(0, 23, refs(largest));
        f.step();
        f.h.log();
        // One function more than the largest list that travels fails the fetch as soon as the
        // count arrives: state 24, a level-3 line, no list request, and silence for the next 20
        // ticks.
        f.h.answer(0, 21, {quint8(largest + 1)});
        QCOMPARE(f.remap->get_init_state(), 24);
        QCOMPARE(f.h.log(), (QVector<log_line>{{failed_text, 3}}));
        for (int i = 0; i < 20; ++i)
            QVERIFY(f.step().isEmpty());
    }

    // A read whose answer is lost is asked once more, silently; the second loss fails the fetch, and
    // "Обновить" then starts it again from the counts.
    void wait_runs_out_twice_then_update_starts_over() {
        fixture f;
        f.h.answer(0, 3, {0});
        f.step();
        QCOMPARE(f.step(), (QVector<record>{{0, 20}}));
        // Nine ticks with no answer and no new request.
        for (int i = 0; i < 9; ++i)
            QVERIFY(f.step().isEmpty());
        QVERIFY(f.step().isEmpty()); // the 10th tick: the wait has run out
        // The lost read is sent once more, without a log line.
        QCOMPARE(f.step(), (QVector<record>{{0, 20}}));
        for (int i = 0; i < 9; ++i)
            f.step();
        QVERIFY(f.h.log().isEmpty());
        // The second wait running out fails the fetch with the level-3 line.
        f.step();
        QCOMPARE(f.h.log(), (QVector<log_line>{{failed_text, 3}}));
        QCOMPARE(f.remap->get_init_state(), 24);
        f.h.answer(0, 20, {1}); // too late
        QCOMPARE(f.remap->input_count, quint8(0));
        QVERIFY(f.step().isEmpty());

        // From the failed state, update_settings starts again at the input count and logs at level
        // 0.
        f.remap->update_settings();
        QCOMPARE(f.step(), (QVector<record>{{0, 20}}));
        QCOMPARE(f.h.log(), (QVector<log_line>{{text("обновление настроек модуля..."), 0}}));
        f.h.answer(0, 20, {0});
        // A count of 0 skips the input list and goes straight to the output count.
        QCOMPARE(f.step(), (QVector<record>{{0, 21}}));
    }

    // Signals switched off after 7 of 30 inputs were read: switching off clears settings_needed,
    // yet nothing is written while any series is unread.
    void write_refused_after_a_partial_read() {
        fixture f;
        f.fetch(30, 30, 10);
        // Reads inputs 0 to 6, each answered with its own index followed by four bytes of 1.
        for (int i = 0; i < 7; ++i) {
            const QVector<record> asked = f.step();
            QCOMPARE(asked.size(), 1);
            f.h.answer(0, 25, asked.at(0).payload + QByteArray(4, '\1'));
        }
        f.h.answer(0, 3, {1});
        QVERIFY(!f.remap->needs_settings());
        f.h.log();
        // Drops anything queued earlier, so the following step shows only what apply_settings
        // caused.
        f.h.clear_queue();
        f.remap->apply_settings();
        QCOMPARE(f.h.log(),
                 (QVector<log_line>{{text("необходимо дождаться получения всех параметров модуля"), 3}}));
        QVERIFY(f.step().isEmpty());
    }

    // A write is never repeated by the rule: its lost answer fails at once.
    void lost_write_answer_fails_without_a_second_write() {
        fixture f;
        f.fetch(30, 30, 10);
        f.serve_reads();
        f.h.log();
        f.remap->apply_settings();
        // First per-signal write: input 0's index and the four zero bytes that were read for it.
        QCOMPARE(f.step(), (QVector<record>{{0, 28, QByteArray(1, '\0') + QByteArray(4, '\0')}}));
        // Thirty silent ticks give the wait time to run out; the write is never sent a second
        // time.
        for (int i = 0; i < 30; ++i)
            QVERIFY(f.step().isEmpty());
        QVERIFY(f.h.log().contains(log_line{failed_text, 3}));
    }
};

// Runs the tests without a GUI application, since the model needs no widgets.
QTEST_GUILESS_MAIN(test_func_remap_model)
#include "test_func_remap_model.moc"
