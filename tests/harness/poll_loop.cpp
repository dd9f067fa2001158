#include "tests/harness/poll_loop.h"

#include "app/mainwindow.h"

namespace zrb_test {

void poll_loop::connected() {
    context.connection_state = link_context::no_connection;
    context.disconnect_requested = 0;
    context.restart_counters();
    context.link = link;
    context.start_request();
    ticks = 0;
}

void poll_loop::tick() {
    if (!link || link->state == link_base::closed)
        return;
    ++ticks;
    context.link = link;
    // The main window's own steps, so that window-less sessions poll exactly as the program does.
    MainWindow::receive_step(context);
    link_context::count(context.packets_total);
    MainWindow::queue_step(context);
    link->send(context.tx.data(), context.tx.length());
    context.start_request();
    if (settle)
        settle();
}

} // namespace zrb_test
