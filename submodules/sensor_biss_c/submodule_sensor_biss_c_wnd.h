#pragma once

#include "submodules/sensor_biss_c/sensor_biss_c.h"

#include <QWidget>

class QSpinBox;
class QTableWidgetItem;

namespace Ui {
class submodule_sensor_biss_c_wnd;
}

// The BiSS-C page of the sensor tab: the interface settings on one page, the sensor's register
// table with its read and write buttons on the other.
class submodule_sensor_biss_c_wnd : public QWidget, public __zrb_sm_sensor_biss_c::CZRB_sm_sensor_biss_c {
    Q_OBJECT
public:
    submodule_sensor_biss_c_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                quint8 module_number, void* owner_data);
    ~submodule_sensor_biss_c_wnd() override;

    void gui_update() override;

private slots:
    void on_Sensor_BISS_Settings_SetSet_Btn_clicked();
    void on_Sensor_BISS_Settings_SetRefresh_Btn_clicked();
    void on_Sensor_BISS_Settings_RegsDisplay_Btn_clicked();
    void on_Sensor_BISS_Regs_SettingsDisplay_Btn_clicked();
    void on_Sensor_BISS_Settings_NDataBits_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_NAlarmBits_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_Freq_CmbBx_currentIndexChanged(int index);
    void on_Sensor_BISS_Settings_PolCRC_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_CRCStartValue_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_AlarmInvert_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_RevCalc_ChkBx_toggled(bool on);
    void on_Sensor_BISS_Settings_ZeroShift_ChkBx_toggled(bool on);

    void on_Sensor_BISS_Regs_Read_Btn_clicked();
    void on_Sensor_BISS_Regs_Write_Btn_clicked();
    void on_Sensor_BISS_Regs_Addr_SpnBx_valueChanged(int address);
    void on_Sensor_BISS_Regs_NRegs_SpnBx_valueChanged(int count);
    void on_Sensor_BISS_Regs_RegTbl_TblWdg_itemChanged(QTableWidgetItem* item);
    void on_Sensor_BISS_Regs_RegTbl_TblWdg_cellClicked(int row, int column);

private:
    void show_settings();
    void refresh_registers();
    void start(quint8 op);
    void apply_count(int count);
    // Shows a block byte in its spin box; a byte outside the box's range is stored limited first.
    void show_byte(QSpinBox* box, quint8 __zrb_sm_sensor_biss_c::biss_c_settings::*field);

    Ui::submodule_sensor_biss_c_wnd* ui;
};
