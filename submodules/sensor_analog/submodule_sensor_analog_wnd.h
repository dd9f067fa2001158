#pragma once

#include "submodules/sensor_analog/sensor_analog.h"

#include <QWidget>

namespace Ui {
class submodule_sensor_analog_wnd;
}

// The analog sensor's page of the sensor tab: five raw values, changed in the model by the
// editors until "Применить" sends them.
class submodule_sensor_analog_wnd : public QWidget, public __zrb_sm_sensor_sui::CZRB_sm_sensor_analog {
    Q_OBJECT
public:
    submodule_sensor_analog_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                quint8 module_number, void* owner_data);
    ~submodule_sensor_analog_wnd() override;

    void gui_update() override;

private slots:
    void on_Sensor_SUI_Settings_SetUpd_Btn_clicked();
    void on_Sensor_SUI_Settings_SetSet_Btn_clicked();
    void on_Sensor_SUI_Settings_Min_SpnBx_valueChanged(int value);
    void on_Sensor_SUI_Settings_Max_SpnBx_valueChanged(int value);
    void on_Sensor_SUI_Settings_MinCrit_SpnBx_valueChanged(int value);
    void on_Sensor_SUI_Settings_MaxCrit_SpnBx_valueChanged(int value);
    void on_Sensor_SUI_Settings_K_SpnBx_valueChanged(int value);

private:
    // The block into the editors.
    void show_settings();

    Ui::submodule_sensor_analog_wnd* ui;
};
