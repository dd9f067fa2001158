// The inputs/outputs model against fed answers: bit array lengths by version and count, the
// count query's pacing and logging, and what it refuses to take.
#include "core/tick_counter.h"
#include "modules/io/module_io.h"
#include "tests/harness/harness.h"

#include <QtTest>

using namespace zrb_test;
using count_ticks = class_tick_counter<__zrb_m_io::CZRB_io>;

namespace {
// The model without its window.
class CZRB_io : public __zrb_m_io::CZRB_io {
public:
    using __zrb_m_io::CZRB_io::CZRB_io;
    void gui_update() override {}
};

const QString count_query = QStringLiteral("Входы/Выходы:  запрос количества входов/выходов устройства");

// A module that is on and has its counts.
CZRB_io* ready_module(harness& h, quint8 version, quint8 inputs, quint8 outputs) {
    auto* m = h.add(new CZRB_io(quint16(version << 8 | 3), h.ctx(), 0, nullptr));
    h.answer(0, 3, {0});
    h.answer(0, 24, {inputs, outputs});
    h.log();
    return m;
}
} // namespace

class test_io_model : public QObject {
    Q_OBJECT
private slots:
    void init() { event_log::instance().reset(); }

    // Which lengths of a bit answer are taken, by version and count.
    void bit_answer_lengths_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        for (int count : {0, 8, 9, 10, 20})
            QTest::addRow("v11, %d", count) << 11 << count << 2;
        QTest::addRow("v12, 0") << 12 << 0 << 0;
        QTest::addRow("v12, 8") << 12 << 8 << 1;
        QTest::addRow("v12, 9") << 12 << 9 << 2;
        QTest::addRow("v12, 10") << 12 << 10 << 2;
        QTest::addRow("v12, 20") << 12 << 20 << 3;
    }
    void bit_answer_lengths() {
        QFETCH(int, version);
        QFETCH(int, count);
        QFETCH(int, length);
        QCOMPARE(CZRB_io::bits_length(quint8(version), count), length);

        harness h;
        CZRB_io* m = ready_module(h, quint8(version), quint8(count), quint8(count));
        for (int tried : {length - 1, length + 1, length}) {
            if (tried < 0)
                continue;
            const QByteArray ones(tried, char(0xFF));
            h.answer(0, 22, ones);
            h.answer(0, 21, ones);
            const bool taken = tried == length && length > 0;
            QCOMPARE(m->input_bit(0), taken);
            QCOMPARE(m->output_bit(0), taken);
        }
        // Below version 12 the two bytes hold bits 0 to 15 only; nothing past the array is read.
        QCOMPARE(m->input_bit(length * 8 - 1), length > 0);
        QCOMPARE(m->input_bit(length * 8), false);
    }

    void input_bits_least_significant_first() {
        harness h;
        CZRB_io* m = ready_module(h, 12, 10, 2);
        h.answer(0, 22, {0x05, 0x02});
        QVector<bool> bits;
        for (int i = 0; i < 10; ++i)
            bits << m->input_bit(i);
        QCOMPARE(bits, (QVector<bool>{true, false, true, false, false, false, false, false, false, true}));
    }

    // Bit answers before the counts, and answers the module does not take.
    void ignored_answers() {
        harness h;
        auto* m = h.add(new CZRB_io(0x0C03, h.ctx(), 0, nullptr));
        h.log(); // newer than supported: warned
        h.answer(0, 22, {0xFF, 0xFF});
        h.answer(0, 21, QByteArray()); // L(0) would be 0 bytes, but no count has come
        QVERIFY(!m->counts_known());
        QVERIFY(!m->input_bit(0));

        h.answer(0, 3, QByteArray());
        QCOMPARE(m->get_state(), quint8(1));
        h.answer(0, 3, {0, 7}); // a longer state answer is taken
        QCOMPARE(m->get_state(), quint8(0));
        for (quint8 c : {5, 6, 7, 8})
            h.answer(0, c, {0xF0});
        h.answer(0, 24, {3});
        h.answer(0, 24, {3, 2, 1});
        QVERIFY(!m->counts_known());
        QCOMPARE(h.log(), QVector<log_line>{});
    }

    // While the counts are needed: command 24 on odd counter values only, logged; then the
    // bit polls every tick, only while the tab is shown.
    void count_query_pacing() {
        harness h;
        auto* m = h.add(new CZRB_io(0x0B03, h.ctx(), 0, nullptr));
        h.show(1);
        h.tick(); // off: nothing, the counter does not move
        QVERIFY(h.queued().isEmpty());
        count_ticks::set(0);
        h.answer(0, 3, {0});
        h.tick(4);
        QCOMPARE(h.queued(), (QVector<record>{{0, 24}, {0, 24}}));
        QCOMPARE(h.log(), (QVector<log_line>{{count_query, 0}, {count_query, 0}}));
        QCOMPARE(count_ticks::value(), 4);

        h.clear_queue();
        h.answer(0, 24, {3, 2});
        QCOMPARE(h.log(), (QVector<log_line>{{"Входы/Выходы:  число входов/выходов установлено", 2}}));
        QCOMPARE(m->get_input_count(), quint8(3));
        QCOMPARE(m->get_output_count(), quint8(2));
        h.tick();
        QVERIFY(h.queued().isEmpty()); // not shown
        h.show(0);
        h.tick(2);
        QCOMPARE(h.queued(), (QVector<record>{{0, 22}, {0, 21}, {0, 22}, {0, 21}}));
        QCOMPARE(count_ticks::value(), 4);

        // Off and on again: the counts are asked again.
        h.clear_queue();
        h.answer(0, 3, {1});
        h.answer(0, 3, {0});
        count_ticks::set(1);
        h.tick();
        QCOMPARE(h.queued(), (QVector<record>{{0, 24}}));
    }

    void count_query_postponed_when_packet_full() {
        harness h;
        h.add(new CZRB_io(0x0B03, h.ctx(), 0, nullptr));
        h.answer(0, 3, {0});
        count_ticks::set(1);
        h.fill_queue(2);
        h.tick();
        QCOMPARE(h.log(), (QVector<log_line>{{"Входы/Выходы:  запрос количества входов/выходов устройства "
                                              "отложен, т.к. буфер связи переполнен",
                                              3}}));
    }

    void output_answers_reported() {
        harness h;
        ready_module(h, 11, 2, 2);
        h.answer(0, 23, {0xF0});
        h.answer(0, 23, {0x01});
        h.answer(0, 23, {0xF0, 0});
        QCOMPARE(h.log(), (QVector<log_line>{{"Входы/Выходы:  выходной сигнал установлен", 2},
                                             {"Входы/Выходы:  в установке выходного сигнала отказано", 3}}));
    }
};

QTEST_MAIN(test_io_model)
#include "test_io_model.moc"
