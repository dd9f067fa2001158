/*
 * Runs the real main window against a simulated device served over TCP in the same process. The
 * poll timer is stopped, so tick calls screen_update itself and then spins the event loop until
 * the device's frame counter has moved and the framed answer, sized by the device observer, waits
 * on the window's socket. connect fills the Ethernet page through its widgets and presses the
 * connect button. The other helpers find widgets, read the log view, filter the device's received
 * requests and pre-fill the packets being built, so tests can probe room limits.
 */
#include "tests/harness/window_fixture.h"

#include "tests/harness/harness.h"

#include "discovery/module_page.h"
#include "link/link_eth.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace zrb_test {

namespace {
constexpr int settle_ms = 3000; // per tick; only reached when something is wrong
}

window_fixture::window_fixture(const zrb_sim::device_profile& profile, int protocol)
    : dev(std::make_unique<zrb_sim::device>(profile)), protocol(protocol) {
    zrb_sim::install_behaviours(*dev);
    dev->set_observer([this](const QByteArray&, const QByteArray& answer) {
        // Protocol 1 frames add 9 bytes around the payload and the others 5; an empty answer
        // expects no bytes.
        const int frame_overhead = this->protocol == 1 ? 9 : 5;
        expected_bytes = answer.isEmpty() ? 0 : answer.size() + frame_overhead;
    });
    window = std::make_unique<MainWindow>();
    // With the timer stopped, only tick() polls, so ticks can be counted exactly.
    window->get_poll_timer()->stop();
    window->show();
}

window_fixture::~window_fixture() {
    // The answer-room check reads the window's context, so it runs before the window is reset.
    if (window && dev)
        check_answer_room(*dev, window->get_context(), answers_may_overflow);
    window.reset(); // modules and link first, while the device still stands
    server.reset();
}

bool window_fixture::connect() {
    server = std::make_unique<zrb_sim::tcp_server>(*dev, protocol);
    if (!server->listen())
        return false;
    auto* eth = widget<QRadioButton>("Connection_EthSel_RdBtn");
    if (!eth)
        return false;
    eth->click();
    const char* ip[] = {"Connection_Settings_EthIP0_SpnBx", "Connection_Settings_EthIP1_SpnBx",
                        "Connection_Settings_EthIP2_SpnBx", "Connection_Settings_EthIP3_SpnBx"};
    const int octets[] = {127, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        widget<QSpinBox>(ip[i])->setValue(octets[i]);
    widget<QSpinBox>("Connection_Settings_EthPort_SpnBx")->setValue(server->port());
    widget<QComboBox>("Connection_Settings_EthPrototcolType_CmbBx")->setCurrentIndex(protocol);
    widget<QSpinBox>("Connection_Settings_EthModbasAddr_SpnBx")->setValue(zrb_sim::default_address);
    widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
    QElapsedTimer t;
    t.start();
    // Waits up to settle_ms for the socket and for the server's accepted connection; only the
    // socket's state decides the result.
    while ((!socket_ready() || server->connections() < 1) && t.elapsed() < settle_ms)
        QTest::qWait(1);
    return socket_ready();
}

bool window_fixture::discover(int limit) {
    const QString done = QStringLiteral("Структура устройства определена");
    const int before = log_lines().count(done);
    // Lines already holding the message are counted first, so an earlier discovery does not count;
    // success needs one more such line within limit ticks.
    return run_until([&] { return log_lines().count(done) > before; }, limit) >= 0;
}

__zrb_module::CZRB_module_interface* window_fixture::module(quint8 number) {
    auto& modules = window->get_structure().modules;
    // Indexed by module number; a number past the list gives null.
    return number < modules.size() ? modules[number] : nullptr;
}

QWidget* window_fixture::show_module(quint8 number) {
    auto* tabs = widget<QTabWidget>("CtrlSwitch_TabBx");
    if (!tabs)
        return nullptr;
    for (int i = 0; i < tabs->count(); ++i) {
        // Pages that carry no module are skipped.
        auto* m = module_of_page(tabs->widget(i));
        if (m && m->get_module_number() == number) {
            tabs->setCurrentIndex(i);
            return dynamic_cast<QWidget*>(m);
        }
    }
    return nullptr;
}

bool window_fixture::switch_on(quint8 number, int limit) {
    if (number >= dev->module_count() || !module(number))
        return false;
    // Sets the device's side to state 0 directly, then ticks until the program's model reports
    // state 0 from its own query.
    dev->module(number).state = 0;
    return run_until([&] { return module(number)->get_state() == 0; }, limit) >= 0;
}

bool window_fixture::socket_ready() const {
    auto* eth = dynamic_cast<link_eth*>(window->get_context().link);
    return eth && eth->get_socket().state() == QAbstractSocket::ConnectedState;
}

qint64 window_fixture::bytes_waiting() const {
    auto* eth = dynamic_cast<link_eth*>(window->get_context().link);
    return eth ? eth->get_socket().bytesAvailable() : 0;
}

void window_fixture::tick(int times) {
    for (int n = 0; n < times; ++n) {
        const quint64 before = dev->frames();
        // Whether this tick sends is judged before screen_update, and the socket is checked again
        // after it. If either check fails, events are processed once and the wait for an answer is
        // skipped.
        const bool sending = window->get_context().link->state == link_base::opened && socket_ready();
        expected_bytes = 0;
        window->screen_update();
        if (!sending || !socket_ready()) {
            QCoreApplication::processEvents();
            continue;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < settle_ms) {
            // Same stop rule as in the session harness: the frame counter has passed the mark and
            // the framed answer's bytes have arrived; settle_ms bounds a lost answer.
            if (dev->frames() > before && bytes_waiting() >= expected_bytes)
                break;
            QTest::qWait(1);
        }
    }
}

int window_fixture::run_until(const std::function<bool()>& done, int limit) {
    for (int n = 0; n < limit; ++n) {
        if (done())
            return n;
        tick();
    }
    return done() ? limit : -1;
}

QVector<zrb_sim::request_record> window_fixture::requests(int module, int command) const {
    QVector<zrb_sim::request_record> out;
    // -1 for either filter accepts every value.
    for (const auto& r : dev->received())
        if ((module < 0 || r.module == module) && (command < 0 || r.command == command))
            out.append(r);
    return out;
}

void window_fixture::leave_request_room(int free_bytes) {
    packet_buffer& tx = context().tx;
    static const quint8 filler[255] = {};
    // The 3 is the bytes a record takes beside its payload, so the packet ends with exactly
    // free_bytes free. With capacity 200, length 40 and free_bytes 10, the payload is 147. A
    // negative result adds nothing.
    const int payload = int(tx.get_capacity()) - int(tx.length()) - free_bytes - 3;
    if (payload >= 0)
        tx.add_record(250, 250, filler, quint8(payload));
}

bool window_fixture::hold_room_for_a_waiting_read() {
    link_context& ctx = context();
    // The +1 makes two such reads, each with its 3 bytes, overrun the room. With 100 bytes left,
    // half is 51 and each asks for 48, so 51 + 51 = 102 > 100: the first is queued and the second
    // has to wait.
    const int half = (ctx.answer_room() - link_context::state_answer_room) / 2 + 1;
    return ctx.queue(250, 90, nullptr, 0, half - 3, link_context::user) == link_context::queued &&
           ctx.queue(250, 91, nullptr, 0, half - 3) == link_context::answer_waits;
}

bool window_fixture::fill_answer_packet() {
    link_context& ctx = context();
    const int left = ctx.answer_room() - link_context::state_answer_room;
    // left - 3 plus its 3 bytes of overhead fills the room exactly, up to the share kept for the
    // state queries.
    return ctx.queue(250, 90, nullptr, 0, left - 3, link_context::user) == link_context::queued;
}

QStringList window_fixture::log_lines() const {
    // The log view is filled at the end of each tick; the lines still pending are not in it yet.
    QStringList lines;
    const auto* view = widget<QTextEdit>("SystemLog_TxtEdt");
    if (!view)
        return lines;
    for (const QString& l : view->toPlainText().split(QLatin1Char('\n')))
        if (!l.isEmpty())
            lines << l.mid(l.indexOf(QLatin1Char('\t')) + 1);
    return lines;
}

bool window_fixture::screenshot(const QString& name, QWidget* w) const {
    const QString folder = qEnvironmentVariable("ZRB_SCREENSHOTS");
    // With no folder set, nothing is saved and the result is false.
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    QWidget* target = w ? w : window.get();
    return target->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace zrb_test
