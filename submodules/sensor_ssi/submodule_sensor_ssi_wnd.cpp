#include "submodules/sensor_ssi/submodule_sensor_ssi_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_sensor_ssi_wnd.h"

submodule_sensor_ssi_wnd::submodule_sensor_ssi_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                                   quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sm_sensor_ssi(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_sensor_ssi_wnd) {
    ui->setupUi(this);
    // The editors start from the block, so that "Применить настройки" before the first answer sends what they
    // show.
    show_settings();
}

submodule_sensor_ssi_wnd::~submodule_sensor_ssi_wnd() {
    delete ui;
}

void submodule_sensor_ssi_wnd::show_ruled(QSpinBox* box, quint8 field,
                                          void (CZRB_sm_sensor_ssi::*edit)(int)) {
    // A changed value has been through the slot's rule already, which may have stored something
    // else: the box's answer must not be assigned over it. Only a value the box limited without
    // changing what it shows still needs the rule.
    const quint8 shown = write_back::spin(box, field);
    if (shown != field)
        (this->*edit)(shown);
}

void submodule_sensor_ssi_wnd::gui_update() {
    show_settings();
}

void submodule_sensor_ssi_wnd::show_settings() {
    __zrb_sm_sensor_ssi::ssi_settings& s = settings;
    show_ruled(ui->Sensor_SSI_NDataBits_SpnBx, s.data_bits, &CZRB_sm_sensor_ssi::edit_data_bits);
    show_ruled(ui->Sensor_SSI_NAlarmBits_SpnBx, s.alarm_bits, &CZRB_sm_sensor_ssi::edit_alarm_bits);
    show_ruled(ui->Sensor_SSI_DataStartPos_SpnBx, s.data_start, &CZRB_sm_sensor_ssi::edit_data_start);
    write_back::check(ui->Sensor_SSI_SecondRead_ChkBx, s.second_read != 0);
    s.start_interval = write_back::spin(ui->Sensor_SSI_StartInterval_SpnBx, s.start_interval);
    write_back::check(ui->Sensor_SSI_RevCalc_ChkBx, s.rev_calc != 0);
    write_back::check(ui->Sensor_SSI__ZeroShift_ChkBx, s.zero_shift != 0);
    s.alarm_invert = write_back::spin(ui->Sensor_SSI_AlarmInvert_SpnBx, s.alarm_invert);
    write_back::check(ui->Sensor_SSI__AlarmSlope_ChkBx, s.alarm_slope != 0);
    // A code without an item leaves the combo where it is and the block as the device sent it.
    write_back::code_combo(ui->Sensor_SSI_Freq_CmbBx, s.freq, freq_codes);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_SetUpdate_Btn_clicked() {
    request_settings();
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_SetSet_Btn_clicked() {
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_NDataBits_SpnBx_valueChanged(int value) {
    edit_data_bits(value);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_NAlarmBits_SpnBx_valueChanged(int value) {
    edit_alarm_bits(value);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_DataStartPos_SpnBx_valueChanged(int value) {
    edit_data_start(value);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_StartInterval_SpnBx_valueChanged(int value) {
    settings.start_interval = quint8(value);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_Freq_CmbBx_currentIndexChanged(int index) {
    settings.freq = write_back::from_code_combo(index, freq_codes, quint8(1));
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_AlarmInvert_SpnBx_valueChanged(int value) {
    settings.alarm_invert = quint16(value);
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_SecondRead_ChkBx_toggled(bool on) {
    settings.second_read = on ? 1 : 0;
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI__ZeroShift_ChkBx_toggled(bool on) {
    settings.zero_shift = on ? 1 : 0;
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI__AlarmSlope_ChkBx_toggled(bool on) {
    settings.alarm_slope = on ? 1 : 0;
}

void submodule_sensor_ssi_wnd::on_Sensor_SSI_RevCalc_ChkBx_toggled(bool on) {
    settings.rev_calc = on ? 1 : 0;
}
