#pragma once

#include "core/module_base.h"
#include "core/sensor_types.h"
#include "core/wire.h"

namespace __zrb_m_virtual_sensor {

constexpr quint8 channel_count = 20;

#pragma pack(push, 1)
// The module's settings block (commands 7 and 8).
struct virtual_sensor_settings {
    quint8 axis_enable[channel_count] = {}; // channel i in use when non-zero
    quint16 update_interval = 1000;         // ms: poll interval / timeout of the channels
    quint8 auto_update = 1;
    quint8 log_saving = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(virtual_sensor_settings, 24);

// The virtual sensor module: 20 position channels the device keeps itself. While the axis
// indication window is open it polls the readings (22) and statuses (23) of the channels in use,
// and it carries the indication window's requests to the device.
//
// Axis n of the indication window is the n-th channel ticked in `settings` now (ascending); the
// answers 22 and 23 carry one entry per channel in use as the device knows it, so their expected
// length follows `enabled_count`, which changes only when the device confirms the settings.
class CZRB_virtual_sensor : public __zrb_module::CZRB_module_base {
public:
    CZRB_virtual_sensor(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // Writes the settings ("Установить") at any time: before the device's block has come, the
    // defaults and the user's edits.
    void apply_settings();

    // Requests of the indication window; an axis without a channel sends nothing.
    void set_axis_offset(quint8 axis, qint64 offset);
    void set_origin();
    void set_coordinate_system(quint8 system);
    void start_ref_search(quint8 axis);
    void stop_ref_search(quint8 axis);

    // The lowest channel in use, or channel_count when none is.
    quint8 first_enabled_channel() const;
    // The lowest channel in use above c, or channel_count when none is.
    quint8 next_enabled_channel(quint8 c) const;
    // The channel of axis `axis`, or channel_count when the axis has none.
    quint8 channel_of_axis(quint8 axis) const;
    void count_enabled_channels();

    const virtual_sensor_settings& get_settings() const { return settings; }
    const __zrb_m_sensor::__SENS_DATA_TYPEDEF& get_channel_data(quint8 c) const { return channel_data[c]; }
    __VIRTUAL_AXIS_STATUS::__TYPEDEF get_channel_status(quint8 c) const { return channel_status[c]; }
    quint8 get_enabled_count() const { return enabled_count; }
    bool settings_awaited() const { return settings_needed != 0; }
    bool is_indication_open() const { return indication_open != 0; }

protected:
    virtual_sensor_settings settings;
    __zrb_m_sensor::__SENS_DATA_TYPEDEF channel_data[channel_count] = {};
    __VIRTUAL_AXIS_STATUS::__TYPEDEF channel_status[channel_count] = {};
    quint8 enabled_count = 0;
    quint8 indication_open = 0; // written by the window only

private:
    void take_entries(const command_data& answer, int entry_size);
    // Queues a request of the indication window and logs `action` (level 0), or the action with
    // "отложен, т.к. буфер связи переполнен" (level 3) when it did not fit.
    void send_request(quint8 command, const quint8* payload, quint8 length, const QString& action);
    void send_to_axis(quint8 command, quint8 axis, const QString& action);
};

} // namespace __zrb_m_virtual_sensor
