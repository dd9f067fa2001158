#include "submodules/sensor_biss_b/submodule_sensor_biss_b_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_sensor_biss_b_wnd.h"

submodule_sensor_biss_b_wnd::submodule_sensor_biss_b_wnd(QWidget* parent, quint16 type_word,
                                                         link_context* context, quint8 module_number,
                                                         void* owner_data)
    : QWidget(parent), CZRB_sm_sensor_biss_b(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_sensor_biss_b_wnd) {
    ui->setupUi(this);
    ui->Sensor_BISS_OptionField_StcWdg->setCurrentWidget(ui->Sensor_BISS_SettingsField);
    // The editors start from the block, so that "Применить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_sensor_biss_b_wnd::~submodule_sensor_biss_b_wnd() {
    delete ui;
}

void submodule_sensor_biss_b_wnd::gui_update() {
    show_settings();
}

void submodule_sensor_biss_b_wnd::show_settings() {
    // 0 data bits come back as 1, the box's minimum.
    settings.data_bits = write_back::spin(ui->Sensor_BISS_Settings_NDataBits_SpnBx, settings.data_bits);
    write_back::check(ui->Sensor_BISS_Settings_RevCalc_ChkBx, settings.rev_calc != 0);
    write_back::check(ui->Sensor_BISS_Settings_ZeroShift_ChkBx, settings.zero_shift != 0);
    // A code without an item leaves the combo where it is and the block as the device sent it.
    write_back::code_combo(ui->Sensor_BISS_Settings_Freq_CmbBx, settings.freq, freq_codes);
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_SetSet_Btn_clicked() {
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_SetRefresh_Btn_clicked() {
    request_settings();
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_NDataBits_SpnBx_valueChanged(int value) {
    settings.data_bits = quint8(value);
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_Freq_CmbBx_currentIndexChanged(int index) {
    settings.freq = write_back::from_code_combo(index, freq_codes, quint8(1));
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_RevCalc_ChkBx_toggled(bool on) {
    settings.rev_calc = on ? 1 : 0;
}

void submodule_sensor_biss_b_wnd::on_Sensor_BISS_Settings_ZeroShift_ChkBx_toggled(bool on) {
    settings.zero_shift = on ? 1 : 0;
}
