#pragma once

#include "submodules/rs485_tlvp/rs485_tlvp.h"

#include <QWidget>

namespace Ui {
class submodule_rs485_tlvp_wnd;
}

// The Тлвп page of the RS-485 tab. It keeps no copy: the editors' slots write into the model's
// block and gui_update shows the block again on every tick.
class submodule_rs485_tlvp_wnd : public QWidget, public __zrb_sm_rs485_tlvp::CZRB_sm_rs485_tlvp {
    Q_OBJECT
public:
    submodule_rs485_tlvp_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data);
    ~submodule_rs485_tlvp_wnd() override;

    void gui_update() override;

private slots:
    void on_Tlvp_Mode_CmbBx_currentIndexChanged(int index);
    void on_Tlvp_AxisN_SpnBx_valueChanged(int value);
    void on_Tlvp_SensUpd_ChkBx_stateChanged(int state);
    void on_Tlvp_ZOD55_Ena_ChkBx_stateChanged(int state);
    void on_Tlvp_ZOD55_Addr_SpnBx_valueChanged(int value);
    void on_Tlvp_MaxErrCntr_SpnBx_valueChanged(int value);
    void on_Tlvp_Settings_Upd_Btn_clicked();
    void on_Tlvp_Settings_Set_Btn_clicked();

private:
    // The block into the editors.
    void show_settings();

    Ui::submodule_rs485_tlvp_wnd* ui;
};
