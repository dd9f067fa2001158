// The sensor module's types as the device plays them, each a submodule behaviour of the sensor
// (type 1) that acts while it is the module's mode: the incremental encoder zeroes the axis and
// runs the reference-mark search; the absolute types make the raw value wrap at their data bits.
#include "tests/sim/modules/sensor.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {

namespace {

constexpr quint16 search_possible = 1u << 9;
constexpr quint16 search_running = 1u << 11;

QByteArray result(bool ok) {
    return QByteArray(1, char(ok ? accept_byte : refuse_byte));
}

sensor_behaviour* axis_of(module_state& m) {
    return dynamic_cast<sensor_behaviour*>(m.behaviour.get());
}

// Byte `offset` of the active type's settings block, or `fallback` when the block is shorter.
int block_byte(module_state& m, int offset, int fallback) {
    const QByteArray* block = m.active_submodule_settings();
    return block && block->size() > offset ? quint8(block->at(offset)) : fallback;
}

// Type 0: 63 zeroes the raw coordinate; 60 starts a search (refused without a reference mark in
// the block, byte 0), which runs for `search_packets` packets with status bit 11 and then finds
// the mark (bit 9 clears: no further search); 62 stops a running search, refused otherwise.
struct incremental_behaviour : module_behaviour {
    static constexpr int search_packets = 20;
    int search_left = 0;

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        sensor_behaviour* axis = axis_of(m);
        if (!axis)
            return false;
        switch (r.command) {
        case 63:
            axis->position = 0;
            answer = result(r.payload.isEmpty());
            return true;
        case 60: {
            const bool ok = r.payload.isEmpty() && block_byte(m, 0, 0) != 0 && search_left == 0;
            if (ok) {
                search_left = search_packets;
                axis->status |= search_running;
            }
            answer = result(ok);
            return true;
        }
        case 62: {
            const bool ok = r.payload.isEmpty() && search_left > 0;
            if (ok) {
                search_left = 0;
                axis->status &= quint16(~search_running);
            }
            answer = result(ok);
            return true;
        }
        default:
            return false;
        }
    }

    void tick(module_state& m) override {
        sensor_behaviour* axis = axis_of(m);
        if (!axis || search_left == 0 || --search_left > 0)
            return;
        axis->status &= quint16(~(search_running | search_possible));
    }
};

// An absolute type: the raw value is `bits` wide, read from byte `offset` of the block (or fixed
// when `offset` is negative).
template <int offset, int fixed_bits> struct wrapping_behaviour : module_behaviour {
    bool handle(module_state&, const request_record&, QByteArray&) override { return false; }
    void tick(module_state& m) override {
        if (sensor_behaviour* axis = axis_of(m))
            axis->raw_bits = offset < 0 ? fixed_bits : block_byte(m, offset, 0);
    }
};

} // namespace

void behaviours_sensor_types_sim(behaviour_registry& r) {
    r.add_submodule<incremental_behaviour>(1, 0);
    r.add_submodule<wrapping_behaviour<2, 0>>(1, 1);   // SSI: data bits in byte 2
    r.add_submodule<wrapping_behaviour<-1, 16>>(1, 3); // analog: a 16-bit converter
    r.add_submodule<wrapping_behaviour<0, 0>>(1, 4);   // BiSS-B: data bits in byte 0
}

} // namespace zrb_sim
