#include "tests/harness/poll_loop.h"

#include "core/module_interface.h"
#include "tests/harness/harness.h"

namespace zrb_test {

void poll_loop::connected() {
    context.connection_state = link_context::no_connection;
    context.disconnect_requested = 0;
    context.restart_counters();
    context.tx.attach(context.tx_bytes, packet_buffer::max_size, true);
    ticks = 0;
}

void poll_loop::tick() {
    if (!link || link->state == link_base::closed)
        return;
    ++ticks;
    if (context.skip_receive) {
        context.skip_receive = 0;
    } else {
        context.rx.attach(context.rx_bytes, packet_buffer::max_size, false);
        const int n = link->receive(context.rx_bytes);
        if (n > 0) {
            context.error_series = 0;
            context.connection_state = link_context::connected;
            dispatch_answers(context, n);
        } else {
            ++context.packets_failed;
            if (++context.error_series > context.max_error_series)
                context.max_error_series = context.error_series;
            if (context.error_series == 30)
                context.connection_state = link_context::no_connection;
        }
    }
    ++context.packets_total;
    const quint8 shown = context.device->current_module;
    context.tx.add_record(shown, 3);
    auto& modules = context.device->modules;
    if (shown < modules.size() && modules[shown] && modules[shown]->get_state() == 0 &&
        context.connection_state == link_context::connected)
        context.tx.add_record(shown, 5);
    for (int i = 0; i < modules.size(); ++i)
        if (modules[i])
            modules[i]->periodic_request();
    link->send(context.tx.data(), context.tx.length());
    context.tx.attach(context.tx_bytes, packet_buffer::max_size, true);
    if (settle)
        settle();
}

} // namespace zrb_test
