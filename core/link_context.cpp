#include "core/link_context.h"

#include "core/module_interface.h"
#include "link/link_base.h"

device_structure::~device_structure() {
    delete_modules();
}

bool device_structure::add_module(__zrb_module::CZRB_module_interface* module) {
    if (modules.isEmpty())
        modules.append(module);
    else
        modules.insert(modules.size() - 1, module);
    return true;
}

void device_structure::delete_modules() {
    while (!modules.isEmpty()) {
        __zrb_module::CZRB_module_interface* m = modules.takeLast();
        delete m;
    }
}

void link_context::start_request() {
    int capacity = packet_buffer::max_size;
    if (link)
        capacity = qBound(1, link->max_request_size(), int(packet_buffer::max_size));
    tx.attach(tx_bytes, quint16(capacity), true);

    in_flight = asked;
    in_flight_count = asked_count;
    asked_count = 0;
    answer_left = answer_capacity();
    if (!waiting.isEmpty() && ++waiting.first().packets > waiting_packets)
        waiting.removeFirst();
}

int link_context::answer_capacity() const {
    const int ceiling = link ? link->max_answer_size() : int(packet_buffer::max_size);
    return qBound(0, ceiling, int(packet_buffer::max_size)) - 1;
}

link_context::queue_result link_context::queue(quint8 module, quint8 command, const quint8* payload,
                                               quint8 length, int answer_size, bool one_shot) {
    const int need = 3 + qBound(0, answer_size, 252);
    if (need > answer_capacity())
        return answer_never_fits;
    if (need > answer_left - (one_shot ? 0 : held_for_others(module, command))) {
        wait_for_room(module, command, need);
        return answer_waits;
    }
    if (!tx.add_record(module, command, payload, length))
        return packet_full;
    answer_left -= need;
    stop_waiting(module, command);
    if (asked_count < max_records)
        asked[size_t(asked_count++)] = asked_answer{module, command, quint8(need - 3), false};
    return queued;
}

int link_context::held_for_others(quint8 module, quint8 command) const {
    if (waiting.isEmpty())
        return 0;
    const waiting_request& head = waiting.first();
    return head.module == module && head.command == command ? 0 : head.need;
}

void link_context::wait_for_room(quint8 module, quint8 command, int need) {
    for (waiting_request& w : waiting)
        if (w.module == module && w.command == command) {
            w.need = need;
            return;
        }
    if (waiting.size() < max_waiting)
        waiting.append(waiting_request{module, command, need, 0});
}

void link_context::stop_waiting(quint8 module, quint8 command) {
    for (int i = 0; i < waiting.size(); ++i)
        if (waiting.at(i).module == module && waiting.at(i).command == command) {
            waiting.removeAt(i);
            return;
        }
}

void link_context::answer_arrived(quint8 module, quint8 command, int length) {
    for (int i = 0; i < in_flight_count; ++i) {
        asked_answer& a = in_flight[size_t(i)];
        if (a.arrived || a.module != module || a.command != command)
            continue;
        a.arrived = true;
        if (length > a.size) {
            count(answers_over_declared);
            const quint16 key = quint16(module << 8 | command);
            if (!over_declared_reported.contains(key)) {
                over_declared_reported.insert(key);
                qWarning("answer of module %d to command %d: %d bytes where %d were expected", module,
                         command, length, a.size);
            }
        }
        return;
    }
}

bool link_context::first_never_fits(quint8 module, quint8 command) {
    const quint16 key = quint16(module << 8 | command);
    if (never_fits.contains(key))
        return false;
    never_fits.insert(key);
    return true;
}
