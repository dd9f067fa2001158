/*
 * Gives the Ethernet model its display name and supported version 10. It maps output codes to text
 * through one static table that is built on first use and shared by all instances.
 */
#include "modules/ethernet/ethernet.h"

#include "core/function_names.h"

namespace __zrb_m_ethernet {

CZRB_ethernet::CZRB_ethernet(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_comm_module(QStringLiteral("Ethernet"), type_word, 10, context, module_number, owner_data) {}

const QString& CZRB_ethernet::output_function_name(quint8 code) {
    static const function_names names{"Ошибка связи"};
    return names[code];
}

} // namespace __zrb_m_ethernet
