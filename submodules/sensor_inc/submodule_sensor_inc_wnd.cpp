/*
 * Joins the encoder page's widgets to the model's settings block. Each editor's signal writes its
 * field straight into the block, and gui_update copies the block back into the editors. The
 * buttons send the whole block, ask for it again, or queue zeroing and the reference-mark search
 * or its cancel. Nothing reaches the device until the apply button sends the block.
 */
#include "submodules/sensor_inc/submodule_sensor_inc_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_sensor_inc_wnd.h"

submodule_sensor_inc_wnd::submodule_sensor_inc_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                                   quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sm_sensor_inc(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_sensor_inc_wnd) {
    ui->setupUi(this);
    // The editors start from the block, so that "Применить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_sensor_inc_wnd::~submodule_sensor_inc_wnd() {
    delete ui;
}

void submodule_sensor_inc_wnd::gui_update() {
    show_settings();
}

void submodule_sensor_inc_wnd::show_settings() {
    write_back::check(ui->Sensor_Encoder_FilterEn_ChkBx, settings.filter_on != 0);
    // A level above 63 comes back as 63.
    settings.filter_level = write_back::spin(ui->Sensor_Encoder_FiltrLvl_SpnBx, settings.filter_level);
    write_back::check(ui->Sensor_Encoder_RefExist_ChkBx, settings.ref_exist != 0);
    write_back::check(ui->Sensor_Encoder_SwapAB_ChkBx, settings.swap_ab != 0);
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_SetZero_Btn_clicked() {
    send_command(set_zero);
}

void submodule_sensor_inc_wnd::on_Sensor__Encoder_RefSearch_Btn_clicked() {
    send_command(ref_search);
}

void submodule_sensor_inc_wnd::on_Sensor__Encoder_RefCancelSearch_Btn_clicked() {
    send_command(ref_search_cancel);
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_SetSet_Btn_clicked() {
    // Sends the block's four bytes as the editors have left them, including fields the device has
    // not yet confirmed.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_UpdSet_Btn_clicked() {
    // Asks the device for the block again. The answer replaces the block through the standard
    // answer handling.
    request_settings();
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_RefExist_ChkBx_stateChanged(int state) {
    // Any state other than Unchecked, a partial check included, stores 1. The same rule holds for
    // the other two check boxes.
    settings.ref_exist = state == Qt::Unchecked ? 0 : 1;
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_SwapAB_ChkBx_stateChanged(int state) {
    settings.swap_ab = state == Qt::Unchecked ? 0 : 1;
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_FilterEn_ChkBx_stateChanged(int state) {
    settings.filter_on = state == Qt::Unchecked ? 0 : 1;
}

void submodule_sensor_inc_wnd::on_Sensor_Encoder_FiltrLvl_SpnBx_valueChanged(int value) {
    // The box's value is narrowed to a byte as it stands.
    settings.filter_level = quint8(value);
}
