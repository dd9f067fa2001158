/*
 * Declares the RS-485 tab: the comm window supplies the widgets and the RS-485 model supplies the
 * traffic, joined by inheritance.
 */
#pragma once

#include "modules/comm/comm_module_wnd.h"
#include "modules/rs485/rs485.h"

// The RS-485 module's tab.
class module_rs485_wnd : public comm_module_wnd, public __zrb_m_rs485::CZRB_rs485 {
    Q_OBJECT
public:
    module_rs485_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                     void* owner_data);

    // Each tick only redraws, through the comm window's refresh.
    void gui_update() override { refresh(); }
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

private slots:
    // The auto-connected slots forward to the shared handlers.
    void on_Modbus_StateChange_Btn_clicked() { state_clicked(); }
    void on_Modbus_ModeChange_Btn_clicked() { mode_clicked(); }
};
