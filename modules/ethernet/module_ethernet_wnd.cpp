/*
 * Joins the shared window to the Ethernet model. A names record fixes the object names the slots
 * depend on, the constructor builds the form, and add_submodule places the page before the model
 * takes the submodule.
 */
#include "modules/ethernet/module_ethernet_wnd.h"

namespace {
const comm_window_names ethernet_names{"module_ethernet_wnd",
                                       "Ethernet_State_Txt",
                                       "Ethernet_Mode_Txt",
                                       "Ethernet_StateChange_Btn",
                                       "Ethernet_ModeSel_CmbBx",
                                       "Ethernet_ModeChange_Btn",
                                       "Ethernet_SubmoduleSettingsField_StcWdg",
                                       true};
}

// comm_module_wnd is listed first, so it is constructed first. build(this) runs only once both
// bases exist and receives the model part.
module_ethernet_wnd::module_ethernet_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                         quint8 module_number, void* owner_data)
    : comm_module_wnd(parent, ethernet_names), CZRB_ethernet(type_word, context, module_number, owner_data) {
    build(this);
}

void module_ethernet_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    // The page comes first so that a submodule window already has its parent when the model
    // registers it.
    add_page(submodule);
    CZRB_ethernet::add_submodule(submodule);
}
