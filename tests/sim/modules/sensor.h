#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QVector>
#include <array>

namespace zrb_sim {

// The sensor module (type 1) as the device plays it: an axis that moves by `speed` per request
// packet while the module is on, its coordinate per coordinate system, offsets, a saved position
// behind the guard value, and a correction table of at most 255 points. Commands from 60 on are
// left to the active submodule's behaviour (registered per sensor type).
//
// Profile values: "position" (raw start), "speed", "status" (status word), "table" ([[coordinate,
// correction], ...]).
struct sensor_behaviour : module_behaviour {
    static constexpr quint16 guard = 0x5AA5;
    static constexpr int table_capacity = 255;
    struct point {
        qint64 coordinate = 0;
        qint64 correction = 0;
    };

    qint64 position = 0;
    qint64 speed = 0;
    quint16 status = 0;
    std::array<qint64, 4> origin{}; // of G52, G53, G54 by system code; raw has none
    qint64 saved_position = 0;
    bool saved = false;
    QVector<point> table;
    QVector<point> stored_table;

    // Width of the active sensor type's raw value, set by its behaviour on every packet (0: none).
    int raw_bits = 0;
    qint64 raw() const {
        return raw_bits > 0 && raw_bits < 64 ? position & ((qint64(1) << raw_bits) - 1) : position;
    }
    // The coordinate in `system` (0 raw, 1 G52, 2 G53, 3 G54).
    qint64 coordinate(quint8 system) const { return system == 0 ? raw() : raw() - origin[system]; }

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

private:
    void load(const module_state& module);
    bool loaded = false;
};

} // namespace zrb_sim
