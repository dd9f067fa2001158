/*
 * Connects the ЯНЦ control tab's widgets to the control module it inherits. Each button slot reads
 * the widgets beside it at click time and passes their values to one request_* method. gui_update
 * turns the polled process state, the last result and the key name fetched by command 39 into
 * label texts. The window keeps no state of its own, so a request's effect shows only after its
 * answer lands in the inherited fields and the next gui_update runs.
 */
#include "modules/zod72_03k_control/module_custom_zod72_03k_control_wnd.h"

#include "core/device_text.h"
#include "core/ui/write_back.h"
#include "ui_module_custom_zod72_03k_control_wnd.h"

// The QWidget base is built before the module base, in the order of the inheritance list; ui is
// created here and deleted in the destructor.
module_custom_zod72_03k_control_wnd::module_custom_zod72_03k_control_wnd(QWidget* parent, quint16 type_word,
                                                                         link_context* context,
                                                                         quint8 module_number,
                                                                         void* owner_data)
    : QWidget(parent), module_custom_zod72_03k_control(type_word, context, module_number, owner_data),
      ui(new Ui::module_custom_zod72_03k_control_wnd) {
    // Must run before gui_update or any slot touches a widget through ui.
    ui->setupUi(this);
}

module_custom_zod72_03k_control_wnd::~module_custom_zod72_03k_control_wnd() {
    delete ui;
}

void module_custom_zod72_03k_control_wnd::gui_update() {
    write_back::text(ui->State_TxtLbl, state_text(process_state));
    write_back::text(ui->OpResult_TxtLbl, result_text(process_result));
    // key_name holds the raw bytes of the last command 39 answer, which need not end in a zero, so
    // decoding is bounded by key_name_size.
    write_back::text(ui->HKeyName_TxtLbl, device_text::from_1251(key_name, key_name_size));
}

// currentIndex is -1 when the combo has nothing selected; clamping to 0 keeps the quint8 cast from
// turning it into 255.
quint8 module_custom_zod72_03k_control_wnd::combo_index(const QComboBox* box) {
    return quint8(qMax(0, box->currentIndex()));
}

void module_custom_zod72_03k_control_wnd::on_ChangeYntsMode_Btn_clicked() {
    request_mode(combo_index(ui->YntsMode_CmbBx));
}

void module_custom_zod72_03k_control_wnd::on_ChangeHKey_Btn_clicked() {
    // The quint8 cast keeps only the low byte, so a spin box value of 300 would go out as 44; the
    // widget's own limits decide what is sent.
    request_active_key(quint8(ui->SelHKey_SpnBx->value()));
}

void module_custom_zod72_03k_control_wnd::on_ChangeCyclesNum_Btn_clicked() {
    request_cycles(quint8(ui->SelCyclNum_SpnBx->value()));
}

void module_custom_zod72_03k_control_wnd::on_ChangeScrewTorque_Btn_clicked() {
    request_stud_torque(quint16(ui->SetScrewTorque_SpnBx->value()));
}

void module_custom_zod72_03k_control_wnd::on_StartYnts_Btn_clicked() {
    request_start(combo_index(ui->SelDir_CmbBx), quint16(ui->SelTask_SpnBx->value()));
}

void module_custom_zod72_03k_control_wnd::on_FastStartYnts_Btn_clicked() {
    // Sends mode, key, direction, cycles and task in one command 36, read from the same widgets
    // the separate buttons use.
    request_fast_start(combo_index(ui->YntsMode_CmbBx), quint8(ui->SelHKey_SpnBx->value()),
                       combo_index(ui->SelDir_CmbBx), quint8(ui->SelCyclNum_SpnBx->value()),
                       quint16(ui->SelTask_SpnBx->value()));
}

void module_custom_zod72_03k_control_wnd::on_StopYnts_Btn_clicked() {
    request_stop();
}

void module_custom_zod72_03k_control_wnd::on_UpdHKeysList_Btn_clicked() {
    request_key_list_update();
}

void module_custom_zod72_03k_control_wnd::on_GetHKeyName_Btn_clicked() {
    // The name arrives later in key_name and reaches the label on the next gui_update.
    request_key_name(quint8(ui->SelHKey_SpnBx->value()));
}
