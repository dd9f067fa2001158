#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>
#include <QVector>
#include <limits>

namespace zrb_sim {

// The telemetry module: channels from the profile's "values" {"channels": [{"name", "unit",
// "decimals", "value", "step", "min", "max"}]}; names and units go out in Windows-1251; each
// value moves by `step` every few request packets, turning back at `min` and `max`. A query
// about a channel the module lacks is not answered as such ("not supported").
class telemetry_behaviour : public module_behaviour {
public:
    static constexpr int steady_packets = 10; // request packets between two value steps

    struct channel {
        QByteArray name; // Windows-1251
        QByteArray unit;
        quint8 decimals = 0;
        qint32 value = 0;
        qint32 step = 0;
        qint32 min = std::numeric_limits<qint32>::min();
        qint32 max = std::numeric_limits<qint32>::max();
    };

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    QVector<channel> channels;
    bool moving = true;

private:
    void configure(const module_state& module);

    bool configured = false;
    quint64 packets = 0;
};

} // namespace zrb_sim
