/*
 * Builds the radio tab on the shared comm window, which finds its widgets by the object names in
 * radio_names.
 */
#include "modules/radio/module_radio_wnd.h"

namespace {
const comm_window_names radio_names{
    "module_radio_wnd",    "ModuleState_Txt",      "ModuleMode_Txt",    "ModuleStateChange_Btn",
    "ModuleModeSel_CmbBx", "ModuleModeChange_Btn", "ModuleMode_StkWdg", false};
}

module_radio_wnd::module_radio_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                   quint8 module_number, void* owner_data)
    : comm_module_wnd(parent, radio_names), CZRB_radio(type_word, context, module_number, owner_data) {
    build(this);
}

// The page goes in first, then the model's list, so each submodule's page sits at its own index.
void module_radio_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    add_page(submodule);
    CZRB_radio::add_submodule(submodule);
}
