#pragma once

#include "core/ui/on_off_header.h"
#include "core/ui/submodule_pages.h"
#include "modules/sensor/module_sensor.h"

#include <QWidget>

namespace Ui {
class ZRB_sensor_wnd;
}

// The sensor module's tab: state, coordinate with its status word, and three pages (axis
// settings, sensor type with the submodule windows, correction table). Starts the calculator.
class module_sensor_wnd : public QWidget, public __zrb_m_sensor::CZRB_sensor {
    Q_OBJECT
public:
    module_sensor_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                      void* owner_data);
    ~module_sensor_wnd() override;

    void gui_update() override;
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

    // The coordinate text on the display (the display itself keeps only its digits).
    const QString& shown_coordinate() const { return coordinate_text; }
    // Padding width of the coordinate text for a base (16 or 2) and a data width in bits.
    static int field_width(int base, int data_bits);

private slots:
    void on_Sensor_ModeChange_Btn_clicked();
    void on_Sensor_DisplayModeSel_CmbBx_currentIndexChanged(int index);
    void on_Sensor_StateChange_Btn_clicked();
    void on_Axis_SetSet_Btn_clicked();
    void on_Axis_SetUpd_Btn_clicked();
    void on_Axis_AxisType_CmbBx_currentIndexChanged(int index);
    void on_Axis_KA_SpnBx_valueChanged(int value);
    void on_Axis_KB_SpnBx_valueChanged(int value);
    void on_Axis_AxisRev_CmbBx_currentIndexChanged(int index);
    void on_Axis_IPR_SpnBx_valueChanged(int value);
    void on_Axis_G53offset_SpnBx_valueChanged(int value);
    void on_Sensor_Correction_UpdTbl_Btn_clicked();
    void on_Sensor_Correction_ClearTbl_Btn_clicked();
    void on_Sensor_Correction_SaveTbl_Btn_clicked();
    void on_Sensor_Correction_AddPointTbl_Btn_clicked();
    void on_Axis_GrayConvert_SpnBx_stateChanged(int state);
    void on_Sensor_SetOffset_Btn_clicked();
    void on_Sensor_Gmode_CmbBx_currentIndexChanged(int index);
    void on_Pemrix_Btn_clicked();
    void on_Axis_VPR_SpnBx_valueChanged(int value);
    void on_Axis_SavePosEna_CkBx_toggled(bool on);
    void on_PositionSave_Btn_clicked();
    void on_PositionRestore_Btn_clicked();
    void on_BacklashCompensation_ChkBx_clicked(bool on);
    void on_BacklashCompVal_SpnBx_valueChanged(int value);
    void on_SpeedMesTime_SpnBx_valueChanged(int value);

private:
    void show_coordinate();
    void show_axis_page();
    void show_sensor_page();
    void show_correction_page();
    void send(quint8 command, const quint8* payload = nullptr, quint8 length = 0);

    Ui::ZRB_sensor_wnd* ui;
    on_off_header header;
    submodule_pages pages;
    QString coordinate_text;
};
