// The answers asked for in one packet fit the link's answer packet: with the sensor polling on every
// tick, every other tab of the demo device still loads within a few ticks, over each link, and the
// device never has to leave an answer out (the fixtures fail a test on any such answer).
#include "tests/harness/sim_session.h"
#include "tests/harness/window_fixture.h"

#include <QHash>
#include <QTabWidget>
#include <QtTest>

using zrb_sim::device_profile;

namespace {

constexpr int ticks_per_tab = 60;

// What a tab's period in the log must not show: a line repeated past what pacing makes of it (a
// request asked for again and again because its answer never comes), a settings request that is
// never answered, or a failed fetch.
QString fault_in(const QStringList& period) {
    QHash<QString, int> seen;
    for (const QString& line : period)
        if (++seen[line] > 3)
            return QStringLiteral("repeated: ") + line;
    const QString asked = QStringLiteral(":  обновление настроек модуля...");
    for (int i = 0; i < period.size(); ++i) {
        if (!period.at(i).endsWith(asked))
            continue;
        const QString name = period.at(i).left(period.at(i).size() - asked.size());
        if (!period.mid(i).contains(name + QStringLiteral(":  настройки модуля обновлены")))
            return QStringLiteral("never answered: ") + period.at(i);
    }
    for (const QString& line : period)
        if (line.contains(QStringLiteral("не удалось")) || line.contains(QStringLiteral("не помещается")))
            return QStringLiteral("failed: ") + line;
    return {};
}

} // namespace

class test_answer_room : public QObject {
    Q_OBJECT

private slots:
    void every_tab_loads_beside_the_sensor_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("lost_every"); // every N-th answer lost, 0: none
        QTest::newRow("tcp, serial frame") << 0 << 0;
        QTest::newRow("tcp, header frame") << 1 << 0;
        // One answer in fifty lost, as on a busy PC: each fetch asks once more and still loads.
        QTest::newRow("tcp, one answer in 50 lost") << 0 << 50;
    }
    void every_tab_loads_beside_the_sensor() {
        QFETCH(int, protocol);
        QFETCH(int, lost_every);
        const device_profile demo = device_profile::demo();
        zrb_test::window_fixture f(demo, protocol);
        if (lost_every > 0)
            f.device().set_frame_schedule([lost_every](quint64 frame) -> std::optional<zrb_sim::fault> {
                if (frame % quint64(lost_every) == quint64(lost_every - 1))
                    return zrb_sim::fault::no_answer;
                return std::nullopt;
            });
        QVERIFY(f.connect_and_discover());
        const int sensor = demo.module_of_type(1);
        QVERIFY(sensor >= 0);
        QVERIFY(f.show_module(quint8(sensor)));
        QVERIFY(f.switch_on(quint8(sensor)));
        f.tick(20);
        QVERIFY(!f.requests(sensor, 21).isEmpty()); // the sensor's reading goes out on every tick

        auto* tabs = f.widget<QTabWidget>("CtrlSwitch_TabBx");
        QVERIFY(tabs);
        int alone = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            const int before = f.log_lines().size();
            tabs->setCurrentIndex(i);
            // The shown module's state query in every packet, but one that carries a block too large
            // to travel beside it.
            const quint8 shown = f.context().device->current_module;
            for (int t = 0; t < ticks_per_tab; ++t) {
                const int sent = f.requests().size();
                f.tick();
                const auto packet = f.requests().mid(sent);
                const bool state = packet.contains(zrb_sim::request_record{shown, 3, {}});
                QVERIFY2(state != f.context().sent_alone(),
                         qPrintable(QStringLiteral("%1, tick %2").arg(tabs->tabText(i)).arg(t)));
                alone += state ? 0 : 1;
            }
            const QStringList period = f.log_lines().mid(before);
            const QString fault = fault_in(period);
            QVERIFY2(fault.isEmpty(), qPrintable(tabs->tabText(i) + QStringLiteral(": ") + fault));
        }
        QCOMPARE(f.device().left_out(), 0);
        qInfo("%d of %d packets carried a block alone", alone, int(tabs->count()) * ticks_per_tab);
    }

    // The same exchange over the serial line, without the window: every module's turn as the shown one.
    void every_module_loads_over_the_serial_line() {
        const device_profile demo = device_profile::demo();
        zrb_test::sim_session s(demo, zrb_test::sim_session::serial_line);
        QVERIFY(s.open());
        s.discover();
        QVERIFY(s.run_until([&] { return s.discovery->state() == 0; }, 600) >= 0);
        const int sensor = demo.module_of_type(1);
        QVERIFY(sensor >= 0);
        s.device.module(sensor).state = 0;
        s.structure.current_module = quint8(sensor);
        s.tick(20);
        for (int m = 0; m < s.structure.modules.size() - 1; ++m) {
            s.structure.current_module = quint8(m);
            s.tick(ticks_per_tab);
        }
        QCOMPARE(s.device.left_out(), 0);
        QCOMPARE(s.context.answers_over_declared, 0);
    }
};

QTEST_MAIN(test_answer_room)
#include "test_answer_room.moc"
