/*
 * Builds the RS-485 tab on the shared comm window, which finds its widgets by the object names in
 * rs485_names.
 */
#include "modules/rs485/module_rs485_wnd.h"

namespace {
const comm_window_names rs485_names{
    "module_rs485_wnd",     "Modbus_State_Txt",      "Modbus_Mode_Txt",   "Modbus_StateChange_Btn",
    "Modbus_ModeSel_CmbBx", "Modbus_ModeChange_Btn", "rs485_Mode_StkWdg", false};
}

module_rs485_wnd::module_rs485_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                   quint8 module_number, void* owner_data)
    : comm_module_wnd(parent, rs485_names), CZRB_rs485(type_word, context, module_number, owner_data) {
    build(this);
}

// The page goes in first, then the model's list, so each submodule's page sits at its own index.
void module_rs485_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    add_page(submodule);
    CZRB_rs485::add_submodule(submodule);
}
