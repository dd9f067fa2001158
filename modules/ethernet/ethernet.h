#pragma once

#include "modules/comm/comm_module.h"

namespace __zrb_m_ethernet {

// The device's Ethernet interface: switched on and off, run by one protocol submodule at a time.
class CZRB_ethernet : public __zrb_m_comm::CZRB_comm_module {
public:
    CZRB_ethernet(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    // 0 "Ошибка связи", every other code "Неизвестный".
    const QString& output_function_name(quint8 code) override;
};

} // namespace __zrb_m_ethernet
