#pragma once

#include "core/packet.h"

#include <QByteArray>
#include <QSet>
#include <QVector>
#include <array>
#include <limits>

class link_base;
namespace __zrb_module {
class CZRB_module_interface;
}

// The connected device's modules by module number, and the module of the shown tab.
struct device_structure {
    quint8 current_module = 0;
    void* reserved = nullptr; // its address is the opaque owner data handed to discovery
    QVector<__zrb_module::CZRB_module_interface*> modules;

    device_structure() = default;
    ~device_structure();
    // The list owns its modules: a copy would delete them twice.
    device_structure(const device_structure&) = delete;
    device_structure& operator=(const device_structure&) = delete;

    // Inserts before the last entry (the discovery object); into an empty list it becomes the only one.
    bool add_module(__zrb_module::CZRB_module_interface* module);
    // Deletes last first; each element leaves the list before it is deleted.
    void delete_modules();
};

// The exchange state shared by the main window and every module.
struct link_context {
    enum connection { connected = 0, no_connection = 1, disconnected = 2 };

    packet_buffer tx; // first member: holders of a link_context queue their records here
    packet_buffer rx;
    device_structure* device = nullptr;
    link_base* link = nullptr;
    qint32 connection_state = disconnected;
    quint8 rx_bytes[packet_buffer::max_size] = {};
    quint8 tx_bytes[packet_buffer::max_size] = {};
    quint8 disconnect_requested = 0;
    qint32 packets_total = 0;
    qint32 packets_failed = 0;
    qint32 max_error_series = 0;
    qint32 error_series = 0;
    quint8 skip_receive = 1;

    // The counters stop at their largest value instead of overflowing on a long run.
    static void count(qint32& counter) {
        if (counter < std::numeric_limits<qint32>::max())
            ++counter;
    }

    // A fresh, empty request packet that the current link can carry whole: a record that does not
    // fit is refused when it is queued (and logged as postponed), not lost with the whole packet.
    // The requests of the packet just sent become the ones whose answers are awaited.
    void start_request();

    // Every request names the answer it may bring (exact where the module knows it, the most the
    // command can bring where the device decides); the answers asked for in one packet must fit
    // the link's answer packet too, or the device leaves some out.
    //   queued             in the packet (or, for an owner's record that needs a packet of its
    //                      own, put off to the next one, which carries it without the state and
    //                      mode queries)
    //   packet_full        no room for it in this packet, or a record longer than the link's
    //                      request packet; nothing is kept (the caller logs it as postponed)
    //   answer_waits       an owner's request without answer room: nothing queued, the owner asks
    //                      again later and the room is held for it in the following packets (or
    //                      it is already put off)
    //   request_waits      an owner's request without request room: it waits the same way, and is
    //                      reported as postponed like a full packet
    //   answer_never_fits  its answer exceeds even an empty answer packet on this link
    // Who asks tells what happens to a request turned away. An owner (a fetch or a poll) asks again
    // on its own pacing, so it may wait for room. A user's action is asked once: it may take room
    // held for a waiting request (that one waits a packet more) and never waits itself; it goes in
    // this packet or is postponed, so the user's requests keep the order of the user's actions.
    enum queue_result { queued, packet_full, answer_waits, request_waits, answer_never_fits };
    enum asker { owner, user };
    queue_result queue(quint8 module, quint8 command, const quint8* payload, quint8 length, int answer_size,
                       asker who = owner);
    // True when queue() with these values would take the request now (in this packet or, for an
    // owner's record that needs a packet of its own, the next one); nothing changes.
    bool can_queue(quint8 module, quint8 command, quint8 length, int answer_size, asker who) const;
    // The shown module's state query (3) and, when it is on, its mode query (5): their room is kept
    // in every packet, except one that carries a record too large to travel beside them (never two
    // packets in a row). Such a record that was put off goes here, in place of them, when the
    // packet still has its room.
    void queue_state_queries(quint8 module, bool mode_too);
    // This packet carries no state queries (one built outside the poll loop).
    void leave_out_state_queries();
    // True when this packet carries a record that leaves no room for the state and mode queries.
    bool carries_alone() const { return alone; }
    // The same of the packet sent last.
    bool sent_alone() const { return after_alone; }
    // Answer bytes (records included) still free in the answer packet being asked for.
    int answer_room() const { return answer_left; }
    // The link's answer packet less its count byte.
    int answer_capacity() const;
    // The link's request packet less its count byte.
    int request_capacity() const;
    // An answer record came for the packet sent last: one longer than its request declared is
    // counted (and reported once per module and command); such an answer can push others out.
    void answer_arrived(quint8 module, quint8 command, int length);
    // True the first time for a module and command whose answer never fits (to be logged once).
    bool first_never_fits(quint8 module, quint8 command);

    // What the state and mode queries take: two bare records, two one-byte answers.
    static constexpr int state_request_room = 2 * 3;
    static constexpr int state_answer_room = 2 * (3 + 1);

    qint32 answers_over_declared = 0;

    // A new exchange: the counters from zero, and the first tick sends without reading.
    void restart_counters() {
        packets_total = 0;
        packets_failed = 0;
        max_error_series = 0;
        error_series = 0;
        skip_receive = 1;
        asked_count = 0;
        in_flight_count = 0;
        waiting.clear();
        put_off.clear();
        alone = false;
        never_fits.clear();
    }

private:
    struct asked_answer {
        quint8 module;
        quint8 command;
        quint8 size;
        bool arrived;
    };
    struct waiting_request {
        quint8 module;
        quint8 command;
        int need;         // answer bytes, its record's included
        int record;       // request bytes
        int idle_packets; // packets since its owner last asked for it
    };
    struct room {
        int answer = 0;
        int request = 0;
    };
    struct alone_record {
        quint8 module;
        quint8 command;
        int answer_size;
        QByteArray payload;
    };
    static constexpr int max_records = packet_buffer::max_size / 3;
    static constexpr int max_waiting = 16;
    static constexpr int max_put_off = 4;
    // A waiting request that is not asked for again within this many packets gives up its place
    // (its owner no longer needs it).
    static constexpr int waiting_packets = 8;

    enum placement { place_now, place_alone, put_off_next, wait, wait_request, try_later, full, never };
    placement decide(quint8 module, quint8 command, quint8 length, int answer_size, asker who) const;
    bool fits_beside_state_queries(int need, int record) const;
    bool place(quint8 module, quint8 command, const quint8* payload, quint8 length, int need);
    room held_for_others(quint8 module, quint8 command) const;
    void wait_for_room(quint8 module, quint8 command, int need, int record);
    void stop_waiting(quint8 module, quint8 command);
    bool is_put_off(quint8 module, quint8 command) const;
    bool take_put_off();

    int answer_left = packet_buffer::max_size - 1;
    bool state_room_kept = true;   // the state and mode queries are still to come in this packet
    bool state_queries_in = false; // they are in it
    bool alone = false;
    bool after_alone = false; // the packet sent last carried such a record
    std::array<asked_answer, max_records> asked{};
    int asked_count = 0;
    std::array<asked_answer, max_records> in_flight{};
    int in_flight_count = 0;
    QVector<waiting_request> waiting; // first come, first served: only the head holds room
    QVector<alone_record> put_off;    // each goes first in a packet of its own, in this order
    QSet<quint16> never_fits;
    QSet<quint16> over_declared_reported;
};
