#pragma once

#include "core/module_base.h"

#include <QString>

namespace __zrb_m_custom_zod72_03k_ctrl {

// The customer module with custom id 2: remote control of the hydraulic-wrench process. Its nine
// commands go straight into the packet; while it is on and shown, the process state (38) and the
// result of the last operation (40) are polled on alternate ticks.
class module_custom_zod72_03k_control : public __zrb_module::CZRB_module_base {
public:
    static constexpr int key_name_size = 20;

    module_custom_zod72_03k_control(quint16 type_word, link_context* context, quint8 module_number,
                                    void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {} // the window's
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;

    void request_mode(quint8 mode);                                                                  // 30
    void request_active_key(quint8 key);                                                             // 31
    void request_cycles(quint8 cycles);                                                              // 32
    void request_stud_torque(quint16 torque);                                                        // 33
    void request_key_list_update();                                                                  // 34
    void request_start(quint8 direction, quint16 task);                                              // 35
    void request_fast_start(quint8 mode, quint8 key, quint8 direction, quint8 cycles, quint16 task); // 36
    void request_stop();                                                                             // 37
    void request_key_name(quint8 key);                                                               // 39

    // Texts of the status codes; codes past the tables give "неизвестно".
    static QString state_text(quint8 code);
    static QString result_text(quint8 code);

    quint8 process_state = 0;
    quint8 process_result = 0;
    quint8 key_name[key_name_size] = {};

private:
    // Straight into the packet, unlogged; only a command that does not fit is reported.
    void send(quint8 command, const quint8* payload = nullptr, quint8 length = 0, int answer_size = 1);
};

} // namespace __zrb_m_custom_zod72_03k_ctrl
