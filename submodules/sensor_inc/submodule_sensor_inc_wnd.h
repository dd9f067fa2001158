#pragma once

#include "submodules/sensor_inc/sensor_inc.h"

#include <QWidget>

namespace Ui {
class submodule_sensor_inc_wnd;
}

// The incremental encoder's page of the sensor tab: zeroing, the reference-mark search and the
// settings block, which the editors change in the model until "Применить" sends it.
class submodule_sensor_inc_wnd : public QWidget, public __zrb_sm_sensor_inc::CZRB_sm_sensor_inc {
    Q_OBJECT
public:
    submodule_sensor_inc_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data);
    ~submodule_sensor_inc_wnd() override;

    void gui_update() override;

private slots:
    void on_Sensor_Encoder_SetZero_Btn_clicked();
    void on_Sensor__Encoder_RefSearch_Btn_clicked();
    void on_Sensor__Encoder_RefCancelSearch_Btn_clicked();
    void on_Sensor_Encoder_SetSet_Btn_clicked();
    void on_Sensor_Encoder_UpdSet_Btn_clicked();
    void on_Sensor_Encoder_RefExist_ChkBx_stateChanged(int state);
    void on_Sensor_Encoder_SwapAB_ChkBx_stateChanged(int state);
    void on_Sensor_Encoder_FilterEn_ChkBx_stateChanged(int state);
    void on_Sensor_Encoder_FiltrLvl_SpnBx_valueChanged(int value);

private:
    // The block into the editors.
    void show_settings();

    Ui::submodule_sensor_inc_wnd* ui;
};
