#pragma once

#include "core/sensor_types.h"
#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_sensor_ssi {

#pragma pack(push, 1)
struct ssi_settings {
    quint16 alarm_invert = 0;  // a set bit inverts that status bit
    quint8 data_bits = 24;     // 4 to 64
    quint8 alarm_bits = 0;     // status bits, 0 to 16
    quint8 data_start = 0;     // position of the first data bit, at most alarm_bits
    quint8 freq = 1;           // clock: 0 is 2 MHz, any other code divides 1 MHz
    quint8 start_interval = 0; // µs
    quint8 second_read = 1;
    quint8 rev_calc = 0;
    quint8 zero_shift = 0;
    quint8 alarm_slope = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(ssi_settings, 11);

// An absolute encoder read over a clocked serial frame: only its settings block (9, 10). Its data
// width is known once the block has arrived after activation.
class CZRB_sm_sensor_ssi : public __zrb_submodule::CZRB_submodule_base,
                           public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    // Clock frequency code of each item of the frequency combo.
    static constexpr quint8 freq_codes[] = {0, 1, 2, 4, 5, 8, 10};
    static constexpr int min_data_bits = 4;
    static constexpr int frame_bits = 64; // data bits + status bits at most

    CZRB_sm_sensor_ssi(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    int get_data_bits() override;

    // The edits that keep the frame whole: data + status bits ≤ 64 and first data bit ≤ status
    // bits. A field the device sent out of range never pushes the other below its minimum.
    void edit_data_bits(int value);
    void edit_alarm_bits(int value);
    void edit_data_start(int value);

    const ssi_settings& get_settings() const { return settings; }
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    ssi_settings settings;
};

} // namespace __zrb_sm_sensor_ssi
