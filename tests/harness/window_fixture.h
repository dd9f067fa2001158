#pragma once

#include "app/mainwindow.h"
#include "core/module_interface.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace zrb_test {

// The real main window over TCP against the simulated device in this process, its poll timer
// stopped: each tick() runs the window's own poll tick and then the event loop until the device
// has answered and its answer has arrived, so tests count ticks exactly.
//
//   window_fixture f;                                   // the demo device; or window_fixture(profile)
//   QVERIFY(f.connect_and_discover());
//   auto* w = f.show_module_as<module_io_wnd>(2);       // its tab selected
//   QVERIFY(f.switch_on(2));                            // on in the device and in the model
//   QVERIFY(f.run_until([&] { return f.widget<QSpinBox>("IO_x_SpnBx")->isEnabled(); }, 50) >= 0);
//   f.widget<QPushButton>("IO_port_StateChange_Btn")->click();
//   f.tick(2);
//   QCOMPARE(f.requests(2, 4).size(), 1);               // what the device got
//   f.screenshot("io_on");                              // into $ZRB_SCREENSHOTS/io_on.png if set
class window_fixture {
public:
    // `protocol`: the Ethernet frame form, 0 (serial frame) or 1 (transaction header).
    explicit window_fixture(const zrb_sim::device_profile& profile = zrb_sim::device_profile::demo(),
                            int protocol = 0);
    ~window_fixture();
    window_fixture(const window_fixture&) = delete;
    window_fixture& operator=(const window_fixture&) = delete;

    // Starts the device's server, fills the Ethernet page and presses "Подключить"; true once the
    // TCP connection stands. Discovery starts with it.
    bool connect();
    // Ticks until discovery logs "Структура устройства определена" (at most `limit` ticks).
    bool discover(int limit = 400);
    bool connect_and_discover() { return connect() && discover(); }

    // Selects the tab of module `number`; its window, or null when it has no tab.
    QWidget* show_module(quint8 number);
    template <class W> W* show_module_as(quint8 number) { return dynamic_cast<W*>(show_module(number)); }
    // The program's model of module `number` (null past the list).
    __zrb_module::CZRB_module_interface* module(quint8 number);
    // Switches module `number` on in the device and ticks until the program has seen it (the module
    // must be the shown one: only its state is asked).
    bool switch_on(quint8 number, int limit = 50);

    void tick(int times = 1);
    // Ticks until `done` (checked before each tick) or `limit` ticks; the ticks made, or −1.
    int run_until(const std::function<bool()>& done, int limit);

    // A widget of the main window (tabs included) by object name; null, with a warning, when absent.
    template <class T> T* widget(const QString& name) const {
        T* w = window->findChild<T*>(name);
        if (!w)
            qWarning("window_fixture: no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return w;
    }
    template <class T> T* widget(const char* name) const { return widget<T>(QString::fromLatin1(name)); }

    // Requests the device received, optionally only those for one module and/or command.
    QVector<zrb_sim::request_record> requests(int module = -1, int command = -1) const;
    void clear_requests() { dev->clear_received(); }
    // The log view's lines without their time stamps.
    QStringList log_lines() const;
    // Fills the request packet being built with a record for a module the device does not have, so
    // that `free_bytes` bytes stay free in it.
    void leave_request_room(int free_bytes);
    // Puts into the packet being built a user's read for a module the device does not have, and a
    // fetch for it that finds no room beside it and so holds that room; true when it came out so.
    bool hold_room_for_a_waiting_read();
    // Fills the answer packet being asked for up to the room kept for the state queries, with a
    // user's read for a module the device does not have; true when it came out so.
    bool fill_answer_packet();

    // When the environment variable ZRB_SCREENSHOTS names a folder: saves a picture of `w` (the
    // main window by default) there as <name>.png and gives true.
    bool screenshot(const QString& name, QWidget* w = nullptr) const;

    zrb_sim::device& device() { return *dev; }
    MainWindow& main_window() { return *window; }
    link_context& context() { return window->get_context(); }

    // The test wants answers left out for lack of room (or longer than their request declared);
    // otherwise any such answer fails the test when the fixture goes.
    bool answers_may_overflow = false;

private:
    bool socket_ready() const;
    qint64 bytes_waiting() const;

    std::unique_ptr<zrb_sim::device> dev;
    std::unique_ptr<zrb_sim::tcp_server> server;
    std::unique_ptr<MainWindow> window;
    int protocol;
    int expected_bytes = 0;
};

} // namespace zrb_test
