/*
 * The radio module's model: a comm module under the radio name, whose sole output function is the
 * link error.
 */
#include "modules/radio/radio.h"

#include "core/function_names.h"

namespace __zrb_m_radio {

CZRB_radio::CZRB_radio(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_comm_module(QStringLiteral("Радио"), type_word, 10, context, module_number, owner_data) {}

// A single name, for code 0.
const QString& CZRB_radio::output_function_name(quint8 code) {
    static const function_names names{"Ошибка связи"};
    return names[code];
}

} // namespace __zrb_m_radio
