// Measures what the poll loop costs: a real main window connected over TCP to a simulated
// device with 16 modules (run as a separate process, so that only the window's work is
// counted), polling with the shown tab refreshing, against the floor: a bare Qt program without
// widgets (this program started again with --floor) that makes the same one TCP write and read
// per 10 ms on a QTimer through the same link against the same device. The two are measured in
// turns in the same run, and their ratio printed. Not a test: it prints figures.
//
//   bench_poll [--seconds N] [--rounds R] [--demo] [--screenshot FILE] [--paints]
//   bench_poll --tab NAME|all [--seconds N] [--rounds R] [--paints]
//
// With --tab: every tab of the demo device whose title matches NAME (a regular expression, any
// case; all: every tab), then the zod41m indicator's tab with its front panel open ("zod41m
// panel", a second simulated device) and the virtual sensor's tab with its axis indication window
// open ("... + indication"), each in turn, every one right after a floor run of its own; a table
// of CPU per tick and its ratio to the floor, per tab, with the paints per tick of each (--paints:
// the widgets drawn most).
//
// Figures:
//   per tick    process CPU time (user + system, every thread) divided by the ticks made in
//               the same span, for the window on its own 10 ms timer and for the floor;
//   ratio       window per tick / floor per tick, per round and of the medians;
//   tick alone  thread CPU time of screen_update itself, ticked by this program, and the part
//               of it spent in the link's socket calls;
//   paints      (--paints) the widgets drawn most often while the window polls, per tick.
#include "app/mainwindow.h"
#include "link/link_base.h"
#include "link/link_eth.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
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

// Counts paint events per widget, and layout requests and resizes: what redraws on every tick
// shows at the top.
class paint_counter : public QObject {
public:
    std::map<QString, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        // Layout passes and resizes show why a whole window draws again.
        const char* what = event->type() == QEvent::Paint           ? ""
                           : event->type() == QEvent::LayoutRequest ? "(layout) "
                           : event->type() == QEvent::Resize        ? "(resize) "
                                                                    : nullptr;
        if (what)
            ++counts[QLatin1String(what) + QString::fromLatin1(watched->metaObject()->className()) +
                     QLatin1Char(' ') + watched->objectName()];
        return false;
    }
};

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

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: no widgets, one QTimer at 10 ms, and per tick the link's receive and one send of
// the packet the window sends for its shown module (commands 3 and 5), over the same link class
// to the same device. Prints "floor <CPU us per tick> <ticks> <failed receives>".
int run_floor(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&](const QString& name) { return args.value(args.indexOf(name) + 1).toInt(); };
    const int port = value(QStringLiteral("--port"));
    const int seconds = qMax(1, value(QStringLiteral("--seconds")));
    const quint8 module = quint8(value(QStringLiteral("--module")));

    link_eth link;
    eth_settings settings{{127, 0, 0, 1}, quint16(port), 0, 247};
    link.configure(&settings, int(sizeof settings));
    if (!link.open(0) ||
        !wait_until([&] { return link.get_socket().state() == QAbstractSocket::ConnectedState; }, 5000)) {
        std::fprintf(stderr, "bench_poll --floor: cannot connect\n");
        return 1;
    }
    const quint8 packet[] = {2, 3, module, 3, 3, module, 5};
    quint8 area[255] = {};
    int ticks = 0, failed = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (ticks > 0 && link.receive(area) == 0)
            ++failed;
        link.send(packet, sizeof packet);
        ++ticks;
    });
    timer.start(10);
    run_for(1000); // settle
    const int ticks0 = ticks, failed0 = failed;
    const double cpu0 = process_cpu_seconds();
    run_for(seconds * 1000);
    const double cpu = process_cpu_seconds() - cpu0;
    const int measured = ticks - ticks0;
    std::printf("floor %.2f %d %d\n", measured > 0 ? cpu * 1e6 / measured : 0.0, measured, failed - failed0);
    return 0;
}

// A simulated device on a free TCP port, run as a process of its own. Started detached: a child
// process would add its pipes and its exit notifier to every poll of this program's event loop,
// which the program measured does not have.
class sim_device {
public:
    ~sim_device() {
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }

    // Gives the port it listens on, or 0.
    int start(const QStringList& extra_args) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        const int port = probe.serverPort();
        probe.close();
        QProcess sim;
        sim.setProgram(QStringLiteral(ZRB_SIM_DEVICE));
        sim.setArguments(QStringList{QStringLiteral("--tcp"), QString::number(port)} + extra_args);
        sim.setStandardOutputFile(QProcess::nullDevice());
        sim.setStandardErrorFile(QProcess::nullDevice());
        if (!sim.startDetached(&pid))
            return 0;
        const bool up = wait_until(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(port));
                return s.waitForConnected(100);
            },
            5000);
        if (!up) {
            std::fprintf(stderr, "bench_poll: the simulated device did not start\n");
            return 0;
        }
        return port;
    }

private:
    qint64 pid = 0;
};

// Connects the window over TCP and waits for discovery to finish.
bool connect_window(MainWindow& window, int port) {
    auto find_spin = [&](const char* name) { return window.findChild<QSpinBox*>(QLatin1String(name)); };
    window.findChild<QRadioButton*>(QStringLiteral("Connection_EthSel_RdBtn"))->click();
    find_spin("Connection_Settings_EthIP0_SpnBx")->setValue(127);
    find_spin("Connection_Settings_EthIP1_SpnBx")->setValue(0);
    find_spin("Connection_Settings_EthIP2_SpnBx")->setValue(0);
    find_spin("Connection_Settings_EthIP3_SpnBx")->setValue(1);
    find_spin("Connection_Settings_EthPort_SpnBx")->setValue(port);
    window.findChild<QPushButton*>(QStringLiteral("Connection_Dis_Connect_Btn"))->click();

    auto* log = window.findChild<QTextEdit*>(QStringLiteral("SystemLog_TxtEdt"));
    const bool discovered = wait_until(
        [&] { return log->toPlainText().contains(QStringLiteral("Структура устройства определена")); },
        20000);
    if (!discovered)
        std::fprintf(stderr, "bench_poll: discovery did not finish\n%s\n", qPrintable(log->toPlainText()));
    return discovered;
}

// One floor run (another process); its CPU per tick in microseconds, or a negative number.
double floor_once(int port, int seconds, int module, int* failed = nullptr) {
    QProcess floor;
    floor.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--floor"), QStringLiteral("--port"), QString::number(port),
                 QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--module"),
                 QString::number(module)});
    wait_until([&] { return floor.state() == QProcess::NotRunning; }, (seconds + 20) * 1000);
    const QStringList figures =
        QString::fromLocal8Bit(floor.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (figures.size() != 4 || figures.at(0) != QLatin1String("floor")) {
        std::fprintf(stderr, "bench_poll: the floor program failed:\n%s\n",
                     floor.readAllStandardError().constData());
        return -1;
    }
    if (failed)
        *failed += figures.at(3).toInt();
    return figures.at(1).toDouble();
}

QString load_average() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// What one row of the --tab table shows: a tab of a window, perhaps with a window of its own open.
struct tab_target {
    enum extra_kind { none, front_panel, indication };
    QString name;
    MainWindow* window = nullptr;
    int port = 0;
    int tab = 0;
    extra_kind extra = none;
    std::vector<double> window_us, floor_us, ratios;
    std::map<QString, int> paints;
    int painted_ticks = 0;
};

QWidget* top_level_of(const char* class_name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(class_name) && w->isVisible())
            return w;
    return nullptr;
}

// Shows the target's window and tab, and opens its extra window; the other window stops polling.
bool show_target(tab_target& t, const std::vector<MainWindow*>& windows) {
    for (MainWindow* w : windows)
        if (w != t.window) {
            w->get_poll_timer()->stop();
            w->hide();
        }
    t.window->show();
    t.window->get_poll_timer()->start();
    auto* tabs = t.window->findChild<QTabWidget*>(QStringLiteral("CtrlSwitch_TabBx"));
    tabs->setCurrentIndex(t.tab);
    QWidget* page = tabs->widget(t.tab);
    const char* button = t.extra == tab_target::front_panel  ? "PanelView_Btn"
                         : t.extra == tab_target::indication ? "Indication_Btn"
                                                             : nullptr;
    if (button) {
        auto* b = page->findChild<QPushButton*>(QLatin1String(button));
        if (!b) {
            std::fprintf(stderr, "bench_poll: no %s on tab \"%s\"\n", button, qPrintable(t.name));
            return false;
        }
        b->click();
    }
    return true;
}

void close_extra(const tab_target& t) {
    const char* cls = t.extra == tab_target::front_panel  ? "zod41_front_panel"
                      : t.extra == tab_target::indication ? "axis_indication_wnd"
                                                          : nullptr;
    if (!cls)
        return;
    if (QWidget* w = top_level_of(cls))
        w->close();
    run_for(100);
}

int run_tabs(QApplication& app, const QString& wanted, int seconds, int rounds, bool paints) {
    const QString load_before = load_average();
    sim_device demo_sim, zod41m_sim;
    const int demo_port = demo_sim.start({QStringLiteral("--profile"), QStringLiteral(ZRB_DEMO_PROFILE)});
    const int zod41m_port =
        demo_port ? zod41m_sim.start({QStringLiteral("--profile"), QStringLiteral(ZRB_ZOD41M_PROFILE)}) : 0;
    if (!demo_port || !zod41m_port)
        return 1;

    MainWindow demo, zod41m;
    demo.show();
    if (!connect_window(demo, demo_port))
        return 1;
    zod41m.get_poll_timer()->stop();
    zod41m.show();
    zod41m.get_poll_timer()->start();
    if (!connect_window(zod41m, zod41m_port))
        return 1;
    const std::vector<MainWindow*> windows{&demo, &zod41m};

    const bool all = wanted.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
    const QRegularExpression pattern(wanted, QRegularExpression::CaseInsensitiveOption);
    if (!all && !pattern.isValid()) {
        std::fprintf(stderr, "bench_poll: --tab: %s\n", qPrintable(pattern.errorString()));
        return 1;
    }
    const auto chosen = [&](const QString& name) { return all || pattern.match(name).hasMatch(); };
    std::vector<tab_target> targets;
    auto* demo_tabs = demo.findChild<QTabWidget*>(QStringLiteral("CtrlSwitch_TabBx"));
    for (int i = 0; i < demo_tabs->count(); ++i) {
        tab_target t;
        t.name = demo_tabs->tabText(i);
        t.window = &demo;
        t.port = demo_port;
        t.tab = i;
        if (chosen(t.name))
            targets.push_back(t);
        if (demo_tabs->widget(i)->findChild<QPushButton*>(QStringLiteral("Indication_Btn"))) {
            t.name += QStringLiteral(" + indication");
            t.extra = tab_target::indication;
            if (chosen(t.name))
                targets.push_back(t);
        }
    }
    auto* zod41m_tabs = zod41m.findChild<QTabWidget*>(QStringLiteral("CtrlSwitch_TabBx"));
    for (int i = 0; i < zod41m_tabs->count(); ++i)
        if (zod41m_tabs->widget(i)->findChild<QPushButton*>(QStringLiteral("PanelView_Btn"))) {
            tab_target t;
            t.name = QStringLiteral("zod41m panel");
            t.window = &zod41m;
            t.port = zod41m_port;
            t.tab = i;
            t.extra = tab_target::front_panel;
            if (chosen(t.name))
                targets.push_back(t);
        }
    if (targets.empty()) {
        std::fprintf(stderr, "bench_poll: no tab matches \"%s\"\n", qPrintable(wanted));
        return 1;
    }

    // Rounds outside, tabs inside: a change of load on the machine touches every tab alike.
    for (int round = 0; round < rounds; ++round) {
        for (tab_target& t : targets) {
            if (!show_target(t, windows))
                return 1;
            link_context& ctx = t.window->get_context();
            run_for(1000); // the tab fetches what it shows, the extra window opens

            t.window->get_poll_timer()->stop();
            const double floor = floor_once(t.port, seconds, t.window->get_structure().current_module);
            if (floor < 0)
                return 1;
            t.window->get_poll_timer()->start();
            run_for(500); // back in step

            paint_counter counter;
            if (paints)
                app.installEventFilter(&counter);
            const int ticks0 = ctx.packets_total;
            const double cpu0 = process_cpu_seconds();
            run_for(seconds * 1000);
            const double cpu = process_cpu_seconds() - cpu0;
            const int ticks = ctx.packets_total - ticks0;
            if (paints) {
                app.removeEventFilter(&counter);
                for (const auto& c : counter.counts)
                    t.paints[c.first] += c.second;
            }
            t.painted_ticks += ticks;
            t.floor_us.push_back(floor);
            t.window_us.push_back(ticks > 0 ? cpu * 1e6 / ticks : 0.0);
            t.ratios.push_back(floor > 0 ? t.window_us.back() / floor : 0.0);
            close_extra(t);
        }
    }

    std::vector<double> all_floors;
    for (const tab_target& t : targets)
        all_floors.insert(all_floors.end(), t.floor_us.begin(), t.floor_us.end());
    std::printf("platform %s, %d rounds of %d s per tab, each tab after a floor run of its own\n",
                qPrintable(QGuiApplication::platformName()), rounds, seconds);
    std::printf("load average before: %s, after: %s; floor median %.1f us per tick (%.1f to %.1f)\n",
                qPrintable(load_before), qPrintable(load_average()), median(all_floors),
                *std::min_element(all_floors.begin(), all_floors.end()),
                *std::max_element(all_floors.begin(), all_floors.end()));
    std::printf("| Tab shown | us per tick | x floor | paints per tick |\n|---|---|---|---|\n");
    for (const tab_target& t : targets) {
        int total = 0;
        for (const auto& c : t.paints)
            total += c.first.startsWith(QLatin1Char('(')) ? 0 : c.second;
        std::printf("| %s | %.0f | %.2f | %s |\n", qPrintable(t.name), median(t.window_us), median(t.ratios),
                    paints ? qPrintable(QString::number(double(total) / qMax(1, t.painted_ticks), 'f', 2))
                           : "-");
    }
    if (paints) {
        for (const tab_target& t : targets) {
            std::vector<std::pair<int, QString>> top;
            for (const auto& c : t.paints)
                top.emplace_back(c.second, c.first);
            std::sort(top.rbegin(), top.rend());
            std::printf("paints per tick, \"%s\" (%d ticks):\n", qPrintable(t.name), t.painted_ticks);
            for (size_t i = 0; i < top.size() && i < 14; ++i)
                std::printf("  %6.3f  %s\n", double(top[i].first) / qMax(1, t.painted_ticks),
                            qPrintable(top[i].second));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--floor") == 0)
            return run_floor(argc, argv);

    // The pictures the panels draw, as the program loads them.
    Q_INIT_RESOURCE(zrb_demo);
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
    const QCommandLineOption rounds_opt(QStringLiteral("rounds"),
                                        QStringLiteral("Turns of floor and window (default 3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption paints_opt(QStringLiteral("paints"),
                                        QStringLiteral("Count the widgets drawn while polling."));
    const QCommandLineOption tab_opt(QStringLiteral("tab"),
                                     QStringLiteral("Measure the demo device's tabs whose title matches NAME "
                                                    "(a regular expression), or all of them, in turn."),
                                     QStringLiteral("NAME|all"));
    parser.addOptions({seconds_opt, rounds_opt, demo_opt, shot_opt, paints_opt, tab_opt});
    parser.process(app);
    const int seconds = qMax(1, parser.value(seconds_opt).toInt());
    const int rounds = qMax(1, parser.value(rounds_opt).toInt());
    if (parser.isSet(tab_opt))
        return run_tabs(app, parser.value(tab_opt), seconds, rounds, parser.isSet(paints_opt));

    QStringList sim_args;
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
    sim_device sim;
    const int port = sim.start(sim_args);
    if (!port)
        return 1;

    int status = 0;
    {
        MainWindow window;
        window.show();
        if (!connect_window(window, port))
            return 1;
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("CtrlSwitch_TabBx"));
        const int module_count = window.get_structure().modules.size() - 1;
        // Show the second tab: the sensor module of the demo device, which has the most to refresh.
        const int shown = qMin(1, tabs->count() - 1);
        tabs->setCurrentIndex(shown);
        run_for(1000); // the shown module fetches its parameters

        link_context& ctx = window.get_context();

        // In turns: the floor (the window idle meanwhile), then the whole window on its own timer.
        std::vector<double> floor_us, window_us, ratios;
        int ticks = 0, failed = 0, floor_failed = 0;
        double elapsed = 0;
        for (int round = 0; round < rounds; ++round) {
            window.get_poll_timer()->stop();
            const double floor =
                floor_once(port, seconds, window.get_structure().current_module, &floor_failed);
            if (floor < 0)
                return 1;
            floor_us.push_back(floor);

            window.get_poll_timer()->start();
            run_for(1000); // back in step
            const int ticks0 = ctx.packets_total, failed0 = ctx.packets_failed;
            const double cpu0 = process_cpu_seconds();
            QElapsedTimer wall;
            wall.start();
            run_for(seconds * 1000);
            const double cpu = process_cpu_seconds() - cpu0;
            elapsed += wall.elapsed() / 1000.0;
            const int round_ticks = ctx.packets_total - ticks0;
            ticks += round_ticks;
            failed += ctx.packets_failed - failed0;
            window_us.push_back(round_ticks > 0 ? cpu * 1e6 / round_ticks : 0.0);
            ratios.push_back(floor_us.back() > 0 ? window_us.back() / floor_us.back() : 0.0);
        }
        const double cpu = median(window_us) * ticks / 1e6;

        if (parser.isSet(paints_opt)) {
            paint_counter counter;
            app.installEventFilter(&counter);
            const int ticks0 = ctx.packets_total;
            run_for(seconds * 1000);
            app.removeEventFilter(&counter);
            const int painted_ticks = qMax(1, ctx.packets_total - ticks0);
            std::vector<std::pair<int, QString>> top;
            for (const auto& c : counter.counts)
                top.emplace_back(c.second, c.first);
            std::sort(top.rbegin(), top.rend());
            std::printf("paints per tick over %d ticks:\n", painted_ticks);
            for (size_t i = 0; i < top.size() && i < 15; ++i)
                std::printf("  %6.2f  %s\n", double(top[i].first) / painted_ticks, qPrintable(top[i].second));
        }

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
        std::printf("window on its 10 ms timer, %d rounds of %d s: %d ticks, %d failed receives\n", rounds,
                    seconds, ticks, failed);
        std::printf("  CPU share:           %.2f %% of one core\n",
                    elapsed > 0 ? 100.0 * cpu / elapsed : 0.0);
        std::printf("floor (no widgets, one TCP write and read per 10 ms tick): %d failed receives\n",
                    floor_failed);
        for (int r = 0; r < rounds; ++r)
            std::printf("  round %d: window %.1f us per tick, floor %.1f us per tick, ratio %.2f\n", r + 1,
                        window_us[size_t(r)], floor_us[size_t(r)], ratios[size_t(r)]);
        const double floor_median = median(floor_us);
        std::printf("CPU per tick (medians): window %.1f us, floor %.1f us, ratio %.2f\n", median(window_us),
                    floor_median, floor_median > 0 ? median(window_us) / floor_median : 0.0);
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
    return status;
}
