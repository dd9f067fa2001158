#pragma once

#include "core/sensor_types.h"
#include "core/submodule_base.h"
#include "core/wire.h"

// The sensor module's BiSS-C sensor type (sensor submodule code 2): the interface settings, the
// position width reported to the sensor module, and the sensor's one-byte registers, moved between
// the program's register image and the device's memory while the device carries them to and from
// the sensor.
namespace __zrb_sm_sensor_biss_c {

#pragma pack(push, 1)
struct biss_c_settings {
    quint8 data_bits = 21; // position bits, 1 to 62
    quint8 error_bits = 2; // 0 to 8
    quint8 frequency = 1;  // clock code: 1, 2, 4, 5, 8, 10
    quint8 crc_polynomial = 0x43;
    quint8 crc_start = 0; // 0 to 15
    quint8 error_invert = 0;
    quint8 count_revolutions = 0; // 0 or 1
    quint8 shifted_zero = 0;      // 0 or 1
};

// What a register operation does; also the payload of command 64.
struct biss_register_operation {
    quint8 slave_id = 0;  // 0 to 7
    quint8 operation = 0; // 1 write (image to sensor), 2 read (sensor to image); 0 idle
    quint8 first = 0;     // first register, 0 to 127
    quint8 count = 0;     // first + count never exceeds 128
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(biss_c_settings, 8);
ZRB_WIRE_BLOCK(biss_register_operation, 4);

class CZRB_sm_sensor_biss_c : public __zrb_submodule::CZRB_submodule_base,
                              public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    static constexpr int register_count = 128;
    static constexpr int wait_limit = 20;
    static constexpr quint8 write_operation = 1;
    static constexpr quint8 read_operation = 2;

    // Steps of a register operation (reg_state).
    enum step {
        idle = 0,
        send_transfer_write = 1, // 64, every tick until answered
        send_values = 3,         // 62, every tick until answered
        wait_write_end = 5,      // the coordinate answer's status, no time limit
        send_write_result = 6,   // 65, every tick until answered
        send_transfer_read = 8,  // 64
        wait_transfer_read = 9,
        wait_read_end = 10,
        send_read_result = 11, // 65
        wait_read_result = 12,
        send_fetch = 13, // 63
        wait_fetch = 14,
    };

    CZRB_sm_sensor_biss_c(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    int get_data_bits() override;

    // Number of the highest set bit of the CRC polynomial byte (0 for a polynomial of 0 or 1).
    int crc_width() const;
    static int crc_width(quint8 polynomial);

    // Begins a register operation. Refused while one runs, for a slave id above 7, an operation
    // byte above 3, or a range past register 127. Operations 0 and 3 start nothing (true).
    bool start_register_operation(const biss_register_operation& op);

    // The width rule: data bits + error bits + CRC width stay within 64. A new value above what
    // the other two leave is cut to it; never below the field's minimum (1 data bit, 0 error bits).
    void set_data_bits(int value);
    void set_error_bits(int value);

    const biss_c_settings& get_settings() const { return settings; }
    bool settings_awaited() const { return settings_needed != 0; }
    int get_reg_state() const { return reg_state; }
    const biss_register_operation& get_operation() const { return operation; }
    bool busy() const { return operation.operation != 0; }
    int get_wait_ticks() const { return wait_ticks; }
    const quint8* get_registers() const { return registers; }
    bool registers_pending() const { return registers_updated != 0; }

protected:
    qint32 reg_state = idle;
    biss_register_operation operation;
    qint32 wait_ticks = 0;
    biss_c_settings settings;
    quint8 registers[register_count] = {};
    quint8 registers_updated = 0;

private:
    void register_step();
    void end_operation();
    void take_transfer_status(const command_data& answer);
    void take_values_answer(const command_data& answer);
    void take_registers(const command_data& answer);
    void take_transfer_answer(const command_data& answer);
    void take_result(const command_data& answer);
};

} // namespace __zrb_sm_sensor_biss_c
