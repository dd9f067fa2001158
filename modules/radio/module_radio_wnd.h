/*
 * Declares the radio tab: the comm window supplies the widgets and the radio model supplies the
 * traffic, joined by inheritance.
 */
#pragma once

#include "modules/comm/comm_module_wnd.h"
#include "modules/radio/radio.h"

// The radio module's tab.
class module_radio_wnd : public comm_module_wnd, public __zrb_m_radio::CZRB_radio {
    Q_OBJECT
public:
    module_radio_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                     void* owner_data);

    // Each tick only redraws, through the comm window's refresh.
    void gui_update() override { refresh(); }
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

private slots:
    // The auto-connected slots forward to the shared handlers.
    void on_ModuleStateChange_Btn_clicked() { state_clicked(); }
    void on_ModuleModeChange_Btn_clicked() { mode_clicked(); }
};
