/*
 * Keeps the device's module list, which owns its modules, and packs request records into the
 * transmit packet. Each record is packed within two limits: the link's request size and the answer
 * bytes it will cause. Room for the shown module's state and mode queries is kept in each packet.
 * A record too large to travel beside them is sent alone, or put off to head a following packet,
 * and the packet after such a one carries the state queries. An owner's request that finds no room
 * waits in a queue whose head holds room in later packets. start_request moves the records just
 * asked for into the in-flight set checked by answer_arrived.
 */
#include "core/link_context.h"

#include "core/module_interface.h"
#include "link/link_base.h"

#include <cstring>

device_structure::~device_structure() {
    delete_modules();
}

bool device_structure::add_module(__zrb_module::CZRB_module_interface* module) {
    // Adding B to [A, D] gives [A, B, D], so the discovery object stays last.
    if (modules.isEmpty())
        modules.append(module);
    else
        modules.insert(modules.size() - 1, module);
    return true;
}

void device_structure::delete_modules() {
    while (!modules.isEmpty()) {
        // The module leaves the list before it is deleted, so the list never holds a deleted
        // pointer while a destructor runs.
        __zrb_module::CZRB_module_interface* m = modules.takeLast();
        delete m;
    }
}

void link_context::start_request() {
    int capacity = packet_buffer::max_size;
    if (link)
        capacity = qBound(1, link->max_request_size(), int(packet_buffer::max_size));
    tx.attach(tx_bytes, quint16(capacity), true);

    // The records of the packet just sent become the in-flight ones whose answers are now awaited;
    // the new packet starts with none.
    in_flight = asked;
    in_flight_count = asked_count;
    asked_count = 0;
    answer_left = answer_capacity();
    state_room_kept = true;
    state_queries_in = false;
    after_alone = alone;
    alone = false;
    // Walking backwards keeps removeAt from skipping an entry. A request that is not asked for
    // again is dropped on the ninth packet, when its idle count passes 8.
    for (int i = waiting.size() - 1; i >= 0; --i)
        if (++waiting[i].idle_packets > waiting_packets)
            waiting.removeAt(i);
}

bool link_context::take_put_off() {
    // Refused while the packet already carries a record of its own, already holds the state
    // queries, or follows a packet that carried one; the state queries then get at least every
    // other packet.
    if (put_off.isEmpty() || alone || state_queries_in || after_alone)
        return false;
    const alone_record& r = put_off.first();
    // The user's actions of this interval came first; it waits for a packet that has its room.
    if (!place(r.module, r.command, reinterpret_cast<const quint8*>(r.payload.constData()),
               quint8(r.payload.size()), 3 + r.answer_size))
        return false;
    // The record leaves the queue only once placed; on failure it stays first for a later packet.
    put_off.removeFirst();
    alone = true;
    state_room_kept = false;
    return true;
}

void link_context::leave_out_state_queries() {
    state_room_kept = false;
    after_alone = false;
    take_put_off();
}

int link_context::answer_capacity() const {
    const int ceiling = link ? link->max_answer_size() : int(packet_buffer::max_size);
    // The count byte is taken off: a link limit of 64 gives 63.
    return qBound(1, ceiling, int(packet_buffer::max_size)) - 1;
}

int link_context::request_capacity() const {
    const int ceiling = link ? link->max_request_size() : int(packet_buffer::max_size);
    return qBound(1, ceiling, int(packet_buffer::max_size)) - 1;
}

bool link_context::fits_beside_state_queries(int need, int record) const {
    return need <= answer_capacity() - state_answer_room && record <= request_capacity() - state_request_room;
}

link_context::placement link_context::decide(quint8 module, quint8 command, quint8 length, int answer_size,
                                             asker who) const {
    // Three record bytes plus the answer, clamped to 0..252, so need is at most 255.
    const int need = 3 + qBound(0, answer_size, 252);
    const int record = 3 + int(length);
    if (need > answer_capacity())
        return never;
    if (record > request_capacity())
        return full; // a write too long for the link: postponed, as with a full packet
    const int request_left = int(tx.get_capacity()) - int(tx.length());
    // Only an owner respects room held for the head of the waiting queue; a user's action may take
    // it.
    const room held = who == owner ? held_for_others(module, command) : room{};

    // For example, with an answer capacity of 63, the state queries' 8 bytes leave 55, so a
    // request that needs 58 must travel without them.
    if (!fits_beside_state_queries(need, record)) {
        // A packet of its own, while the state queries and nothing else large are in this one.
        if (who == user) {
            // The user's actions go out in their order or are postponed aloud: never kept back.
            if (!state_queries_in && !alone && need <= answer_left && record <= request_left)
                return place_alone;
            return full;
        }
        // An owner's goes in the next free packet otherwise. The packet after such a one carries
        // the state queries, so that a block asked for on every tick cannot keep them out.
        if (is_put_off(module, command))
            return try_later;
        if (!state_queries_in && !alone && !after_alone && put_off.isEmpty() &&
            need <= answer_left - held.answer && record <= request_left - held.request)
            return place_alone;
        if (put_off.size() >= max_put_off)
            return try_later;
        return put_off_next;
    }

    // Once a packet carries a record of its own, no room is kept for the state queries.
    const bool keep_state_room = state_room_kept && !alone;
    // Short of either room, an owner waits and holds both rooms in the following packets: what
    // other modules queue on every tick cannot keep it out for ever.
    if (need > answer_left - (keep_state_room ? state_answer_room : 0) - held.answer)
        return who == owner ? wait : full;
    if (record > request_left - (keep_state_room ? state_request_room : 0) - held.request)
        return who == owner ? wait_request : full;
    return place_now;
}

bool link_context::can_queue(quint8 module, quint8 command, quint8 length, int answer_size, asker who) const {
    const placement p = decide(module, command, length, answer_size, who);
    // The results that wait, try later, find the packet full or never fit all give false.
    return p == place_now || p == place_alone || p == put_off_next;
}

link_context::queue_result link_context::queue(quint8 module, quint8 command, const quint8* payload,
                                               quint8 length, int answer_size, asker who) {
    const int need = 3 + qBound(0, answer_size, 252);
    switch (decide(module, command, length, answer_size, who)) {
    case never:
        return answer_never_fits;
    case wait:
        wait_for_room(module, command, need, 3 + int(length));
        return answer_waits;
    case wait_request:
        wait_for_room(module, command, need, 3 + int(length));
        return request_waits;
    case try_later:
        return answer_waits;
    case full:
        return packet_full;
    case put_off_next: {
        QByteArray bytes(int(length), '\0');
        if (payload && length > 0)
            std::memcpy(bytes.data(), payload, length);
        // The clamped answer size is stored as need - 3; take_put_off adds the 3 back.
        put_off.append(alone_record{module, command, need - 3, bytes});
        // A put-off record no longer holds room in the waiting queue.
        stop_waiting(module, command);
        return queued;
    }
    case place_alone:
        // place can still fail when the packet buffer refuses the record, so the alone flag is set
        // only after a success.
        if (!place(module, command, payload, length, need))
            return packet_full;
        alone = true;
        state_room_kept = false;
        return queued;
    case place_now:
        break;
    }
    return place(module, command, payload, length, need) ? queued : packet_full;
}

void link_context::queue_state_queries(quint8 module, bool mode_too) {
    // A put-off record placed here takes the state queries' room, and they are left out of this
    // packet.
    if (take_put_off() || !state_room_kept)
        return; // a record too large to travel beside them goes in this packet
    state_room_kept = false;
    state_queries_in = true;
    // Each query is a bare record with a one-byte answer: 3 + 1 bytes, matching half of
    // state_answer_room.
    place(module, 3, nullptr, 0, 3 + 1);
    if (mode_too)
        place(module, 5, nullptr, 0, 3 + 1);
}

bool link_context::place(quint8 module, quint8 command, const quint8* payload, quint8 length, int need) {
    // Both rooms are checked before the buffer is touched, so a refusal leaves the packet and
    // answer_left unchanged.
    if (need > answer_left || 3 + int(length) > int(tx.get_capacity()) - int(tx.length()) ||
        !tx.add_record(module, command, payload, length))
        return false;
    answer_left -= need;
    stop_waiting(module, command);
    if (asked_count < max_records)
        asked[size_t(asked_count++)] = asked_answer{module, command, quint8(need - 3), false};
    return true;
}

link_context::room link_context::held_for_others(quint8 module, quint8 command) const {
    if (waiting.isEmpty())
        return {};
    const waiting_request& head = waiting.first();
    // The head does not see room held against itself, so it can use that room.
    if (head.module == module && head.command == command)
        return {};
    return {head.need, head.record};
}

void link_context::wait_for_room(quint8 module, quint8 command, int need, int record) {
    // Asking again refreshes the sizes and resets the idle count, so a request never has two
    // entries.
    for (waiting_request& w : waiting)
        if (w.module == module && w.command == command) {
            w.need = need;
            w.record = record;
            w.idle_packets = 0;
            return;
        }
    // With 16 requests already waiting, a new one is not recorded and holds no room.
    if (waiting.size() < max_waiting)
        waiting.append(waiting_request{module, command, need, record, 0});
}

void link_context::stop_waiting(quint8 module, quint8 command) {
    for (int i = 0; i < waiting.size(); ++i)
        if (waiting.at(i).module == module && waiting.at(i).command == command) {
            waiting.removeAt(i);
            return;
        }
}

bool link_context::is_put_off(quint8 module, quint8 command) const {
    for (const alone_record& r : put_off)
        if (r.module == module && r.command == command)
            return true;
    return false;
}

void link_context::answer_arrived(quint8 module, quint8 command, int length) {
    for (int i = 0; i < in_flight_count; ++i) {
        asked_answer& a = in_flight[size_t(i)];
        // The first entry that has not yet arrived matches, so a command asked twice in one packet
        // matches its entries in order.
        if (a.arrived || a.module != module || a.command != command)
            continue;
        a.arrived = true;
        if (length > a.size) {
            count(answers_over_declared);
            // The module number goes in the high byte and the command in the low byte, e.g. module
            // 2 and command 5 give 0x0205.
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
    // Each key is reported once, until restart_counters clears the set.
    if (never_fits.contains(key))
        return false;
    never_fits.insert(key);
    return true;
}
