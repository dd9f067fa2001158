#pragma once

#include "submodules/sensor_ssi/sensor_ssi.h"

#include <QWidget>

class QSpinBox;
namespace Ui {
class submodule_sensor_ssi_wnd;
}

// The SSI page of the sensor tab: the frame and clock settings, changed in the model by the
// editors (keeping the frame within 64 bits) until "Применить\nнастройки" sends them.
class submodule_sensor_ssi_wnd : public QWidget, public __zrb_sm_sensor_ssi::CZRB_sm_sensor_ssi {
    Q_OBJECT
public:
    submodule_sensor_ssi_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data);
    ~submodule_sensor_ssi_wnd() override;

    void gui_update() override;

private slots:
    void on_Sensor_SSI_SetUpdate_Btn_clicked();
    void on_Sensor_SSI_SetSet_Btn_clicked();
    void on_Sensor_SSI_NDataBits_SpnBx_valueChanged(int value);
    void on_Sensor_SSI_NAlarmBits_SpnBx_valueChanged(int value);
    void on_Sensor_SSI_DataStartPos_SpnBx_valueChanged(int value);
    void on_Sensor_SSI_StartInterval_SpnBx_valueChanged(int value);
    void on_Sensor_SSI_Freq_CmbBx_currentIndexChanged(int index);
    void on_Sensor_SSI_AlarmInvert_SpnBx_valueChanged(int value);
    void on_Sensor_SSI_SecondRead_ChkBx_toggled(bool on);
    void on_Sensor_SSI__ZeroShift_ChkBx_toggled(bool on);
    void on_Sensor_SSI__AlarmSlope_ChkBx_toggled(bool on);
    void on_Sensor_SSI_RevCalc_ChkBx_toggled(bool on);

private:
    // The block into the editors.
    void show_settings();
    // Shows a field whose edit has a rule, passing a value the box limits through that rule.
    void show_ruled(QSpinBox* box, quint8 field, void (CZRB_sm_sensor_ssi::*edit)(int));

    Ui::submodule_sensor_ssi_wnd* ui;
};
