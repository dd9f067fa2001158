// The real main window polling the simulated device over TCP for 100,000+ ticks while the device
// drops, delays, duplicates, corrupts and splits its answers on a fixed schedule. The counters
// and the loss/restore messages must match exactly what the schedule injected.
#include "app/mainwindow.h"
#include "core/event_log.h"
#include "discovery/device_investigator.h"
#include "link/link_eth.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>
#include <optional>

using zrb_sim::fault;

namespace {

const QString lost_text = QStringLiteral("Соединение потеряно. Попытка восстановления соединения...");
const QString restored_text = QStringLiteral("Соединение восстановлено");
const QString discovered_text = QStringLiteral("Структура устройства определена");

// Which answers fail at the program's receive, and why: a frame fault costs the answer it hits;
// a late or split answer also spoils the next one, whose read picks up the held-back bytes.
struct fault_plan {
    std::map<quint64, fault> faults;

    void add_run(quint64 first, int length) {
        for (int i = 0; i < length; ++i)
            faults[first + quint64(i)] = fault::no_answer;
    }
    std::optional<fault> at(quint64 k) const {
        const auto it = faults.find(k);
        if (it == faults.end())
            return std::nullopt;
        return it->second;
    }
    static bool spoils_frame(fault f) { return f != fault::refuse && f != fault::wrong_length; }
    static bool spoils_next(fault f) { return f == fault::late || f == fault::split; }
    bool receive_fails(quint64 k) const {
        const auto f = at(k);
        if (f && spoils_frame(*f))
            return true;
        const auto prev = k > 0 ? at(k - 1) : std::nullopt;
        return prev && spoils_next(*prev);
    }
};

// A random mix, every fault kind, none closer than three frames to another so that their
// effects never overlap; around the long silent runs the line stays clean.
fault_plan make_plan(quint64 frames, quint32 seed) {
    fault_plan plan;
    const fault kinds[] = {fault::no_answer, fault::late,    fault::wrong_length, fault::refuse,
                           fault::duplicate, fault::bad_crc, fault::split,        fault::wrong_address};
    quint32 x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    // silent runs: shorter than, exactly at, and beyond the 30 failures that mark the loss
    const std::pair<quint64, int> runs[] = {
        {frames / 5, 29}, {2 * frames / 5, 30}, {3 * frames / 5, 45}, {4 * frames / 5, 31}};
    auto near_run = [&runs](quint64 k) {
        for (const auto& r : runs)
            if (k + 3 >= r.first && k <= r.first + quint64(r.second) + 3)
                return true;
        return false;
    };
    quint64 last = 0;
    for (quint64 k = 3; k + 3 < frames; ++k) {
        if (near_run(k) || k < last + 3 || next() % 7 != 0)
            continue;
        plan.faults[k] = kinds[next() % 8];
        last = k;
    }
    for (const auto& r : runs)
        plan.add_run(r.first, r.second);
    return plan;
}

struct expectation {
    int total = 0;
    int failed = 0;
    int max_series = 0;
    QVector<int> losses;   // ticks whose flush shows the loss message
    QVector<int> restores; // ticks whose flush shows the restore message
};

// What the poll loop must count over `ticks` ticks: tick 1 only sends, tick t reads the answer
// to the frame sent at tick t - 1 (frame t - 2).
expectation expect(const fault_plan& plan, int ticks) {
    expectation e;
    e.total = ticks;
    int series = 0;
    for (int t = 2; t <= ticks; ++t) {
        if (plan.receive_fails(quint64(t - 2))) {
            ++e.failed;
            if (++series == 30)
                e.losses << t;
            e.max_series = qMax(e.max_series, series);
        } else {
            if (series >= 30)
                e.restores << t;
            series = 0;
        }
    }
    return e;
}

} // namespace

class test_soak : public QObject {
    Q_OBJECT

    template <class T> T* widget(MainWindow& w, const char* name) {
        T* found = w.findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }

    void soak(int protocol, int ticks, quint32 seed) {
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, protocol);
        QVERIFY(server.listen());
        const fault_plan plan = make_plan(quint64(ticks) + 2, seed);
        dev.set_frame_schedule([&plan](quint64 k) { return plan.at(k); });

        event_log::instance().reset();
        MainWindow window;
        window.get_poll_timer()->stop();
        widget<QRadioButton>(window, "Connection_EthSel_RdBtn")->click();
        widget<QSpinBox>(window, "Connection_Settings_EthIP0_SpnBx")->setValue(127);
        widget<QSpinBox>(window, "Connection_Settings_EthIP1_SpnBx")->setValue(0);
        widget<QSpinBox>(window, "Connection_Settings_EthIP2_SpnBx")->setValue(0);
        widget<QSpinBox>(window, "Connection_Settings_EthIP3_SpnBx")->setValue(1);
        widget<QSpinBox>(window, "Connection_Settings_EthPort_SpnBx")->setValue(server.port());
        widget<QComboBox>(window, "Connection_Settings_EthPrototcolType_CmbBx")->setCurrentIndex(protocol);
        widget<QPushButton>(window, "Connection_Dis_Connect_Btn")->click();

        link_context& ctx = window.get_context();
        auto* eth = dynamic_cast<link_eth*>(ctx.link);
        QVERIFY(eth);
        QTRY_COMPARE_WITH_TIMEOUT(eth->get_socket().state(), QAbstractSocket::ConnectedState, 5000);

        auto* log_view = widget<QTextEdit>(window, "SystemLog_TxtEdt");
        QVector<int> losses, restores;
        int discovered = 0;
        for (int t = 1; t <= ticks; ++t) {
            const quint64 frames = dev.frames();
            window.screen_update();
            // the device takes the packet in and answers at once; two more rounds of the event
            // loop bring whatever it wrote into the window's socket before the next tick
            for (int spin = 0; dev.frames() == frames; ++spin) {
                QCoreApplication::processEvents();
                if (spin > 100000) {
                    QFAIL(qPrintable(QStringLiteral("the device never got the packet of tick %1").arg(t)));
                }
            }
            const std::optional<fault> f = plan.at(frames);
            const bool answer_expected = !f || (*f != fault::no_answer && *f != fault::late);
            for (int spin = 0; spin < 2 || (answer_expected && eth->get_socket().bytesAvailable() == 0);
                 ++spin) {
                QCoreApplication::processEvents();
                if (spin > 100000) {
                    QFAIL(qPrintable(QStringLiteral("no answer reached the window at tick %1").arg(t)));
                }
            }
            // the log view keeps every line; count the messages as they arrive and keep it small
            const QString text = log_view->toPlainText();
            if (!text.isEmpty()) {
                for (int n = text.count(lost_text); n > 0; --n)
                    losses << t;
                for (int n = text.count(restored_text); n > 0; --n)
                    restores << t;
                discovered += text.count(discovered_text);
                log_view->clear();
            }
        }

        const expectation e = expect(plan, ticks);
        QCOMPARE(ctx.packets_total, e.total);
        QCOMPARE(ctx.packets_failed, e.failed);
        QCOMPARE(ctx.max_error_series, e.max_series);
        QCOMPARE(losses, e.losses);
        QCOMPARE(restores, e.restores);
        QCOMPARE(e.losses.size(), 3);
        QCOMPARE(e.max_series, 45);
        QCOMPARE(discovered, 1);
        // every module of the demo device got its place, the discovery object stays last
        QCOMPARE(window.get_structure().modules.size(), dev.module_count() + 1);
        QVERIFY(dynamic_cast<Cdevice_invetigator*>(window.get_structure().modules.last()));
        QCOMPARE(ctx.connection_state, int(link_context::connected));
    }

private slots:
    void serial_frame_over_tcp() { soak(0, 100000, 12345u); }
    void header_frame_over_tcp() { soak(1, 20000, 777u); }
};

QTEST_MAIN(test_soak)
#include "test_soak.moc"
