#pragma once

#include "core/link_context.h"
#include "discovery/device_investigator.h"
#include "link/link_base.h"
#include "tests/harness/poll_loop.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QTabWidget>
#include <functional>
#include <memory>

namespace zrb_test {

// The program's side of a connection to the simulated device, without the main window: the
// device and its server, a real link, the exchange state, the module list, a tab widget for the
// module windows and the poll loop. Each tick waits (event loop running) until the device has
// handled the request and its answer, if any, has reached the link, so ticks count exactly.
//
//   sim_session s(profile, sim_session::tcp_serial_frame);
//   QVERIFY(s.open());
//   s.discover();
//   const int ticks = s.run_until([&] { return s.discovery->state() == 0; }, 500);
class sim_session {
public:
    enum transport { tcp_serial_frame, tcp_header_frame, serial_line };

    explicit sim_session(const zrb_sim::device_profile& profile, transport how = tcp_serial_frame);
    ~sim_session();
    sim_session(const sim_session&) = delete;
    sim_session& operator=(const sim_session&) = delete;

    // Starts the server and opens the link; false when either fails.
    bool open();
    // Deletes all modules, puts a new discovery object into the list and starts it.
    void discover();
    void tick(int times = 1);
    // Ticks until `done` (checked before each tick) or `limit` ticks; the ticks made, or -1.
    int run_until(const std::function<bool()>& done, int limit);

    zrb_sim::device device;
    QTabWidget tabs; // before the module list: the modules are deleted first
    device_structure structure;
    link_context context;
    std::unique_ptr<link_base> link;
    poll_loop loop;
    Cdevice_invetigator* discovery = nullptr;

    // The test wants answers left out for lack of room (or longer than their request declared);
    // otherwise any such answer fails the test when the fixture goes.
    bool answers_may_overflow = false;

private:
    void settle();
    qint64 bytes_waiting() const;

    transport how;
    std::unique_ptr<zrb_sim::tcp_server> tcp;
    std::unique_ptr<zrb_sim::pty_server> pty;
    quint64 frames_before = 0;
    int expected_bytes = 0;
};

} // namespace zrb_test
