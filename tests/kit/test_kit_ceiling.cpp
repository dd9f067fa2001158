// The record ceiling against the simulated device over each link: a settings block of exactly the
// ceiling, what one record of an empty answer packet carries, travels in packets of its own between
// packets with the poll loop's state queries; one byte more is never asked for, so the device never
// has to leave it out.
#include "core/event_log.h"
#include "core/module_base.h"
#include "core/record_ceiling.h"
#include "core/wire.h"
#include "tests/harness/sim_session.h"

#include <QtTest>

using zrb_test::sim_session;

namespace {

// Asks for its settings block of `size` bytes on every tick and notes the length of every block answer.
class block_probe : public __zrb_module::CZRB_module_base {
public:
    block_probe(link_context* c, int size)
        : CZRB_module_base(QStringLiteral("Проба"), 0x0A03, 10, c, 0, nullptr), size(size) {}
    void process_answer(const command_data& a) override {
        if (a.command == 7)
            lengths.append(a.length);
        else
            standard_answer(a);
    }
    void periodic_request() override { queue(7, nullptr, 0, size); }
    void gui_update() override {}
    QVector<int> lengths;
    int size;
};

} // namespace

class test_kit_ceiling : public QObject {
    Q_OBJECT

private slots:
    void a_block_of_the_ceiling_travels_and_one_more_does_not_data() {
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("ceiling");
        QTest::newRow("tcp, protocol 0") << int(sim_session::tcp_serial_frame) << 246;
        QTest::newRow("tcp, protocol 1") << int(sim_session::tcp_header_frame) << 242;
        QTest::newRow("serial line") << int(sim_session::serial_line) << 246;
    }
    void a_block_of_the_ceiling_travels_and_one_more_does_not() {
        QFETCH(int, transport);
        QFETCH(int, ceiling);
        for (int extra = 0; extra <= 1; ++extra) {
            zrb_sim::device_profile p;
            zrb_sim::module_profile m;
            m.type_word = 0x0A03;
            m.settings = QByteArray(ceiling + extra, '\x5A');
            p.modules = {m};
            sim_session s(p, sim_session::transport(transport));
            QVERIFY(s.open());
            QCOMPARE(record_ceiling::of(&s.context), ceiling);
            auto* probe = new block_probe(&s.context, ceiling + extra);
            s.structure.modules.append(probe);
            QVERIFY(s.run_until([&] { return probe->get_state() == 0; }, 10) >= 0);
            s.tick(2);
            probe->lengths.clear();
            s.device.clear_received();
            event_log::instance().reset();
            const int ticks = 10;
            s.tick(ticks);
            int states = 0, reads = 0;
            for (const auto& r : s.device.received()) {
                states += r.command == 3 ? 1 : 0;
                reads += r.command == 7 ? 1 : 0;
            }
            if (extra == 0) {
                // Asked on every tick, it goes in every other packet, which carries it alone.
                QVERIFY2(reads >= ticks / 2 - 1, qPrintable(QString::number(reads)));
                QVERIFY2(states >= ticks / 2 - 1, qPrintable(QString::number(states)));
                QVERIFY(states + reads <= ticks);
                QVERIFY(!probe->lengths.isEmpty());
                for (int length : probe->lengths)
                    QCOMPARE(length, ceiling);
            } else {
                // Never asked for: its answer cannot come on this link. The line was logged when it
                // was first asked for, before this stretch.
                QCOMPARE(reads, 0);
                QCOMPARE(states, ticks);
                event_log_entry e;
                QVERIFY(!event_log::instance().take(e));
            }
            QCOMPARE(s.device.left_out(), 0);
        }
    }

    // The line for a block that can never travel, once.
    void the_block_one_byte_over_is_refused_once() {
        zrb_sim::device_profile p;
        zrb_sim::module_profile m;
        m.type_word = 0x0A03;
        m.settings = QByteArray(247, '\x5A');
        p.modules = {m};
        sim_session s(p, sim_session::tcp_serial_frame);
        QVERIFY(s.open());
        event_log::instance().reset();
        auto* probe = new block_probe(&s.context, 247);
        s.structure.modules.append(probe);
        s.tick(20);
        QStringList lines;
        event_log_entry e;
        while (event_log::instance().take(e))
            lines << e.text;
        QCOMPARE(
            lines.count(QStringLiteral("Проба:  запрос (команда 7) не отправлен: его ответ (247 байт) не "
                                       "помещается в пакет связи")),
            1);
    }
};

QTEST_MAIN(test_kit_ceiling)
#include "test_kit_ceiling.moc"
