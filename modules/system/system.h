#pragma once

#include "core/device_info.h"
#include "core/module_base.h"

// The system module: the device's run state, its control cycle time, storing and loading the
// settings of all modules, the start of a firmware update, and the device description that
// discovery gathered.
namespace __zrb_m_system {

// The device firmware obeys "enter programming mode" only with this value as its payload (least
// significant byte first). Our simulated device checks the same value.
constexpr quint16 programming_guard = 0x5A3C;

class CZRB_system : public __zrb_module::CZRB_module_base {
public:
    static constexpr quint8 command_save_all = 25;
    static constexpr quint8 command_load_all = 26;
    static constexpr quint8 command_programming_mode = 112;

    // `info` (may be null: an empty description) is copied and kept unchanged.
    CZRB_system(quint16 type_word, link_context* context, quint8 module_number, const device_info* info,
                void* owner_data);

    void process_answer(const command_data& answer) override;
    // Asks for the settings on every second tick of the class counter while they are needed;
    // whatever the state, the system module is asked about even when it is not on.
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;

    // Queues command 112 with the guard and logs the plain line
    // "Перевод устройства в режим программирования" (level 1). Gives whether the record was queued.
    bool enter_programming_mode();
    // Whether the transmit packet still has room for command 112.
    bool programming_request_fits() const;

    // Writes the cycle time ("Установить") at any time: before the device's value has come, the
    // start value or the user's edit.
    void apply_settings();

    quint16 get_cycle_time() const { return cycle_time; }
    void set_cycle_time(quint16 value) { cycle_time = value; }
    // The settings block as it travels: the cycle time, least significant byte first.
    void settings_block(quint8 (&out)[2]) const;
    const device_info& get_device_info() const { return info; }

protected:
    quint16 cycle_time = 1;
    device_info info;
};

} // namespace __zrb_m_system
