#pragma once

#include "core/module_base.h"
#include "core/sensor_types.h"
#include "core/wire.h"

#include <QVector>

namespace __zrb_m_sensor {

#pragma pack(push, 1)
// The axis settings block (commands 7 and 8). Older versions exchange a prefix of it.
struct axis_settings_block {
    qint32 ka = 1;         // numerator A of the scale coefficient
    qint32 kb = 1;         // denominator B
    quint8 axis_rev = 0;   // 0 direct, 1 reverse
    quint8 axis_type = 0;  // 0 linear, 1 angular
    qint64 g53_offset = 0; // offset of G53
    qint32 ipr = 1;        // sensor discretes per sensor revolution
    quint8 gray_convert = 0;
    quint8 save_pos_ena = 0;      // from version 13
    qint64 vpr = 0;               // system units per system revolution, from version 13
    qint32 backlash_comp_val = 0; // from version 14
    quint8 backlash_compensation = 0;
    quint16 speed_mes_time = 0; // ms, from version 15
};

// One entry of the device's correction table (command 58, answer 51).
struct correction_point {
    qint64 coordinate;
    qint64 correction;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(axis_settings_block, 39);
ZRB_WIRE_BLOCK(correction_point, 16);

// The value the device requires with the save and restore position commands (30, 31).
constexpr quint16 position_guard = 0x5AA5;

// Bytes of the settings block exchanged at a module version byte: 13 → 32, 14 → 37, 15 → 39,
// any other → 23.
int axis_settings_length(quint8 version_byte);

// The sensor (transducer) module: one measuring axis fed by the sensor of the active submodule.
// It polls the coordinate on every tick while on (handing each answer on to the active submodule
// as well), reads the correction table one point at a time and carries the window's commands.
class CZRB_sensor : public __zrb_module::CZRB_module_base {
public:
    CZRB_sensor(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;

    // Command 8 with the part of the block this version exchanges, also while the settings are
    // awaited.
    void apply_axis_settings();
    // (Re)starts a read of the correction table.
    void update_correction_table();
    // The active submodule's data width, 0 when it has none.
    int active_submodule_data_bits();

    // Steps of a correction-table read.
    enum table_step { table_idle = 0, ask_count = 1, wait_count = 2, ask_point = 3, wait_point = 4 };
    static constexpr int table_wait_limit = 10;

    const axis_settings_block& get_axis_settings() const { return axis_settings; }
    const __SENS_DATA_TYPEDEF& get_sensor_data() const { return sensor_data; }
    quint8 get_coordinate_system() const { return coordinate_system; }
    const QVector<correction_point>& get_correction_points() const { return correction_points; }
    int get_table_state() const { return table_state; }
    quint8 get_point_count() const { return point_count; }
    quint8 get_point_index() const { return point_index; }
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    axis_settings_block axis_settings;
    __SENS_DATA_TYPEDEF sensor_data{0, 0};
    quint8 coordinate_system = __G_SYSTEM::g53;
    quint8 point_count = 0;
    quint8 point_index = 0;
    qint32 table_state = table_idle;
    QVector<correction_point> correction_points;
    qint32 table_wait_ticks = 0;

private:
    void take_axis_settings(const command_data& answer);
    void take_coordinate(const command_data& answer);
    void take_point_count(const command_data& answer);
    void take_point(const command_data& answer);
    void table_step();

    // Set when a point's wait timed out: its late answer may still resume the read, until the
    // next read starts or a count arrives.
    bool point_wait_expired = false;
    // The count or point query now awaited has already been sent a second time.
    bool table_asked_again = false;
};

} // namespace __zrb_m_sensor
