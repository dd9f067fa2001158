#pragma once

#include "submodules/rs485_modbus/rs485_modbus.h"

#include <QWidget>

class QTableWidgetItem;

namespace Ui {
class submodule_rs485_modbus_wnd;
}

// The Modbus page of the RS-485 tab: the port's settings and error counter on the left, the master's
// request console on the right. It keeps no copy: the editors write into the model's block and
// elements, and gui_update shows them again on every tick.
class submodule_rs485_modbus_wnd : public QWidget, public __zrb_sm_rs485_modbus::CZRB_sm_rs485_modbus {
    Q_OBJECT
public:
    submodule_rs485_modbus_wnd(QWidget* parent, quint16 type_word, link_context* context,
                               quint8 module_number, void* owner_data);
    ~submodule_rs485_modbus_wnd() override;

    void gui_update() override;

private slots:
    void on_Modbus_SettingsRefresh_Btn_clicked();
    void on_Modbus_SetSet_Btn_clicked();
    void on_Modbus_Addres_SpnBx_valueChanged(int value);
    void on_Modbus_Baudrate_SpnBx_valueChanged(int value);
    void on_Modbus_StopBits_CmbBx_currentIndexChanged(int index);
    void on_Modbus_Parity_CmbBx_currentIndexChanged(int index);
    void on_Modbus_FarmeTimeout_SpnBx_valueChanged(int value);
    void on_Modbus_UpdErrCntr_Btn_clicked();
    void on_Modbus_ResetErrCntr_Btn_clicked();
    void on_Modbus_MasterFunc_CmbBx_currentIndexChanged(int index);
    void on_Modbus_MasterElNum_SpnBx_valueChanged(int value);
    void on_Modbus_MasterElList_TblWdg_itemChanged(QTableWidgetItem* item);
    void on_Modbus_MasterReqSend_Btn_clicked();
    void on_Modbus_MasterRegAddr_SpnBx_valueChanged(int value);
    void on_Modbus_MasterAutoUpd_ChkBx_clicked(bool checked);
    void on_Modbus_Mode_CmbBx_currentIndexChanged(int index);

private:
    // The port's settings block into its editors.
    void show_settings();
    quint32 selected_function() const;
    int selected_base() const;
    QString element_text(int row) const;
    void send_request();
    // After a change of function, count or start address: a read goes out at once; a write waits
    // for "Выполнить" and a running exchange stops.
    void console_changed();

    Ui::submodule_rs485_modbus_wnd* ui;
    bool adjusting_count = false;
};
