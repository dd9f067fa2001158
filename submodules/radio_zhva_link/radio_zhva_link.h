#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_radio_zhva_link {

#pragma pack(push, 1)
struct zhva_link_settings {
    quint8 radio_channel; // 0 to 2
    quint8 reserved_1;
    quint8 reserved_2;
    quint8 sensor_count;        // n: the status lists carry n + 1 entries (the modem first)
    quint16 critical_errors;    // errors in a series that break the link
    quint8 guaranteed_delivery; // 1: commands are repeated until confirmed
    quint8 reserved_3;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(zhva_link_settings, 8);

// The radio link to up to 30 wireless sensors behind one radio modem. Entry 0 of every status list
// is the modem, entries 1 to n the sensors. One status list is polled per tick, in a fixed cycle;
// the sensor commands go out only while the link state is at most 2.
class CZRB_sm_radio_zhva_link : public __zrb_submodule::CZRB_submodule_base {
public:
    enum settings_state : qint32 { start = 0, await_settings = 1, settings_received = 2, stopped = 3 };
    static constexpr int max_sensors = 30;
    static constexpr int max_entries = max_sensors + 1;
    static constexpr int settings_wait_limit = 10;

    CZRB_sm_radio_zhva_link(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    // "Обновить": after a failed fetch the fetch starts again; otherwise the block is asked for at once.
    void request_settings() override;

    // Sensor commands; each logs its request once queued, nothing when the packet is full.
    // 70 to 74 are not sent at all while the link state is above 2.
    void reset_error_counters();    // 62, whatever the link state
    void power_off_sensors();       // 70
    void switch_to_relative();      // 71
    void set_task(quint16 value);   // 72
    void switch_to_absolute();      // 73
    void set_offset(quint16 value); // 74

    bool commands_allowed() const { return link_state <= 2; }
    // Rows of the status table less the modem's: what the device last confirmed, at most 30.
    int table_sensors() const { return confirmed_sensor_count; }

    qint32 settings_state = start;
    quint16 settings_wait = 0;
    zhva_link_settings settings{0, 0, 0, 1, 20, 0, 0};
    quint8 confirmed_sensor_count = 1;
    quint8 link_state = 3;
    quint16 position[max_entries] = {};
    quint16 voltage[max_entries] = {};
    quint16 temperature[max_entries] = {};
    qint16 rssi[max_entries] = {};
    quint16 lqi[max_entries] = {};
    quint16 total_errors[max_entries] = {};
    quint16 series_errors[max_entries] = {};
    quint8 device_states[max_entries] = {};

private:
    // Command 9, logged as the base does; true when it went out.
    bool ask_settings(bool logged, zrb_records::asker who = link_context::owner);
    // The longest status list the device may send for `entry_size`: its count may differ from an
    // unapplied edit here, so the most the window allows (30 sensors and the modem), or the count
    // as held when larger.
    int list_answer(int entry_size) const;
    void confirm_sensor_count(quint8 n);

    bool settings_resent = false;
    bool take_list(const command_data& answer, void* list, int entry_size);
    void sensor_command(quint8 command, const quint8* payload, quint8 length, const char* text);
    void value_command(quint8 command, quint16 value, const char* text);
};

} // namespace __zrb_sm_radio_zhva_link
