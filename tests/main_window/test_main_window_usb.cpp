// The real main window over its USB link, with the HID library replaced by the stand-in: the
// simulated device (or a scripted one) sits behind it and answers each written report with the
// next input report, as a device does between two ticks. The poll timer is stopped; each test
// ticks by hand.
#include "app/mainwindow.h"
#include "core/event_log.h"
#include "core/module_interface.h"
#include "discovery/device_investigator.h"
#include "link/link_usb.h"
#include "tests/link_usb/fake_hidapi.h"
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int report_size = 250;

// The request packet inside an output report: report id 0, then the packet; its end is where its
// records end (the rest of the report means nothing). Empty when the records do not fit.
QByteArray packet_of(const QByteArray& report) {
    if (report.size() < 2 || report.at(0) != 0)
        return QByteArray();
    const int count = quint8(report.at(1));
    int end = 2;
    for (int i = 0; i < count; ++i) {
        if (end >= report.size())
            return QByteArray();
        const int length = quint8(report.at(end));
        if (length < 3 || end + length > report.size())
            return QByteArray();
        end += length;
    }
    return report.mid(1, end - 1);
}

// An input report: the answer packet, the rest of the 250 bytes filled with noise.
QByteArray input_report(const QByteArray& packet) {
    return packet + QByteArray(report_size - packet.size(), '\xEE');
}

const QString lost_text = QStringLiteral("Соединение потеряно. Попытка восстановления соединения...");
const QString restored_text = QStringLiteral("Соединение восстановлено");
const QString damaged_text = QStringLiteral("Ответ устройства повреждён: остаток пакета пропущен");
const QString retry_prefix = QStringLiteral("Не удалось получить информацию о модуле");

} // namespace

class test_main_window_usb : public QObject {
    Q_OBJECT

    std::unique_ptr<zrb_sim::device> dev;
    std::unique_ptr<MainWindow> window;
    bool answering = true;

    template <class T> T* widget(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    link_context& ctx() { return window->get_context(); }
    fake_hid::device& hid() { return fake_hid::at(0); }

    QStringList log_lines() {
        QStringList lines;
        const QStringList all = widget<QTextEdit>("SystemLog_TxtEdt")->toPlainText().split(QLatin1Char('\n'));
        for (const QString& l : all)
            if (!l.isEmpty())
                lines << l.mid(l.indexOf(QLatin1Char('\t')) + 1);
        return lines;
    }
    int log_count(const QString& prefix) {
        int n = 0;
        for (const QString& l : log_lines())
            n += l.startsWith(prefix);
        return n;
    }

    void tick() {
        window->screen_update();
        window->get_poll_timer()->stop(); // whatever the tick did with it, the test drives
    }

    // One device made by "TELVO", listed and opened by the window.
    void plug_and_connect(const fake_hid::device& device) {
        fake_hid::add(device);
        widget<QPushButton>("Connection_Refresh_Btn")->click();
        QCOMPARE(widget<QComboBox>("Connection_DeviceList_CmbBx")->currentText(),
                 QStringLiteral("Device: ZRB, Serial: 41"));
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QCOMPARE(ctx().link->state, int(link_base::opened));
        QCOMPARE(fake_hid::live_handles(), 1);
    }

    fake_hid::device usb_device() {
        fake_hid::device d;
        d.serial = std::wstring(L"41");
        return d;
    }

    // The simulated device behind the stand-in.
    void connect_to_simulated(const zrb_sim::device_profile& profile) {
        dev = std::make_unique<zrb_sim::device>(profile);
        fake_hid::device d = usb_device();
        d.respond = [this](const QByteArray& report) {
            if (!answering)
                return QByteArray();
            const QByteArray answer = dev->handle_packet(packet_of(report), zrb_sim::usb_ceiling);
            return answer.isEmpty() ? QByteArray() : input_report(answer);
        };
        plug_and_connect(d);
    }

private slots:
    void init() {
        fake_hid::reset();
        answering = true;
        window = std::make_unique<MainWindow>();
        window->get_poll_timer()->stop();
    }
    void cleanup() {
        window.reset();
        dev.reset();
    }

    // A tick sends one 250-byte report; the next reads one report of 250 bytes with 1 ms to wait;
    // discovery over USB takes exactly its minimum number of queries and ticks.
    void ticks_over_usb_discover_the_device() {
        const zrb_sim::device_profile profile = zrb_sim::device_profile::demo();
        connect_to_simulated(profile);
        tick();
        QCOMPARE(hid().reports_out.size(), 1);
        const QByteArray first = hid().reports_out.at(0);
        QCOMPARE(first.size(), report_size);
        // Report id 0; command 3 for the shown module, then discovery's first query (21).
        QCOMPARE(first.left(8), QByteArray::fromHex("00 02 03 00 03 03 00 15"));
        QVERIFY(fake_hid::read_calls().isEmpty()); // the first tick after a connect reads nothing
        QCOMPARE(ctx().packets_total, 1);

        int minimum = 7;
        for (const zrb_sim::module_profile& m : profile.modules)
            minimum += 2 + m.submodule_count() + (m.type_code() == 13 ? 1 : 0);
        const QString done = QStringLiteral("Структура устройства определена");
        int ticks = 1;
        while (!log_lines().contains(done) && ticks < 400) {
            tick();
            ++ticks;
        }
        QVERIFY2(log_lines().contains(done), qPrintable(log_lines().join('\n')));
        // The answer to the last query is read one tick after it went out.
        QCOMPARE(ticks, minimum + 1);
        QCOMPARE(ctx().packets_failed, 0);
        QCOMPARE(log_count(retry_prefix), 0);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(ctx().packets_total, ticks);
        QCOMPARE(window->get_structure().modules.size(), dev->module_count() + 1);
        QVERIFY(widget<QTabWidget>("CtrlSwitch_TabBx")->count() > 0);

        // Every report carried one packet of the whole size; every read asked for a report with
        // a 1 ms wait.
        for (const QByteArray& r : hid().reports_out)
            QCOMPARE(r.size(), report_size);
        QCOMPARE(fake_hid::read_calls().size(), ticks - 1);
        for (const fake_hid::read_call& c : fake_hid::read_calls()) {
            QCOMPARE(int(c.length), report_size);
            QCOMPARE(c.milliseconds, 1);
        }
    }

    // With the sensor's reading asked for on every tick, every other tab still gets its answers:
    // the device never leaves one out of a report, no answer is longer than its request said.
    void every_tab_gets_its_answers_beside_the_sensor() {
        const zrb_sim::device_profile profile = zrb_sim::device_profile::demo();
        connect_to_simulated(profile);
        zrb_sim::install_behaviours(*dev); // the modules' own play, as the demo device has it
        const QString done = QStringLiteral("Структура устройства определена");
        for (int i = 0; i < 400 && !log_lines().contains(done); ++i)
            tick();
        QVERIFY(log_lines().contains(done));
        auto* tabs = widget<QTabWidget>("CtrlSwitch_TabBx");
        int sensor = -1;
        for (int i = 0; i < profile.modules.size(); ++i)
            if (profile.modules.at(i).type_code() == 1)
                sensor = i;
        QVERIFY(sensor >= 0);
        dev->module(sensor).state = 0;
        window->get_structure().current_module = quint8(sensor);
        for (int i = 0; i < 20; ++i)
            tick();
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            for (int i = 0; i < 60; ++i)
                tick();
        }
        QCOMPARE(dev->left_out(), 0);
        QCOMPARE(ctx().answers_over_declared, 0);
        const QStringList lines = log_lines();
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(!lines.at(i).contains(QStringLiteral("не удалось")),
                     qPrintable(lines.mid(qMax(0, i - 12), 13).join('\n')));
    }

    // The answer walk ends with the report's 250 bytes, whatever its count and length bytes
    // promise: what lies in the receive area beyond them (an older, longer answer) is never
    // delivered. The model code (21) reaches discovery in every case.
    void walk_ends_with_the_report_data() {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("damaged");
        const QByteArray model_code = QByteArray::fromHex("05 00 15 29 00");
        // A record that fills the report to its last byte: 250 - 1 - 5 = 244 bytes.
        const QByteArray filler = QByteArray::fromHex("F4 00 07") + QByteArray(241, '\x11');
        QTest::newRow("two records fill the report")
            << QByteArray::fromHex("02") + model_code + filler << false;
        QTest::newRow("count promises a third record")
            << QByteArray::fromHex("03") + model_code + filler << true;
        QTest::newRow("length runs past the report")
            << QByteArray::fromHex("02") + model_code + QByteArray::fromHex("FF 00 07") +
                   QByteArray(241, '\x11')
            << true;
        QTest::newRow("count 255, one record")
            << input_report(QByteArray::fromHex("FF") + model_code).replace(6, 244, QByteArray(244, '\0'))
            << true;
    }
    void walk_ends_with_the_report() {
        QFETCH(QByteArray, report);
        QFETCH(bool, damaged);
        QCOMPARE(report.size(), report_size);
        fake_hid::device d = usb_device();
        d.respond = [report](const QByteArray&) { return report; };
        plug_and_connect(d);
        tick();
        // Beyond the report: an answer 21 of the wrong length, which would send discovery back
        // to asking the model code.
        const quint8 stale[5] = {0x04, 0x00, 0x15, 0x01, 0x00};
        std::memcpy(ctx().rx_bytes + report_size, stale, sizeof stale);
        hid().respond = nullptr;
        tick();

        QCOMPARE(ctx().packets_failed, 0);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(log_count(damaged_text), damaged ? 1 : 0);
        auto* discovery = dynamic_cast<Cdevice_invetigator*>(window->get_structure().modules.last());
        QVERIFY(discovery);
        QCOMPARE(discovery->description().model_code, quint16(0x29));
        // The model code was taken and nothing after it: the software version is asked next.
        QCOMPARE(hid().reports_out.size(), 2);
        QCOMPARE(hid().reports_out.at(1).left(8), QByteArray::fromHex("00 02 03 00 03 03 00 17"));
    }

    // No report within the read's wait, or a device gone from the bus, is a failed answer: the
    // 30th in a row marks the connection lost (once), the next answer restores it.
    void timeouts_count_as_failed_answers() {
        connect_to_simulated(zrb_sim::device_profile::demo());
        tick();
        tick();
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(ctx().packets_failed, 0);

        answering = false;
        tick(); // reads the answer to the packet sent before
        QCOMPARE(ctx().error_series, 0);
        for (int i = 1; i <= 29; ++i) {
            tick();
            QCOMPARE(ctx().error_series, i);
        }
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(widget<QLabel>("Connection_ConStatus_Txt")->text(),
                 QStringLiteral("Состояние соединения: соединено"));
        QCOMPARE(log_count(lost_text), 0);
        tick();
        QCOMPARE(ctx().error_series, 30);
        QCOMPARE(ctx().connection_state, int(link_context::no_connection));
        QCOMPARE(log_count(lost_text), 1);
        QCOMPARE(widget<QLabel>("Connection_ConStatus_Txt")->text(),
                 QStringLiteral("Состояние соединения: нет соединения"));

        // Unplugged: reads and writes fail outright; still only counted.
        fake_hid::unplug(0);
        for (int i = 0; i < 5; ++i)
            tick();
        QCOMPARE(ctx().error_series, 35);
        QCOMPARE(log_count(lost_text), 1);
        QCOMPARE(ctx().link->state, int(link_base::opened)); // the link does not close itself

        hid().plugged = true;
        answering = true;
        tick(); // nothing was answered while it was away
        QCOMPARE(ctx().error_series, 36);
        tick();
        QCOMPARE(ctx().error_series, 0);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(log_count(restored_text), 1);
        QCOMPARE(ctx().max_error_series, 36);
        QCOMPARE(ctx().packets_failed, 36);
        QCOMPARE(widget<QLabel>("ConnectionStatus_TxtLb")->text(),
                 QStringLiteral("Пакетов всего: %1, из них с ошибкой: 36, макс. серия ошибок: 36")
                     .arg(ctx().packets_total));
        QCOMPARE(ctx().packets_total, 2 + 1 + 30 + 5 + 2);
    }
};

QTEST_MAIN(test_main_window_usb)
#include "test_main_window_usb.moc"
