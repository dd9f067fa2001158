// The real main window's exchange with a device: the pace of its own poll timer on a busy machine,
// the request packet sized for the link in use, and counters that stop at their largest value.
#include "app/mainwindow.h"
#include "core/event_log.h"
#include "core/module_base.h"
#include "link/link_eth.h"
#include "link/serial_frame.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using __zrb_module::CZRB_module_base;

namespace {

const QString retry_prefix = QStringLiteral("Не удалось получить информацию о модуле");
const QString discovered = QStringLiteral("Структура устройства определена");

// Low-priority (nice 19) busy loops on every core, each ending by itself after `seconds`; the
// rest are killed when the object goes.
class busy_cores {
public:
    explicit busy_cores(int seconds) {
        const int cores = qMax(1, QThread::idealThreadCount());
        for (int i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                setpriority(PRIO_PROCESS, 0, 19);
                timespec start{}, now{};
                clock_gettime(CLOCK_MONOTONIC, &start);
                do
                    clock_gettime(CLOCK_MONOTONIC, &now);
                while (now.tv_sec - start.tv_sec < seconds);
                _exit(0);
            }
            if (pid > 0)
                pids.append(pid);
        }
    }
    ~busy_cores() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    busy_cores(const busy_cores&) = delete;
    busy_cores& operator=(const busy_cores&) = delete;
    int count() const { return pids.size(); }

private:
    QVector<pid_t> pids;
};

// The simulated device as a process of its own, printing every request it gets and when each
// answer left.
class device_process {
public:
    device_process(int answer_delay_ms) {
        process.start(QStringLiteral(ZRB_SIM_DEVICE_EXE),
                      {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--verbose"),
                       QStringLiteral("--sent-times"), QStringLiteral("--answer-delay"),
                       QString::number(answer_delay_ms)});
    }
    ~device_process() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The TCP port it listens on, 0 when it did not start.
    quint16 port() {
        const QRegularExpression re(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        if (!process.waitForStarted(5000))
            return 0;
        for (int i = 0; i < 100; ++i) {
            const QRegularExpressionMatch m = re.match(QString::fromLocal8Bit(output));
            if (m.hasMatch())
                return quint16(m.captured(1).toUInt());
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        return 0;
    }
    // One exchange on a connection of its own, so that the device's first answer, slow in a new
    // process (the sanitizers' first touches), is not the one a test times. Its records are left
    // out of `requests()`.
    bool warm_up(quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(3000))
            return false;
        const quint8 packet[] = {2, 3, 0, 3, 3, 0, 21}; // module 0: state and description
        socket.write(serial_frame::build(247, packet, sizeof packet));
        const bool answered = socket.waitForBytesWritten(3000) && socket.waitForReadyRead(3000);
        socket.disconnectFromHost();
        // The device prints the two records before it answers; they may still be in the pipe.
        for (int i = 0; i < 50 && all_requests().size() < 2; ++i)
            process.waitForReadyRead(100);
        warm_up_records = all_requests().size();
        return answered && warm_up_records == 2;
    }
    // Every request record received so far.
    QVector<zrb_sim::request_record> requests() { return all_requests().mid(warm_up_records); }
    // When each answer of the latest connection left, in order (monotonic_ns).
    QVector<qint64> sent_times() {
        output += process.readAllStandardOutput();
        QVector<qint64> times;
        int latest = 0;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 3 || f.at(0) != "sent")
                continue;
            const int connection = f.at(1).toInt();
            if (connection > latest) {
                latest = connection;
                times.clear();
            }
            if (connection == latest)
                times.append(f.at(2).toLongLong());
        }
        return times;
    }

    QProcess process;
    QByteArray output;

private:
    QVector<zrb_sim::request_record> all_requests() {
        output += process.readAllStandardOutput();
        QVector<zrb_sim::request_record> all;
        for (const QByteArray& line : output.split('\n')) {
            if (!line.startsWith("-> "))
                continue;
            QVector<zrb_sim::request_record> records;
            if (zrb_sim::parse_packet(QByteArray::fromHex(line.mid(3)), records))
                all += records;
        }
        return all;
    }

    int warm_up_records = 0;
};

// The clock on which the device process stamps its answers.
qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What each poll tick of the window did: when it began (before its read), when its request frame
// left (none while the connection is being made) and whether its read failed.
class tick_recorder : public QObject {
public:
    struct tick {
        qint64 start = 0;
        qint64 sent = -1;
        bool failed = false;
    };

    explicit tick_recorder(MainWindow& window) : window(window) {
        QTimer* timer = window.get_poll_timer();
        timer->installEventFilter(this);
        // After the window's own tick, which was connected first.
        connect(timer, &QTimer::timeout, this, &tick_recorder::after_tick);
    }
    void stop() { recording = false; }
    int frames() const {
        return int(std::count_if(ticks.begin(), ticks.end(), [](const tick& t) { return t.sent >= 0; }));
    }

    QVector<tick> ticks;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer && recording) {
            watch_socket();
            current = tick{monotonic_ns(), -1, false};
            failed_before = window.get_context().packets_failed;
            in_tick = true;
        }
        return false;
    }

private:
    void after_tick() {
        if (!in_tick)
            return;
        in_tick = false;
        current.failed = window.get_context().packets_failed != failed_before;
        ticks.append(current);
    }
    // The socket says what it has written from inside its flush, in the tick's send.
    void watch_socket() {
        auto* eth = dynamic_cast<link_eth*>(window.get_context().link);
        if (!eth || &eth->get_socket() == socket)
            return;
        socket = &eth->get_socket();
        connect(socket, &QIODevice::bytesWritten, this, [this] {
            if (in_tick && current.sent < 0)
                current.sent = monotonic_ns();
        });
    }

    MainWindow& window;
    const QTcpSocket* socket = nullptr;
    bool recording = true;
    bool in_tick = false;
    tick current;
    qint32 failed_before = 0;
};

// Why the reads of a run failed, judged against when the device's answers left. A read is meant
// for the answer to the request sent by the tick before it; an answer counts as in the socket
// when it left more than `margin` before the tick began.
struct verdict {
    int reads = 0;      // reads meant for an answer
    int failed = 0;     // reads that brought no valid answer, of them:
    int unread = 0;     //   the answer was in the socket: the window's fault
    int early = 0;      //   the tick came before a device on time could have answered: the window's fault
    int late = 0;       //   the device's answer (or the one before, left over) came after the read
    int no_request = 0; //   the tick before sent nothing (the connection was still being made)
    int checked = 0;    // reads that found their answer, and nothing older, in the socket

    int faults() const { return unread + early; }
    QByteArray text() const {
        return QStringLiteral("%1 of %2 reads failed: %3 with the answer in the socket, %4 on a tick "
                              "too early, %5 behind a late device, %6 with no request; %7 reads checked")
            .arg(failed)
            .arg(reads)
            .arg(unread)
            .arg(early)
            .arg(late)
            .arg(no_request)
            .arg(checked)
            .toUtf8();
    }
};

constexpr qint64 margin_ns = 2000000;

verdict judge(const QVector<tick_recorder::tick>& ticks, const QVector<qint64>& sent, int answer_delay_ms) {
    verdict v;
    int frames = 0; // sent before tick i
    for (int i = 0; i < ticks.size(); frames += ticks.at(i).sent >= 0, ++i) {
        const tick_recorder::tick& t = ticks.at(i);
        const tick_recorder::tick* prev = i > 0 ? &ticks.at(i - 1) : nullptr;
        if (!prev || prev->sent < 0) {
            v.no_request += t.failed;
            continue;
        }
        ++v.reads;
        const int k = frames - 1; // the answer this read is for
        const bool in_socket = sent.at(k) < t.start - margin_ns;
        const bool left_over = k > 0 && sent.at(k - 1) >= prev->start - margin_ns;
        const bool early = t.start - prev->sent < qint64(answer_delay_ms) * 1000000 + margin_ns;
        v.checked += in_socket && !left_over;
        if (!t.failed)
            continue;
        ++v.failed;
        if (left_over)
            ++v.late;
        else if (in_socket)
            ++v.unread;
        else if (early)
            ++v.early;
        else
            ++v.late;
    }
    return v;
}

// The least number of discovery queries for a device: 7, then per module 2, one per submodule
// and one more for a customer-specific module.
int minimum_queries(const zrb_sim::device_profile& p) {
    int n = 7;
    for (const zrb_sim::module_profile& m : p.modules)
        n += 2 + m.submodule_count() + (m.type_code() == 13 ? 1 : 0);
    return n;
}

} // namespace

class test_poll_exchange : public QObject {
    Q_OBJECT

    std::unique_ptr<zrb_sim::device> dev;
    std::unique_ptr<zrb_sim::tcp_server> server;
    std::unique_ptr<MainWindow> window;

    template <class T> T* widget(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    link_context& ctx() { return window->get_context(); }
    const QTcpSocket* socket() {
        auto* eth = dynamic_cast<link_eth*>(ctx().link);
        return eth ? &eth->get_socket() : nullptr;
    }
    QStringList log_lines() {
        QStringList lines;
        for (const QString& l : widget<QTextEdit>("SystemLog_TxtEdt")->toPlainText().split(QLatin1Char('\n')))
            if (!l.isEmpty())
                lines << l.mid(l.indexOf(QLatin1Char('\t')) + 1);
        return lines;
    }

    void connect_to(quint16 port, int protocol) {
        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        widget<QSpinBox>("Connection_Settings_EthIP0_SpnBx")->setValue(127);
        widget<QSpinBox>("Connection_Settings_EthIP1_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP2_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP3_SpnBx")->setValue(1);
        widget<QSpinBox>("Connection_Settings_EthPort_SpnBx")->setValue(port);
        widget<QComboBox>("Connection_Settings_EthPrototcolType_CmbBx")->setCurrentIndex(protocol);
        widget<QSpinBox>("Connection_Settings_EthModbasAddr_SpnBx")->setValue(247);
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(socket() && socket()->state() == QAbstractSocket::ConnectedState, 3000);
    }

    // Stops recording and judges the reads so far against the device's answer times.
    void judge_run(tick_recorder& recorder, device_process& device, int answer_delay_ms, verdict& v) {
        recorder.stop();
        const int frames = recorder.frames();
        QTRY_VERIFY2_WITH_TIMEOUT(device.sent_times().size() >= frames, "the device left requests unanswered",
                                  5000);
        v = judge(recorder.ticks, device.sent_times(), answer_delay_ms);
        qInfo("%s", v.text().constData());
    }
    // Discovery asks again only after an answer was lost; only the device may have lost one.
    void check_retries(const verdict& v, int& retries) {
        const QStringList lines = log_lines();
        retries = int(std::count_if(lines.begin(), lines.end(),
                                    [](const QString& l) { return l.startsWith(retry_prefix); }));
        if (v.late + v.no_request == 0)
            QVERIFY2(retries == 0, qPrintable(lines.join('\n')));
    }

    // One poll tick by hand, then the event loop until the in-process device has taken the packet
    // and, when `answered`, until its answer is in.
    void tick(bool answered = true) {
        const quint64 frames = dev->frames();
        window->screen_update();
        QTRY_VERIFY_WITH_TIMEOUT(dev->frames() > frames, 3000);
        if (answered)
            QTRY_VERIFY_WITH_TIMEOUT(socket()->bytesAvailable() > 0, 3000);
        else
            QTest::qWait(5);
    }

private slots:
    void init() { window = std::make_unique<MainWindow>(); }
    void cleanup() {
        window.reset();
        server.reset();
        dev.reset();
    }

    // The window on its own timer while the machine is busy and the GUI thread now and then
    // comes back to the timer late, against a device that needs a few milliseconds per answer:
    // no tick reads before the answer to the previous request can be in, so only a device later
    // than its few milliseconds may cost a packet, and discovery asks again only then.
    void own_timer_keeps_one_answer_per_read() {
        // The device answers well within the interval, but later than a tick that starts a
        // few milliseconds after the previous send would look.
        const int interval = 10;
        const int answer_delay = 4;
        busy_cores busy(30);
        QVERIFY(busy.count() > 0);
        device_process device(answer_delay);
        const quint16 port = device.port();
        QVERIFY2(port != 0, device.output.constData());
        QVERIFY(device.warm_up(port));

        widget<QSpinBox>("ReqInterval_SpnBx")->setValue(interval);
        QTimer* timer = window->get_poll_timer();
        QCOMPARE(timer->interval(), interval);

        // Other work in the GUI thread: on every third tick it holds the thread until shortly
        // before the tick after next is due, so that the next tick starts most of an interval late.
        int ticks = 0;
        QElapsedTimer clock;
        clock.start();
        QObject other_work; // the connection ends with this test
        tick_recorder recorder(*window);
        connect(timer, &QTimer::timeout, &other_work, [&] {
            if (ctx().link->state != link_base::opened || ++ticks % 3 != 0)
                return;
            const qint64 until = clock.elapsed() + timer->remainingTime() + interval - 3;
            while (clock.elapsed() < until) {
            }
        });

        connect_to(port, 0);
        QTRY_VERIFY_WITH_TIMEOUT(log_lines().contains(discovered), 20000);
        QVERIFY(ticks > 9);

        verdict v;
        judge_run(recorder, device, answer_delay, v);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(v.faults() == 0, v.text().constData());
        int retries = 0;
        check_retries(v, retries);
        if (QTest::currentTestFailed())
            return;
        // Modules created along the way start their own requests (settings, parameters): only
        // discovery's count. It asks module 0 for the description, every module for its type and
        // submodules, a customer-specific module for its id, and once more after each retry.
        const zrb_sim::device_profile demo = zrb_sim::device_profile::demo();
        int queries = 0;
        for (const auto& r : device.requests()) {
            const bool custom = r.module < demo.modules.size() && demo.modules.at(r.module).type_code() == 13;
            if (r.module == 0)
                queries += r.command != 3 && r.command != 5 && r.command != 7;
            else
                queries += r.command <= 2 || (custom && r.command == 20);
        }
        QCOMPARE(queries, minimum_queries(zrb_sim::device_profile::demo()) + retries);
        QCOMPARE(timer->interval(), interval);

        // Ticks go on while disconnected.
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ctx().connection_state, int(link_context::disconnected), 3000);
        QVERIFY(timer->isActive());
        log_event(QStringLiteral("проверка"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(log_lines().contains(QStringLiteral("проверка")), 3000);
    }

    // An answer already in the socket is read by the next tick even when that tick runs in the same
    // event-loop pass as a task longer than the interval (as a long paint does), before Qt itself
    // has looked at the socket. A busy machine may make the device process late; such a read is
    // told apart by when the device wrote the answer, and only then may discovery ask again.
    void answer_in_the_socket_is_read_after_a_long_task() {
        device_process device(0);
        const quint16 port = device.port();
        QVERIFY2(port != 0, device.output.constData());
        QVERIFY(device.warm_up(port));
        QTimer* timer = window->get_poll_timer();
        QCOMPARE(timer->interval(), 10);

        // Right after every third send, a 15 ms task waits behind a zero timer.
        int ticks = 0;
        QObject other_work;
        connect(timer, &QTimer::timeout, &other_work, [&] {
            if (ctx().link->state != link_base::opened || ++ticks % 3 != 0)
                return;
            QTimer::singleShot(0, &other_work, [] {
                QElapsedTimer held;
                held.start();
                while (held.elapsed() < 15) {
                }
            });
        });

        tick_recorder recorder(*window);
        connect_to(port, 0);
        QTRY_VERIFY_WITH_TIMEOUT(log_lines().contains(discovered), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ctx().packets_total >= 900, 60000);
        verdict v;
        judge_run(recorder, device, 0, v);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(v.faults() == 0, v.text().constData());
        // However late the device, most reads still find their answer waiting.
        QVERIFY2(v.checked >= v.reads / 2, v.text().constData());
        int retries = 0;
        check_retries(v, retries);
    }

    // The request packet is as large as the link in use can send: a settings block that does not
    // fit is refused and logged as postponed, and what fits goes out whole.
    void request_packet_fits_the_link_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("ceiling");
        QTest::newRow("serial frame over TCP") << 0 << 252;
        QTest::newRow("header frame") << 1 << 255;
    }
    void request_packet_fits_the_link() {
        QFETCH(int, protocol);
        QFETCH(int, ceiling);
        window->get_poll_timer()->stop();
        dev = std::make_unique<zrb_sim::device>(zrb_sim::device_profile::demo());
        server = std::make_unique<zrb_sim::tcp_server>(*dev, protocol);
        QVERIFY(server->listen());
        connect_to(server->port(), protocol);
        QCOMPARE(int(ctx().tx.get_capacity()), ceiling);
        for (int i = 0; i < 100 && !log_lines().contains(discovered); ++i)
            tick();
        QVERIFY(log_lines().contains(discovered));
        QCOMPARE(int(ctx().tx.get_capacity()), ceiling);

        auto* system = dynamic_cast<CZRB_module_base*>(window->get_structure().modules.at(0));
        QVERIFY(system);
        const QString postponed =
            QStringLiteral("Системный:  изменение настроек модуля отложено, т.к. буфер связи переполнен");
        const QString queued = QStringLiteral("Системный:  изменение настроек модуля...");

        // One byte too many for this link (count byte, record header, block).
        const QByteArray too_long(ceiling - 3, '\x11');
        system->set_settings(reinterpret_cast<const quint8*>(too_long.constData()), quint8(too_long.size()));
        window->flush_log();
        QCOMPARE(log_lines().last(), postponed);
        dev->clear_received();
        tick();
        for (const auto& r : dev->received())
            QVERIFY(r.command != 8);

        const QByteArray fitting(ceiling - 4, '\x22');
        system->set_settings(reinterpret_cast<const quint8*>(fitting.constData()), quint8(fitting.size()));
        window->flush_log();
        QCOMPARE(log_lines().last(), queued);
        dev->clear_received();
        tick();
        QCOMPARE(dev->received().size(), 1); // the state query found the packet full
        QCOMPARE(dev->received().at(0).command, quint8(8));
        QCOMPARE(dev->received().at(0).payload, fitting);
        QCOMPARE(ctx().packets_failed, 0);
    }

    // Counters of a very long run stop at their largest value; the loss is still told once and
    // the restoration when answers come back.
    void counters_saturate() {
        window->get_poll_timer()->stop();
        dev = std::make_unique<zrb_sim::device>(zrb_sim::device_profile::demo());
        server = std::make_unique<zrb_sim::tcp_server>(*dev, 0);
        QVERIFY(server->listen());
        connect_to(server->port(), 0);
        tick();
        tick();
        dev->set_fault(zrb_sim::fault::no_answer);
        tick(false); // takes the last answer
        const qint32 top = std::numeric_limits<qint32>::max();
        ctx().packets_total = top - 1;
        ctx().packets_failed = top - 1;
        ctx().error_series = top - 1;
        ctx().max_error_series = top - 1;

        for (int i = 0; i < 3; ++i)
            tick(false);
        QCOMPARE(ctx().packets_total, top);
        QCOMPARE(ctx().packets_failed, top);
        QCOMPARE(ctx().error_series, top);
        QCOMPARE(ctx().max_error_series, top);
        QCOMPARE(
            widget<QLabel>("ConnectionStatus_TxtLb")->text(),
            QStringLiteral("Пакетов всего: 2147483647, из них с ошибкой: 2147483647, макс. серия ошибок: "
                           "2147483647"));
        QVERIFY(!log_lines().contains(
            QStringLiteral("Соединение потеряно. Попытка восстановления соединения...")));

        dev->clear_faults();
        tick();
        tick();
        QCOMPARE(ctx().error_series, 0);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(log_lines().count(QStringLiteral("Соединение восстановлено")), 1);
    }
};

QTEST_MAIN(test_poll_exchange)
#include "test_poll_exchange.moc"
