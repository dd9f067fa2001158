#pragma once

#include "core/link_context.h"
#include "link/link_base.h"

#include <functional>

namespace zrb_test {

// What the main window's poll tick does with the exchange state, over a real link and without
// any window, through the window's own steps (MainWindow::receive_step and queue_step): receive
// and dispatch the previous answer (not on the first tick after a connect), queue command 3 for
// the shown module (and 5 when it is on and answers arrive), let every module queue its requests,
// send, and start a fresh packet. `settle` runs after each send, to
// let the event loop carry the request to the device and its answer back before the next tick.
class poll_loop {
public:
    poll_loop(link_context& context, link_base* link) : context(context), link(link) {}

    // A connect: counters cleared, an empty packet, the first tick sends without receiving.
    void connected();
    void tick();

    std::function<void()> settle;
    link_context& context;
    link_base* link;
    int ticks = 0;
};

} // namespace zrb_test
