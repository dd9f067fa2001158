/*
 * Builds the placeholder module and submodule: each passes the name "Неизвестный" and supported
 * version 10, together with the caller's type word, context, number and owner data, to its base.
 */
#include "core/dummy.h"

namespace __zrb_m_dummy {

CZRB_dummy::CZRB_dummy(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Неизвестный"), type_word, 10, context, module_number, owner_data) {}

} // namespace __zrb_m_dummy

namespace __zrb_sm_dummy {

CZRB_submodule_dummy::CZRB_submodule_dummy(quint16 type_word, link_context* context, quint8 module_number,
                                           void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Неизвестный"), type_word, 10, context, module_number, owner_data) {}

} // namespace __zrb_sm_dummy
