/*
 * Connects the program's exchange state to a simulated device without the main window. open starts
 * a pty or TCP server, opens the matching real link and resets the poll loop. Each tick then runs
 * that loop, whose settle hook spins the event loop until the device has counted a new frame and
 * the whole framed answer, sized by the device observer, is waiting on the link.
 */
#include "tests/harness/sim_session.h"

#include "tests/harness/harness.h"

#include "link/link_com.h"
#include "link/link_eth.h"

#include <QElapsedTimer>
#include <QtTest>

namespace zrb_test {

namespace {
constexpr int settle_ms = 3000; // per tick; only reached when something is wrong
}

sim_session::sim_session(const zrb_sim::device_profile& profile, transport how)
    : device(profile), loop(context, nullptr), how(how) {
    zrb_sim::install_behaviours(device);
    context.device = &structure;
    context.start_request();
    context.rx.attach(context.rx_bytes, packet_buffer::max_size, false);
    loop.settle = [this] { settle(); };
    // The framed size of the coming answer is the payload plus 9 bytes with the transaction
    // header, else plus 5; a 4-byte answer over the header frame gives 13. An empty answer waits
    // for no bytes.
    device.set_observer([this](const QByteArray&, const QByteArray& answer) {
        const int frame_overhead = this->how == tcp_header_frame ? 9 : 5;
        expected_bytes = answer.isEmpty() ? 0 : answer.size() + frame_overhead;
    });
}

sim_session::~sim_session() {
    check_answer_room(device, context, answers_may_overflow);
    structure.delete_modules();
    if (link)
        link->close();
}

bool sim_session::open() {
    if (how == serial_line) {
        pty = std::make_unique<zrb_sim::pty_server>(device);
        if (!pty->open())
            return false;
        // The link is owned before it is configured, so on each early false return the destructor
        // still closes it.
        auto* com = new link_com;
        link.reset(com);
        com_settings s{zrb_sim::default_address, 115200, 0, 0};
        com->configure(&s, sizeof s);
        if (!com->open_port(pty->path()))
            return false;
    } else {
        const int protocol = how == tcp_header_frame ? 1 : 0;
        tcp = std::make_unique<zrb_sim::tcp_server>(device, protocol);
        if (!tcp->listen())
            return false;
        auto* eth = new link_eth;
        link.reset(eth);
        eth_settings s{{127, 0, 0, 1}, tcp->port(), protocol, zrb_sim::default_address};
        eth->configure(&s, sizeof s);
        if (!eth->open(0))
            return false;
        QElapsedTimer t;
        t.start();
        // Waits for both ends, but only the client socket's state decides the result: a server
        // that has not yet counted the connection when the bound runs out does not fail open.
        while ((eth->get_socket().state() != QAbstractSocket::ConnectedState || tcp->connections() < 1) &&
               t.elapsed() < settle_ms)
            QTest::qWait(1);
        if (eth->get_socket().state() != QAbstractSocket::ConnectedState)
            return false;
    }
    loop.link = link.get();
    context.link = link.get();
    loop.connected();
    return true;
}

void sim_session::discover() {
    structure.delete_modules();
    discovery = new Cdevice_invetigator(&context, &tabs, &structure.reserved);
    structure.add_module(discovery);
    discovery->start();
}

qint64 sim_session::bytes_waiting() const {
    // The cast follows `how`, matching the link type open made; call only after open has
    // succeeded.
    if (how == serial_line)
        return static_cast<link_com*>(link.get())->get_port().bytesAvailable();
    return static_cast<link_eth*>(link.get())->get_socket().bytesAvailable();
}

void sim_session::settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < settle_ms) {
        // With expected_bytes at 0 (no answer), only the device's frame count has to pass the
        // mark.
        if (device.frames() > frames_before && bytes_waiting() >= expected_bytes)
            break;
        QTest::qWait(1);
    }
    frames_before = device.frames();
}

void sim_session::tick(int times) {
    for (int i = 0; i < times; ++i) {
        // Reset before each tick, so the frame mark and the observer's size both belong to this
        // tick's request.
        frames_before = device.frames();
        expected_bytes = 0;
        loop.tick();
    }
}

int sim_session::run_until(const std::function<bool()>& done, int limit) {
    for (int n = 0; n < limit; ++n) {
        if (done())
            return n;
        tick();
    }
    // A `done` that first holds after the last tick returns limit, not -1.
    return done() ? limit : -1;
}

} // namespace zrb_test
