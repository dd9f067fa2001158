#pragma once

#include "submodules/rs485_18_2/rs485_18_2.h"

#include <QWidget>

namespace Ui {
class submodule_rs485_zod18_2_wnd;
}

// The 18/2 page of the RS-485 tab. The spin boxes and the mode selector write into the model's
// block as they change, the check boxes only when clicked; gui_update shows the block on every tick.
// The four status-bit conditions are editable only while extended mode is off.
class submodule_rs485_zod18_2_wnd : public QWidget, public __zrb_sm_rs485_18_2::CZRB_sm_rs485_18_2 {
    Q_OBJECT
public:
    submodule_rs485_zod18_2_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                quint8 module_number, void* owner_data);
    ~submodule_rs485_zod18_2_wnd() override;

    void gui_update() override;

private slots:
    void on_Module_Mode_CmbBx_currentIndexChanged(int index);
    void on_Device_Address_SpnBx_valueChanged(int value);
    void on_Baudrate_SpnBx_valueChanged(int value);
    void on_ExtendedMode_ChkBx_clicked(bool checked);
    void on_Ena_SensorAlarms_Error_ChkBx_clicked(bool checked);
    void on_Ena_SensorConnection_Error_ChkBx_clicked(bool checked);
    void on_Ena_CorTableCorruption_Error_ChkBx_clicked(bool checked);
    void on_Ena_OffsetCorruption_Error_ChkBx_clicked(bool checked);
    void on_Settings_Upd_Btn_clicked();
    void on_Settings_Set_Btn_clicked();
    void on_Timeout_SpnBx_valueChanged(int value);

private:
    // The block into the editors.
    void show_settings();

    Ui::submodule_rs485_zod18_2_wnd* ui;
};
