#pragma once

#include "core/module_base.h"
#include "core/wire.h"

// The positioner (module type 6): a closed-loop axis drive. The program keeps its settings block,
// sends the four motion commands and, while the tab is shown, polls motion state, result, direction
// and speed; the active submodule (the drive method) gets the tick and every answer not taken here.
namespace __zrb_m_positioner {

#pragma pack(push, 1)
// One step of the reference-mark search.
struct reference_search_step {
    quint8 action = 3;  // 0 move right, 1 move left, 2 zeroing, 3 do nothing
    quint8 capture = 2; // 0 capture the mark, 1 capture in the reference zone, 2 do not capture
    quint16 speed = 0;
};
// The settings block of commands 7 and 8 (positions in the axis's raw units, the rest as the
// device counts them).
struct positioner_settings {
    quint32 tolerance = 5;
    quint16 backlash_speed = 1;
    quint16 max_speed = 3;
    quint16 manual_speed = 2;
    quint16 stop_detect_range = 2;    // deviation that counts as standing still
    quint16 stop_detect_time = 100;   // interval over which motion is watched
    quint16 sensor_error_series = 10; // consecutive sensor errors that count as an emergency
    quint16 backlash_timeout = 10000;
    reference_search_step steps[2];
    quint8 take_up_backlash = 1; // 1 yes, 0 no
    quint8 external_signal = 0;  // 1: wait for the axis-select input before moving
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(reference_search_step, 4);
ZRB_WIRE_BLOCK(positioner_settings, 28);

// Device codes.
enum motion_state_code : quint8 {
    stopped = 0,
    waiting_axis_select = 1,
    moving = 2,
    stopping = 3,
    braking = 4
};
enum motion_result_code : quint8 {
    result_moving = 0,
    result_reference_search = 1,
    result_manual = 2,
    result_done = 3,
    result_positioning_error = 4,
    result_sensor_error = 5,
    result_limit_switch = 6,
    result_mark_not_captured = 7,
    result_stop_command = 8,
    result_wrong_direction = 9,
    result_no_motion = 10,
    result_internal_error = 11,
};
enum command_code : quint8 {
    command_reference_search = 20,
    command_go_to = 21,
    command_go_to_limited = 22,
    command_stop = 23,
    poll_motion_state = 24,
    poll_motion_result = 25,
    poll_speed = 26,
    poll_direction = 27,
};

class CZRB_positioner : public __zrb_module::CZRB_module_base {
public:
    CZRB_positioner(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;

    // The motion commands, queued and logged through execute_command.
    void reference_search();
    void go_to(qint64 target);
    void go_to_limited(qint64 target, quint16 speed_limit); // the limit the device knows: 1 to 3
    void stop();

    const positioner_settings& get_settings() const { return settings; }
    quint8 get_motion_state() const { return motion_state; }
    quint8 get_motion_result() const { return motion_result; }
    quint8 get_direction() const { return direction; }
    quint16 get_speed() const { return speed; }

protected:
    positioner_settings settings;
    quint8 motion_state = stopped;
    quint8 motion_result = result_done;
    quint8 direction = 1; // 1 right, anything else left
    quint16 speed = 0;
};

} // namespace __zrb_m_positioner
