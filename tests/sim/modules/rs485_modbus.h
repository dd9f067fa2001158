#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>
#include <QtGlobal>

namespace zrb_sim {

// The Modbus port of the RS-485 module (submodule code 0) with one slave on its line. The port's
// block goes through the common commands 9 and 10; besides:
//   60  the port's error counter, 4 bytes little-endian;   61  resets it (accepted)
//   63  a request frame: accepted only while the port is master (block byte 0 = 1); the slave
//       answers it at once. A refused frame leaves no result: 62 then gives 12.
//   62  the status of the last frame, int32 little-endian: 11 done, 9 no such slave
//   64  the slave's response frame without CRC (empty when there is none)
// The slave (address `slave`, the module's profile value "modbus_slave", else 17) holds 2000 of
// each kind of element, with recognisable values: holding register i = 1000 + i, input register
// i = 3000 + i, coil i on for i divisible by 3, discrete input i on for odd i.
struct rs485_modbus_behaviour : module_behaviour {
    static constexpr int size = 2000;

    rs485_modbus_behaviour();
    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    // The slave's answer to a request frame; empty when nobody answers.
    QByteArray respond(const QByteArray& frame);

    int slave = -1; // -1: not known yet (taken from the profile at the first frame)
    quint16 holding[size];
    quint16 input_registers[size];
    quint8 coils[size];
    quint8 discrete_inputs[size];
    quint32 errors = 3;
    int error_period = 0; // > 0: one more error every this many request packets
    qint32 status = 12;
    QByteArray response;

    // For tests: the slave answers this exception instead (> 0); the response carries another
    // slave address (>= 0); the response loses its last `cut` bytes; read responses state a byte
    // count off by `byte_count_delta`.
    int forced_exception = 0;
    int response_address = -1;
    int cut = 0;
    int byte_count_delta = 0;

private:
    quint64 packets = 0;
};

} // namespace zrb_sim
