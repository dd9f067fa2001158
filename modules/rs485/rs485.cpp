/*
 * The RS-485 module's model: a comm module under the RS-485 name, whose sole output function is
 * the link error.
 */
#include "modules/rs485/rs485.h"

#include "core/function_names.h"

namespace __zrb_m_rs485 {

CZRB_rs485::CZRB_rs485(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_comm_module(QStringLiteral("RS-485"), type_word, 11, context, module_number, owner_data) {}

// A single name, for code 0.
const QString& CZRB_rs485::output_function_name(quint8 code) {
    static const function_names names{"Ошибка связи"};
    return names[code];
}

} // namespace __zrb_m_rs485
