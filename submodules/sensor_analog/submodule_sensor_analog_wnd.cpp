/*
 * Shows the analog sensor's settings in five spin boxes and keeps the model's block as the only
 * copy. Each editor's slot writes its value straight into settings. gui_update shows the block
 * again on every call, so device answers reach the editors. The two buttons either request the
 * block from the device or send it.
 */
#include "submodules/sensor_analog/submodule_sensor_analog_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_sensor_analog_wnd.h"

submodule_sensor_analog_wnd::submodule_sensor_analog_wnd(QWidget* parent, quint16 type_word,
                                                         link_context* context, quint8 module_number,
                                                         void* owner_data)
    : QWidget(parent), CZRB_sm_sensor_analog(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_sensor_analog_wnd) {
    ui->setupUi(this);
    // The editors start from the block, so that "Применить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_sensor_analog_wnd::~submodule_sensor_analog_wnd() {
    delete ui;
}

void submodule_sensor_analog_wnd::gui_update() {
    show_settings();
}

void submodule_sensor_analog_wnd::show_settings() {
    // Each field takes back what write_back::spin returns, so a device value the box cannot show
    // is stored as the box ends up showing it. The block then matches the editors before anything
    // is sent.
    __zrb_sm_sensor_sui::analog_settings& s = settings;
    s.min = write_back::spin(ui->Sensor_SUI_Settings_Min_SpnBx, s.min);
    s.max = write_back::spin(ui->Sensor_SUI_Settings_Max_SpnBx, s.max);
    s.max_crit = write_back::spin(ui->Sensor_SUI_Settings_MaxCrit_SpnBx, s.max_crit);
    s.min_crit = write_back::spin(ui->Sensor_SUI_Settings_MinCrit_SpnBx, s.min_crit);
    // A coefficient of 0 comes back as 1.
    s.k = write_back::spin(ui->Sensor_SUI_Settings_K_SpnBx, s.k);
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_SetUpd_Btn_clicked() {
    request_settings();
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_SetSet_Btn_clicked() {
    // Sends the whole packed block, 10 bytes, as the model holds it, including edits the device
    // has not answered yet.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_Min_SpnBx_valueChanged(int value) {
    // The box's range decides which values arrive here; the cast only narrows the int to 16 bits.
    settings.min = quint16(value);
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_Max_SpnBx_valueChanged(int value) {
    settings.max = quint16(value);
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_MinCrit_SpnBx_valueChanged(int value) {
    settings.min_crit = quint16(value);
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_MaxCrit_SpnBx_valueChanged(int value) {
    settings.max_crit = quint16(value);
}

void submodule_sensor_analog_wnd::on_Sensor_SUI_Settings_K_SpnBx_valueChanged(int value) {
    settings.k = quint16(value);
}
