#pragma once

#include "core/module_base.h"
#include "core/wire.h"

#include <QString>

namespace __zrb_m_custom_zod64_tessaron {

#pragma pack(push, 1)
// Lengths in thousandths of a millimetre.
struct tessaron_settings {
    quint16 max_skew = 100;
    quint8 spare0[2] = {0, 0};
    quint32 emergency_position = 10000;
    quint32 max_spread = 20000;
    quint32 min_spread = 0;
    quint32 blind_emergency_time = 0; // ms
    quint16 external_increment = 100;
    quint8 blind_emergency_allowed = 0;
    quint8 spare1 = 0;
};
struct tessaron_status {
    quint8 mode_and_state = 0; // bits 0-2 control mode, bits 3-7 machine state
    quint8 flags = 0;
    quint8 left_result = 0;
    quint8 right_result = 0;
    qint64 left_gap = 0;
    quint16 left_sensor = 0;
    qint64 right_gap = 0;
    quint16 right_sensor = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(tessaron_settings, 24);
ZRB_WIRE_BLOCK(tessaron_status, 24);

// The customer module with custom id 1: the controller of a two-sided spreading machine. The
// settings block is fetched every fourth tick while needed; after it the status (30) is polled on
// every tick while the tab is shown.
class CZRB_tessaron : public __zrb_module::CZRB_module_base {
public:
    CZRB_tessaron(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {} // the window's
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;
    // Machine commands; positions already in thousandths of a millimetre.
    void request_input_position(quint8 side, qint64 position); // 31
    void request_start(qint64 target);                         // 32
    void request_stop();                                       // 33
    void request_emergency_spread();                           // 34
    void request_clear_error(quint8 code);                     // 36
    void request_position_input_mode();                        // 37

    bool settings_pending() const { return settings_needed != 0; }

    // (left + right) / 2 truncated toward zero, and |left − right|, for any two int64 values.
    static qint64 mean_position(qint64 left, qint64 right);
    static quint64 skew(qint64 left, qint64 right);

    tessaron_settings settings;
    tessaron_status status;

private:
    void send(quint8 command, const quint8* payload, quint8 length);
};

} // namespace __zrb_m_custom_zod64_tessaron
