#pragma once

#include "core/module_base.h"

#include <array>

namespace __zrb_m_custom_zod33p_stand {

// The customer module with custom id 3: a test stand for ЗОД-33П devices. While the device reports
// it on, its 13-byte status is polled on every tick, shown or not.
class CZRB_custom_zod33p_stand : public __zrb_module::CZRB_module_base {
public:
    static constexpr int status_size = 13;

    CZRB_custom_zod33p_stand(quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {} // the window's

    // Byte by byte: test state, test result, button, IO voltage, UART test state and result, UART
    // nRX, the system, link, error and absolute signals, the latch signal, the supply.
    std::array<quint8, status_size> status{};

protected:
    // A stand command: `command` with an optional one-byte payload.
    void send(quint8 command, const quint8* payload = nullptr, quint8 length = 0);
};

} // namespace __zrb_m_custom_zod33p_stand
