#pragma once

#include "submodules/sensor_biss_b/sensor_biss_b.h"

#include <QWidget>

namespace Ui {
class submodule_sensor_biss_b_wnd;
}

// The BiSS-B page of the sensor tab: data width, clock and two switches, changed in the model by
// the editors until "Применить" sends them.
class submodule_sensor_biss_b_wnd : public QWidget, public __zrb_sm_sensor_biss_b::CZRB_sm_sensor_biss_b {
    Q_OBJECT
public:
    submodule_sensor_biss_b_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                quint8 module_number, void* owner_data);
    ~submodule_sensor_biss_b_wnd() override;

    void gui_update() override;

private slots:
    void on_Sensor_BISS_Settings_SetSet_Btn_clicked();
    void on_Sensor_BISS_Settings_SetRefresh_Btn_clicked();
    void on_Sensor_BISS_Settings_NDataBits_SpnBx_valueChanged(int value);
    void on_Sensor_BISS_Settings_Freq_CmbBx_currentIndexChanged(int index);
    void on_Sensor_BISS_Settings_RevCalc_ChkBx_toggled(bool on);
    void on_Sensor_BISS_Settings_ZeroShift_ChkBx_toggled(bool on);

private:
    // The block into the editors.
    void show_settings();

    Ui::submodule_sensor_biss_b_wnd* ui;
};
