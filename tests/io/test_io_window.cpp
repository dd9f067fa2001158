// The inputs/outputs window in the real main window over TCP against the simulated device.
#include "core/checkbox_wrapper.h"
#include "modules/io/module_io_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/io.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using zrb_sim::io_behaviour;
using zrb_test::window_fixture;

namespace {
constexpr quint8 demo_io = 2; // module number of the demo device's inputs/outputs

// A device of a system module and an inputs/outputs module of `version` with the given counts.
zrb_sim::device_profile io_device(quint8 version, int inputs, int outputs) {
    zrb_sim::device_profile p;
    zrb_sim::module_profile system, io;
    system.type_word = 0x0A00;
    io.type_word = quint16(version << 8 | 3);
    io.values = {{"inputs", inputs}, {"outputs", outputs}, {"moving", false}};
    p.modules = {system, io};
    return p;
}

QVector<bool> checked(const QList<QCheckBox*>& boxes) {
    QVector<bool> out;
    for (const QCheckBox* b : boxes)
        out << b->isChecked();
    return out;
}

QVector<bool> bits(int count, quint32 pattern) {
    QVector<bool> out;
    for (int i = 0; i < count; ++i)
        out << (i < 32 && ((pattern >> i) & 1u));
    return out;
}
} // namespace

class test_io_window : public QObject {
    Q_OBJECT

    // Connects, shows the module's tab, switches it on and waits for its rows.
    module_io_wnd* open(window_fixture& f, quint8 number, int inputs, int outputs) {
        if (!f.connect_and_discover())
            return nullptr;
        auto* w = f.show_module_as<module_io_wnd>(number);
        if (!w || !f.switch_on(number))
            return nullptr;
        const int ticks = f.run_until(
            [&] {
                return w->get_input_count() == inputs && w->get_output_count() == outputs &&
                       w->input_boxes().size() == inputs && w->output_boxes().size() == outputs;
            },
            50);
        return ticks >= 0 ? w : nullptr;
    }

private slots:
    // The device's bit answers are as long as the version and count make them, and the model
    // takes exactly those: all inputs on shows every box that has a bit checked.
    void bit_lengths_by_version_and_count_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        for (int version : {11, 12})
            for (int count : {0, 8, 9, 10, 20})
                QTest::addRow("v%d, %d", version, count) << version << count;
    }
    void bit_lengths_by_version_and_count() {
        QFETCH(int, version);
        QFETCH(int, count);
        window_fixture f(io_device(quint8(version), count, count));
        module_io_wnd* w = open(f, 1, count, count);
        QVERIFY(w);
        f.device().behaviour_as<io_behaviour>(1)->hold_inputs(0xFFFFFFFF);
        for (int i = 0; i < count; ++i)
            f.device().behaviour_as<io_behaviour>(1)->output_bits[i / 8] = char(0xFF);
        f.tick(3);
        // Below version 12 only bits 0 to 15 travel.
        const quint32 shown = version < 12 ? 0xFFFF : 0xFFFFFFFF;
        QCOMPARE(checked(w->input_boxes()), bits(count, shown));
        QCOMPARE(checked(w->output_boxes()), bits(count, shown));
        QCOMPARE(f.requests(1, 22).isEmpty(), false);
    }

    // The demo's module: 10 inputs and 6 outputs; inputs 0x05 check boxes 0 and 2; an output
    // click goes out as [n, 1|0] and the device's bit follows; a refused click is logged and the
    // box returns to the device's state.
    void demo_inputs_and_output_clicks() {
        window_fixture f;
        module_io_wnd* w = open(f, demo_io, 10, 6);
        QVERIFY(w);
        QVERIFY(f.widget<QGroupBox>("IO_port_mode_GpBx")->isEnabled());
        QCOMPARE(w->output_boxes().at(3)->text(), QStringLiteral("3"));
        auto* device_io = f.device().behaviour_as<io_behaviour>(demo_io);
        device_io->hold_inputs(0x05);
        f.tick(3);
        QCOMPARE(checked(w->input_boxes()), bits(10, 0x05));

        f.clear_requests();
        w->output_boxes().at(1)->click();
        QVERIFY(w->output_boxes().at(1)->isChecked());
        f.tick(3);
        QVERIFY(device_io->output(1));
        QVERIFY(w->output_boxes().at(1)->isChecked());
        w->output_boxes().at(1)->click();
        f.tick(3);
        QVERIFY(!device_io->output(1));
        QVERIFY(!w->output_boxes().at(1)->isChecked());
        QVector<QByteArray> sent;
        for (const auto& r : f.requests(demo_io, 23))
            sent << r.payload;
        QCOMPARE(sent, (QVector<QByteArray>{QByteArray("\x01\x01", 2), QByteArray("\x01\x00", 2)}));
        QCOMPARE(f.log_lines().count(QStringLiteral("Входы/Выходы:  выходной сигнал установлен")), 2);
        f.screenshot(QStringLiteral("io_tab"));

        f.device().set_fault(zrb_sim::fault::refuse, demo_io, 23, 1);
        w->output_boxes().at(4)->click();
        QVERIFY(w->output_boxes().at(4)->isChecked());
        f.tick(3);
        QVERIFY(!device_io->output(4));
        QVERIFY(!w->output_boxes().at(4)->isChecked());
        QCOMPARE(f.log_lines().last(),
                 QStringLiteral("Входы/Выходы:  в установке выходного сигнала отказано"));
    }

    // Counts that change while the module was off rebuild both rows; the old boxes and wrappers go.
    void rows_rebuilt_after_off_and_on() {
        window_fixture f(io_device(12, 3, 2));
        module_io_wnd* w = open(f, 1, 3, 2);
        QVERIFY(w);
        const QPointer<QCheckBox> old_box = w->output_boxes().at(0);
        const QPointer<checkbox_wrapper> old_wrapper = w->output_wrappers().at(0);
        auto* device_io = f.device().behaviour_as<io_behaviour>(1);
        device_io->inputs = 5;
        device_io->outputs = 0;

        auto* button = f.widget<QPushButton>("IO_port_StateChange_Btn");
        QCOMPARE(button->text(), QStringLiteral("Выключить"));
        button->click();
        QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 20) >= 0);
        f.tick();
        QCOMPARE(button->text(), QStringLiteral("Включить"));
        QVERIFY(!f.widget<QGroupBox>("IO_port_mode_GpBx")->isEnabled());
        button->click();
        QVERIFY(f.run_until([&] { return w->input_boxes().size() == 5; }, 30) >= 0);
        QVERIFY(w->output_boxes().isEmpty());
        QVERIFY(w->output_wrappers().isEmpty());
        QVERIFY(old_box.isNull());
        QVERIFY(old_wrapper.isNull());
        QCOMPARE(f.widget<QGroupBox>("IO_port_mode_GpBx")->findChildren<QCheckBox*>().size(), 5);
        QCOMPARE(f.requests(1, 24).size(), 2);
    }
};

QTEST_MAIN(test_io_window)
#include "test_io_window.moc"
