/*
 * Editing window for the zod18_2 settings block. The constructor and every gui_update copy the
 * block into the editors, and each slot writes an edit straight back into the block. "Установить"
 * sends the whole block, and "Обновить" asks the device for it again. Unlike the ЖВА page,
 * gui_update refreshes even while settings are awaited. The four status-bit check boxes and their
 * labels are enabled only while extended_mode_off is nonzero.
 */
#include "submodules/rs485_18_2/submodule_rs485_zod18_2_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_rs485_zod18_2_wnd.h"

namespace {
// Item i is mode i: ASCII, BCD.
const quint8 mode_codes[] = {0, 1};
} // namespace

submodule_rs485_zod18_2_wnd::submodule_rs485_zod18_2_wnd(QWidget* parent, quint16 type_word,
                                                         link_context* context, quint8 module_number,
                                                         void* owner_data)
    : QWidget(parent), CZRB_sm_rs485_18_2(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_rs485_zod18_2_wnd) {
    // The editors must exist before show_settings reads and writes them.
    ui->setupUi(this);
    // The editors start from the block, so that "Установить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_rs485_zod18_2_wnd::~submodule_rs485_zod18_2_wnd() {
    delete ui;
}

void submodule_rs485_zod18_2_wnd::gui_update() {
    // There is no settings_needed check, so the editors are rewritten from the block on every
    // tick.
    show_settings();
}

void submodule_rs485_zod18_2_wnd::show_settings() {
    auto& s = settings;
    // Values outside the boxes' ranges (an address or a time-out of 0) come back limited.
    s.device_address = write_back::spin(ui->Device_Address_SpnBx, s.device_address);
    s.baud_rate = write_back::spin(ui->Baudrate_SpnBx, quint32(s.baud_rate));
    write_back::check(ui->Ena_SensorAlarms_Error_ChkBx, s.status_on_sensor_bits != 0);
    write_back::check(ui->Ena_SensorConnection_Error_ChkBx, s.status_on_sensor_link != 0);
    write_back::check(ui->Ena_CorTableCorruption_Error_ChkBx, s.status_on_correction_table != 0);
    write_back::check(ui->Ena_OffsetCorruption_Error_ChkBx, s.status_on_offset != 0);
    // A mode without an item leaves the selector as it is and stays in the block as sent.
    write_back::code_combo(ui->Module_Mode_CmbBx, s.mode, mode_codes);
    // Ticked for any value other than 1; the slot stores only 0 (ticked) or 1 (unticked).
    write_back::check(ui->ExtendedMode_ChkBx, s.extended_mode_off != 1);
    s.poll_timeout = write_back::spin(ui->Timeout_SpnBx, quint16(s.poll_timeout));

    // With the slot's values, the status options are editable only while the extended-mode box is
    // unticked.
    const bool editable = s.extended_mode_off != 0;
    for (QWidget* w : {static_cast<QWidget*>(ui->Ena_SensorAlarms_Error_ChkBx),
                       static_cast<QWidget*>(ui->Ena_SensorConnection_Error_ChkBx),
                       static_cast<QWidget*>(ui->Ena_CorTableCorruption_Error_ChkBx),
                       static_cast<QWidget*>(ui->Ena_OffsetCorruption_Error_ChkBx),
                       static_cast<QWidget*>(ui->Ena_SensorAlarm_Error_Txt),
                       static_cast<QWidget*>(ui->Ena_SensorConnection_Error_Txt),
                       static_cast<QWidget*>(ui->Ena_CorrectionTableCorruption_Error_Txt),
                       static_cast<QWidget*>(ui->Ena_OffsetCorruption_Error_Txt)})
        w->setEnabled(editable);
}

void submodule_rs485_zod18_2_wnd::on_Module_Mode_CmbBx_currentIndexChanged(int index) {
    settings.mode = write_back::from_combo(index, settings.mode);
}

void submodule_rs485_zod18_2_wnd::on_Device_Address_SpnBx_valueChanged(int value) {
    settings.device_address = quint8(value);
}

void submodule_rs485_zod18_2_wnd::on_Baudrate_SpnBx_valueChanged(int value) {
    settings.baud_rate = quint32(value);
}

void submodule_rs485_zod18_2_wnd::on_ExtendedMode_ChkBx_clicked(bool checked) {
    // The flag is inverted: a ticked box means extended mode is on, which is stored as 0.
    settings.extended_mode_off = checked ? 0 : 1;
}

void submodule_rs485_zod18_2_wnd::on_Ena_SensorAlarms_Error_ChkBx_clicked(bool checked) {
    // The block stores 1 or 0; show_settings treats any nonzero byte as ticked.
    settings.status_on_sensor_bits = checked ? 1 : 0;
}

void submodule_rs485_zod18_2_wnd::on_Ena_SensorConnection_Error_ChkBx_clicked(bool checked) {
    settings.status_on_sensor_link = checked ? 1 : 0;
}

void submodule_rs485_zod18_2_wnd::on_Ena_CorTableCorruption_Error_ChkBx_clicked(bool checked) {
    settings.status_on_correction_table = checked ? 1 : 0;
}

void submodule_rs485_zod18_2_wnd::on_Ena_OffsetCorruption_Error_ChkBx_clicked(bool checked) {
    settings.status_on_offset = checked ? 1 : 0;
}

void submodule_rs485_zod18_2_wnd::on_Settings_Upd_Btn_clicked() {
    request_settings();
}

void submodule_rs485_zod18_2_wnd::on_Settings_Set_Btn_clicked() {
    // Sends all 13 bytes as the editors last left them.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_rs485_zod18_2_wnd::on_Timeout_SpnBx_valueChanged(int value) {
    // Milliseconds, truncated to the block's 16 bits.
    settings.poll_timeout = quint16(value);
}
