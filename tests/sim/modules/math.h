#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace zrb_sim {

// Status bits of a mathematics result as the simulated device reports them.
constexpr quint16 math_status_division_by_zero = 0x0001;
constexpr quint16 math_status_invalid_instruction = 0x0002;

struct math_run_result {
    qint64 value = 0;
    quint16 status = 0;
};

// Runs a 232-byte mathematics program block the way the device does: temporaries 0 to 5 (0 the
// accumulator), constants 40 + i, variables 80 + n (read through `variable`), 120 the result.
// Arithmetic wraps in 64 bits; sine and cosine take 10^-dp degrees and give 10^-dp. The run stops
// at RET, after the 50th slot, or at the first fault (division by zero, an unknown opcode or an
// operand that names nothing), which sets its status bit and keeps the result moved before it.
// A block of another size is an invalid program.
math_run_result run_math_program(const QByteArray& block, const std::function<qint64(int n)>& variable);

// The mathematics module (type 12). Everything it plays comes from the module's values, which the
// profile's "values" object fills and tests may change at any time:
//   "results", "device_axes", "sync_axes"  the answer to command 22
//   "$n"                                   variable n of the program (missing: 0)
//   "result<i>", "status<i>"               result i > 0 and its status word (missing: 0)
//   "count_packets"                        n: variable n counts the request packets
// Command 21 [0] runs the module's current program (the block of commands 7 and 8) over the
// variables; an index at or past "results", or a request of another length, is refused.
struct math_behaviour : module_behaviour {
    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    static QString variable_key(int n) { return QStringLiteral("$%1").arg(n); }
};

} // namespace zrb_sim
