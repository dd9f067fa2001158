#include "submodules/rs485_tlvp/submodule_rs485_tlvp_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_rs485_tlvp_wnd.h"

namespace {
// Item i is mode i: master, slave.
const quint8 mode_codes[] = {0, 1};
} // namespace

submodule_rs485_tlvp_wnd::submodule_rs485_tlvp_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                                   quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sm_rs485_tlvp(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_rs485_tlvp_wnd) {
    ui->setupUi(this);
    // The editors start from the block, so that "Установить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_rs485_tlvp_wnd::~submodule_rs485_tlvp_wnd() {
    delete ui;
}

void submodule_rs485_tlvp_wnd::gui_update() {
    show_settings();
}

void submodule_rs485_tlvp_wnd::show_settings() {
    // The spin boxes hold 0 to 99: a larger byte comes back limited.
    settings.axis = write_back::spin(ui->Tlvp_AxisN_SpnBx, settings.axis);
    settings.zod55_address = write_back::spin(ui->Tlvp_ZOD55_Addr_SpnBx, settings.zod55_address);
    write_back::check(ui->Tlvp_ZOD55_Ena_ChkBx, settings.zod55_used != 0);
    settings.max_error_series = write_back::spin(ui->Tlvp_MaxErrCntr_SpnBx, settings.max_error_series);
    // A mode without an item leaves the selector as it is and stays in the block as sent.
    write_back::code_combo(ui->Tlvp_Mode_CmbBx, settings.mode, mode_codes);
    write_back::check(ui->Tlvp_SensUpd_ChkBx, settings.sensor_update != 0);
}

void submodule_rs485_tlvp_wnd::on_Tlvp_Mode_CmbBx_currentIndexChanged(int index) {
    settings.mode = write_back::from_combo(index, settings.mode);
}

void submodule_rs485_tlvp_wnd::on_Tlvp_AxisN_SpnBx_valueChanged(int value) {
    settings.axis = quint8(value);
}

void submodule_rs485_tlvp_wnd::on_Tlvp_SensUpd_ChkBx_stateChanged(int state) {
    settings.sensor_update = state == Qt::Unchecked ? 0 : 1;
}

void submodule_rs485_tlvp_wnd::on_Tlvp_ZOD55_Ena_ChkBx_stateChanged(int state) {
    settings.zod55_used = state == Qt::Unchecked ? 0 : 1;
}

void submodule_rs485_tlvp_wnd::on_Tlvp_ZOD55_Addr_SpnBx_valueChanged(int value) {
    settings.zod55_address = quint8(value);
}

void submodule_rs485_tlvp_wnd::on_Tlvp_MaxErrCntr_SpnBx_valueChanged(int value) {
    settings.max_error_series = quint8(value);
}

void submodule_rs485_tlvp_wnd::on_Tlvp_Settings_Upd_Btn_clicked() {
    request_settings();
}

void submodule_rs485_tlvp_wnd::on_Tlvp_Settings_Set_Btn_clicked() {
    set_settings(block_bytes(settings), quint8(sizeof settings));
}
