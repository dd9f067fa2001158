// The record ceiling against the simulated device over each link: a settings block of exactly the
// ceiling comes back in the same answer packet as the poll loop's state and mode answers; one byte
// more does not fit beside them, so the program asks for it in a packet that leaves it room and the
// device never has to leave it out.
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
        QTest::newRow("tcp, protocol 0") << int(sim_session::tcp_serial_frame) << 238;
        QTest::newRow("tcp, protocol 1") << int(sim_session::tcp_header_frame) << 234;
        QTest::newRow("serial line") << int(sim_session::serial_line) << 238;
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
            s.tick(); // from here on every packet asks 3, 5 and 7
            probe->lengths.clear();
            s.tick(3);
            if (extra == 0) {
                QCOMPARE(probe->lengths, (QVector<int>{ceiling, ceiling, ceiling}));
            } else {
                // It goes out in every other packet, where the mode query waits for the next one.
                s.tick(3);
                QVERIFY(probe->lengths.size() >= 2);
                for (int length : probe->lengths)
                    QCOMPARE(length, ceiling + 1);
            }
            QCOMPARE(s.device.left_out(), 0);
            QVERIFY(!s.device.received().isEmpty());
        }
    }
};

QTEST_MAIN(test_kit_ceiling)
#include "test_kit_ceiling.moc"
