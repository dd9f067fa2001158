/*
 * Shows and edits the discrete drive method's four zone widths directly in the model's block. On
 * each tick, gui_update pushes every field into its spin box and stores back what the box holds.
 * Each box's slot writes the user's value into the same field, and the two buttons turn into a
 * fetch and a send of the whole block.
 */
#include "submodules/positioner_discrete/submodule_positioner_discrete_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_positioner_discrete_wnd.h"

submodule_positioner_discrete_wnd::submodule_positioner_discrete_wnd(QWidget* parent, quint16 type_word,
                                                                     link_context* context,
                                                                     quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sm_positioner_discrete(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_positioner_discrete_wnd) {
    // setupUi connects the slots below to the form's editors by their names.
    ui->setupUi(this);
}

// The window owns the form object and frees it here.
submodule_positioner_discrete_wnd::~submodule_positioner_discrete_wnd() {
    delete ui;
}

// There is no check that the block has arrived, so before the first answer 9 the editors show the
// block's zero defaults.
void submodule_positioner_discrete_wnd::gui_update() {
    settings.braking_zone_3 =
        write_back::spin(ui->Positioner_Settings_StopZone3_SpnBx, settings.braking_zone_3);
    settings.braking_zone_2 =
        write_back::spin(ui->Positioner_Settings_StopZone2_SpnBx, settings.braking_zone_2);
    settings.braking_zone_1 =
        write_back::spin(ui->Positioner_Settings_StopZone1_SpnBx, settings.braking_zone_1);
    settings.brake_zone = write_back::spin(ui->Positioner_Settings_StopZone0_SpnBx, settings.brake_zone);
}

void submodule_positioner_discrete_wnd::on_Positioner_Settings_StopZone3_SpnBx_valueChanged(int value) {
    // The int from the spin box goes through write_back::saturate rather than a plain cast to
    // quint32.
    settings.braking_zone_3 = write_back::saturate<quint32>(value);
}

void submodule_positioner_discrete_wnd::on_Positioner_Settings_StopZone2_SpnBx_valueChanged(int value) {
    settings.braking_zone_2 = write_back::saturate<quint32>(value);
}

void submodule_positioner_discrete_wnd::on_Positioner_Settings_StopZone1_SpnBx_valueChanged(int value) {
    settings.braking_zone_1 = write_back::saturate<quint32>(value);
}

void submodule_positioner_discrete_wnd::on_Positioner_Settings_StopZone0_SpnBx_valueChanged(int value) {
    settings.brake_zone = write_back::saturate<quint32>(value);
}

void submodule_positioner_discrete_wnd::on_Positioner_SubSettings_Upd_Btn_clicked() {
    // Only asks for the block; gui_update shows it once it arrives.
    request_settings();
}

void submodule_positioner_discrete_wnd::on_Positioner_SubSettings_Set_Btn_clicked() {
    set_settings(block_bytes(settings), sizeof settings); // zeros before the first answer 9
}
