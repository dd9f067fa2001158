/*
 * Combines the shared window with the Ethernet model. Each model update refreshes the window, and
 * the two slots are named after the button object names so that build's connectSlotsByName binds
 * them.
 */
#pragma once

#include "modules/comm/comm_module_wnd.h"
#include "modules/ethernet/ethernet.h"

// The Ethernet module's tab.
class module_ethernet_wnd : public comm_module_wnd, public __zrb_m_ethernet::CZRB_ethernet {
    Q_OBJECT
public:
    module_ethernet_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                        void* owner_data);

    void gui_update() override { refresh(); }
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

private slots:
    void on_Ethernet_StateChange_Btn_clicked() { state_clicked(); }
    void on_Ethernet_ModeChange_Btn_clicked() { mode_clicked(); }
};
