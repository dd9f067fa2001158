// Measures what the poll loop costs: a real main window connected over TCP to a simulated
// device with 16 modules (run as a separate process, so that only the window's work is
// counted), polling with the shown tab refreshing. Not a test: it prints figures.
//
//   bench_poll [--seconds N] [--demo] [--screenshot FILE]
//
// Figures:
//   CPU share   process CPU time / wall time while the window polls on its own 10 ms timer
//               (poll ticks, event loop, socket notifications, painting: everything);
//   per tick    that CPU time divided by the ticks in the same span;
//   tick alone  thread CPU time of screen_update itself, ticked by this program, and the part
//               of it spent in the link's socket calls.
#include "app/mainwindow.h"
#include "link/link_base.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Lets the event loop run (sleeping while there is nothing to do) for `ms` milliseconds.
void run_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class Pred> bool wait_until(Pred pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        run_for(5);
    return pred();
}

// Forwards to the window's real link and adds up the thread CPU time spent in it, so that the
// tick's own work can be told apart from the cost of the socket calls.
class timed_link : public link_base {
public:
    explicit timed_link(link_base* inner) : link_base(inner->type), inner(inner) { state = inner->state; }

    bool open(quint8 index) override { return sync(inner->open(index)); }
    bool close() override { return sync(inner->close()); }
    QStringList device_list() override { return inner->device_list(); }
    void configure(const void* settings, int size) override { inner->configure(settings, size); }
    bool send(const quint8* packet, unsigned length) override {
        const double t0 = thread_cpu_seconds();
        const bool ok = inner->send(packet, length);
        io_seconds += thread_cpu_seconds() - t0;
        return sync(ok);
    }
    int receive(quint8* area) override {
        const double t0 = thread_cpu_seconds();
        const int n = inner->receive(area);
        io_seconds += thread_cpu_seconds() - t0;
        state = inner->state;
        return n;
    }
    int max_request_size() const override { return inner->max_request_size(); }
    int max_answer_size() const override { return inner->max_answer_size(); }

    link_base* const inner;
    double io_seconds = 0;

private:
    bool sync(bool result) {
        state = inner->state;
        return result;
    }
};

// The demo device's modules, then one of every other module type, 16 in all.
QByteArray sixteen_module_profile() {
    QFile demo(QStringLiteral(ZRB_DEMO_PROFILE));
    if (!demo.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject profile = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray modules;
    for (const QJsonValue& m : profile.value(QStringLiteral("modules")).toArray())
        if (m.toObject().value(QStringLiteral("type")).toInt() < 16)
            modules.append(m);
    const int extra_types[] = {4, 5, 9, 8, 15, 10, 2, 14, 6, 7, 11, 13, 3, 12};
    for (int type : extra_types) {
        if (modules.size() >= 16)
            break;
        QJsonObject m;
        m.insert(QStringLiteral("name"), QStringLiteral("type %1").arg(type));
        m.insert(QStringLiteral("type"), type);
        m.insert(QStringLiteral("version"), 10);
        modules.append(m);
    }
    profile.insert(QStringLiteral("modules"), modules);
    return QJsonDocument(profile).toJson();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption seconds_opt(QStringLiteral("seconds"),
                                         QStringLiteral("Measured span (default 10)."), QStringLiteral("s"),
                                         QStringLiteral("10"));
    const QCommandLineOption demo_opt(QStringLiteral("demo"),
                                      QStringLiteral("Use the demo device as it is."));
    const QCommandLineOption shot_opt(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the window as a picture."),
                                      QStringLiteral("file"));
    parser.addOptions({seconds_opt, demo_opt, shot_opt});
    parser.process(app);
    const int seconds = qMax(1, parser.value(seconds_opt).toInt());

    QStringList sim_args{QStringLiteral("--tcp"), QStringLiteral("0")};
    QTemporaryFile profile_file;
    if (!parser.isSet(demo_opt)) {
        const QByteArray profile = sixteen_module_profile();
        if (profile.isEmpty() || !profile_file.open() || profile_file.write(profile) != profile.size()) {
            std::fprintf(stderr, "bench_poll: cannot write the device profile\n");
            return 1;
        }
        profile_file.flush();
        sim_args << QStringLiteral("--profile") << profile_file.fileName();
    }

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(ZRB_SIM_DEVICE), sim_args);
    QByteArray sim_out;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    wait_until(
        [&] {
            sim.waitForReadyRead(10);
            sim_out += sim.readAll();
            m = listening.match(QString::fromLocal8Bit(sim_out));
            return m.hasMatch() || sim.state() == QProcess::NotRunning;
        },
        5000);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "bench_poll: the simulated device did not start:\n%s\n", sim_out.constData());
        return 1;
    }
    const int port = m.captured(1).toInt();

    int status = 0;
    {
        MainWindow window;
        window.show();
        auto find_spin = [&](const char* name) { return window.findChild<QSpinBox*>(QLatin1String(name)); };
        window.findChild<QRadioButton*>(QStringLiteral("Connection_EthSel_RdBtn"))->click();
        find_spin("Connection_Settings_EthIP0_SpnBx")->setValue(127);
        find_spin("Connection_Settings_EthIP1_SpnBx")->setValue(0);
        find_spin("Connection_Settings_EthIP2_SpnBx")->setValue(0);
        find_spin("Connection_Settings_EthIP3_SpnBx")->setValue(1);
        find_spin("Connection_Settings_EthPort_SpnBx")->setValue(port);
        window.findChild<QPushButton*>(QStringLiteral("Connection_Dis_Connect_Btn"))->click();

        auto* log = window.findChild<QTextEdit*>(QStringLiteral("SystemLog_TxtEdt"));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("CtrlSwitch_TabBx"));
        const bool discovered = wait_until(
            [&] { return log->toPlainText().contains(QStringLiteral("Структура устройства определена")); },
            20000);
        if (!discovered) {
            std::fprintf(stderr, "bench_poll: discovery did not finish\n%s\n",
                         qPrintable(log->toPlainText()));
            return 1;
        }
        const int module_count = window.get_structure().modules.size() - 1;
        // Show the second tab: the sensor module of the demo device, which has the most to refresh.
        const int shown = qMin(1, tabs->count() - 1);
        tabs->setCurrentIndex(shown);
        run_for(1000); // the shown module fetches its parameters

        link_context& ctx = window.get_context();

        // Whole window on its own timer.
        const int ticks0 = ctx.packets_total, failed0 = ctx.packets_failed;
        const double cpu0 = process_cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        run_for(seconds * 1000);
        const double cpu = process_cpu_seconds() - cpu0;
        const double elapsed = wall.elapsed() / 1000.0;
        const int ticks = ctx.packets_total - ticks0;
        const int failed = ctx.packets_failed - failed0;

        // The tick alone, driven by this program at the same pace.
        window.get_poll_timer()->stop();
        timed_link timed(ctx.link);
        ctx.link = &timed;
        std::vector<double> tick_us;
        tick_us.reserve(size_t(seconds) * 100);
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            const double t0 = thread_cpu_seconds();
            window.screen_update();
            tick_us.push_back((thread_cpu_seconds() - t0) * 1e6);
        });
        driver.start(10);
        run_for(qMin(seconds, 5) * 1000);
        driver.stop();
        ctx.link = timed.inner;
        window.get_poll_timer()->start();
        std::sort(tick_us.begin(), tick_us.end());
        double sum = 0;
        for (double v : tick_us)
            sum += v;
        const auto pct = [&](double p) {
            return tick_us.empty() ? 0.0 : tick_us[size_t(p * (tick_us.size() - 1))];
        };

        std::printf("device: %d modules over TCP (protocol 0), shown tab \"%s\", platform %s\n", module_count,
                    qPrintable(tabs->tabText(tabs->currentIndex())),
                    qPrintable(QGuiApplication::platformName()));
        std::printf("window on its 10 ms timer for %.1f s: %d ticks, %d failed receives\n", elapsed, ticks,
                    failed);
        std::printf("  CPU share:           %.2f %% of one core\n", 100.0 * cpu / elapsed);
        std::printf("  CPU per tick:        %.1f us (everything the process did, divided by ticks)\n",
                    ticks > 0 ? cpu * 1e6 / ticks : 0.0);
        const double mean = tick_us.empty() ? 0.0 : sum / double(tick_us.size());
        const double io_mean = tick_us.empty() ? 0.0 : timed.io_seconds * 1e6 / double(tick_us.size());
        std::printf("screen_update alone, %zu ticks: mean %.1f us, median %.1f us, 99th percentile %.1f us\n",
                    tick_us.size(), mean, pct(0.5), pct(0.99));
        std::printf("  of which the link's send and receive (socket calls): %.1f us; the rest: %.1f us\n",
                    io_mean, mean - io_mean);

        if (parser.isSet(shot_opt)) {
            run_for(300);
            if (!window.grab().save(parser.value(shot_opt))) {
                std::fprintf(stderr, "bench_poll: cannot save %s\n", qPrintable(parser.value(shot_opt)));
                status = 1;
            }
        }
    }
    sim.terminate();
    if (!sim.waitForFinished(2000))
        sim.kill();
    sim.waitForFinished(1000);
    return status;
}
