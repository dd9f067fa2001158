#pragma once

#include "core/module_base.h"
#include "core/wire.h"

#include <QString>

namespace __zrb_m_custom_zod72_03k {

#pragma pack(push, 1)
// ×10: tenths of the unit; ×100: hundredths.
struct zod72_03k_process_settings {
    quint16 cal_min_pressure_input = 0; // MPa ×10
    quint16 cal_min_pressure_adc = 58900;
    quint16 cal_nom_pressure_input = 600; // MPa ×10
    quint16 cal_nom_pressure_adc = 3000;
    // A second calibration pair the device keeps; carried through, never shown.
    quint16 cal2_min_pressure_input = 0;
    quint16 cal2_min_pressure_adc = 58900;
    quint16 cal2_nom_pressure_input = 600;
    quint16 cal2_nom_pressure_adc = 3000;
    quint16 alarm_min_supply_voltage = 200; // V ×10
    quint16 alarm_min_relay_voltage = 200;  // V ×10
    quint16 alarm_min_sensor_voltage = 200; // V ×10
    quint16 alarm_min_sensor_current = 15;  // mA
    quint16 operation_pause = 2;            // s
    quint8 default_cycles = 10;
    quint16 depressurisation_jump = 300; // MPa ×10
    quint16 neutral_pressure = 2;        // MPa ×10
    quint16 max_temperature = 60;        // °C
    quint16 operation_timeout = 20;      // s
    quint16 return_max_time = 0;         // s
    quint16 return_hold_time = 0;        // ms
    quint16 forward_off_time = 0;        // ms
    quint8 temperature_alarm = 1;
    quint8 external_signal_alarm = 0;
    quint16 motor_start_time = 0;    // s
    quint16 motor_idle_off_time = 0; // s
    quint8 mode = 1;                 // 0 free, 1 manual, 2 automatic
    quint8 ui_language = 1;          // 0 English, 1 Russian
    quint16 ui_password = 0;
};

struct zod72_03k_key_record {
    static constexpr int name_size = 20;
    static constexpr int task_count = 15;

    quint8 name[name_size] = {'k', 'e', 'y', 0};
    quint16 ratio_numerator = 1;
    quint16 ratio_denominator = 1;
    quint16 max_moment = 20;                // kN·m ×100
    quint16 moment_tasks[task_count] = {};  // kN·m ×100; 0 is an empty slot
    quint16 return_pressure = 30;           // MPa ×10
    quint16 critical_return_pressure = 110; // MPa ×10
    quint16 working_moment_zone = 0;        // kN·m ×100
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(zod72_03k_process_settings, 51);
ZRB_WIRE_BLOCK(zod72_03k_key_record, 62);

// The customer module with custom id 72031: the hydraulic-wrench controller. Its process block
// (7/8) and five key records (31/30) are read and written by one request at a time, each given 10
// ticks: after the module turns on, 7 then the keys 0 to 4; on "Применить", 8 then the keys.
class CZRB_custom_zod72_03k : public __zrb_module::CZRB_module_base {
public:
    static constexpr int key_count = 5;

    CZRB_custom_zod72_03k(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {} // the window's

    // Sends the process block, then (once it is accepted) the five key records with the names as
    // edited. Refused while the fetch has not finished.
    void save_all();
    // Construction values and the four preset keys; the supply alarms, the password and the fifth
    // key's name stay. Nothing is sent.
    void set_defaults();

    bool settings_pending() const { return settings_needed != 0; }

    qint32 phase = 1;
    bool block_postponed_said = false; // the postponed line of the current "Применить" is in the log
    quint8 key_index = 0;
    quint16 wait_ticks = 0;
    zod72_03k_process_settings process;
    zod72_03k_key_record keys[key_count];
    quint8 keys_redisplay = 0;
    QString key_names[key_count];

private:
    bool answer_awaited(quint8 command) const;
    void take_key_write_answer(const command_data& answer);

    // A key write timed out: its answer is still taken until the machine asks anything else.
    bool late_key_write = false;
    // The read awaited now has been sent a second time.
    bool read_resent = false;
    // What has been read from the device since the connection was made: the process block and
    // each key record.
    static constexpr quint8 process_part = 1;
    static constexpr quint8 key_part(int k) { return quint8(2u << k); }
    static constexpr quint8 all_parts = quint8((2u << key_count) - 1);
    quint8 read_parts = 0;
};

} // namespace __zrb_m_custom_zod72_03k
