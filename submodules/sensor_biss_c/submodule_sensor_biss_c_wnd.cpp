/*
 * Shows the BiSS-C model on two pages of a stacked widget. One page holds the settings editors;
 * the other holds a 16-column table of the 128 register bytes, with boxes for slave id, first
 * register and count. Editor slots write straight into the model, and the data and error bit boxes
 * go through the width rule. gui_update redraws only the page shown, and redraws the table only
 * after a fetch has set registers_updated. Table edits write into the register image, and a table
 * selection sets the first register and count used by the read and write buttons.
 */
#include "submodules/sensor_biss_c/submodule_sensor_biss_c_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_sensor_biss_c_wnd.h"

#include <QSignalBlocker>
#include <QTableWidgetItem>

using __zrb_sm_sensor_biss_c::biss_c_settings;
using __zrb_sm_sensor_biss_c::biss_register_operation;

namespace {
// Maps the frequency combo's index to its clock code and back, through code_combo and
// from_code_combo.
const quint8 frequency_codes[] = {1, 2, 4, 5, 8, 10};
// Registers run row by row, 16 per row, so register 37 sits at row 2, column 5.
constexpr int columns = 16;
constexpr int settings_page = 0;
constexpr int register_page = 1;
} // namespace

submodule_sensor_biss_c_wnd::submodule_sensor_biss_c_wnd(QWidget* parent, quint16 type_word,
                                                         link_context* context, quint8 module_number,
                                                         void* owner_data)
    : QWidget(parent), CZRB_sm_sensor_biss_c(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_sensor_biss_c_wnd) {
    ui->setupUi(this);
    QTableWidget* table = ui->Sensor_BISS_Regs_RegTbl_TblWdg;
    {
        // Empty cells until the first read: nothing has been read from the sensor yet.
        const QSignalBlocker quiet(table);
        // Blocking signals keeps the itemChanged slot, which parses a cell's text into the image
        // and rewrites the cell, out of this setup.
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                table->setItem(r, c, new QTableWidgetItem(QString()));
    }
    ui->Sensor_BISS_OptionField_StcWdg->setCurrentIndex(settings_page);
    // The editors start from the block, so that "Применить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_sensor_biss_c_wnd::~submodule_sensor_biss_c_wnd() {
    delete ui;
}

// Only the visible page is refreshed. A fetch that lands while the settings page is shown stays
// pending until the register page is shown.
void submodule_sensor_biss_c_wnd::gui_update() {
    switch (ui->Sensor_BISS_OptionField_StcWdg->currentIndex()) {
    case settings_page:
        show_settings();
        break;
    case register_page:
        refresh_registers();
        break;
    default:
        break;
    }
}

void submodule_sensor_biss_c_wnd::show_byte(QSpinBox* box, quint8 biss_c_settings::*field) {
    // The byte is first clamped to the box's range and stored back; for example, 80 in a box whose
    // maximum is 62 becomes 62. setValue then runs the field's slot.
    const int shown = qBound(box->minimum(), int(settings.*field), box->maximum());
    settings.*field = quint8(shown);
    box->setValue(shown); // a changed value runs its slot, and with it the width rule
}

void submodule_sensor_biss_c_wnd::show_settings() {
    show_byte(ui->Sensor_BISS_Settings_NDataBits_SpnBx, &biss_c_settings::data_bits);
    show_byte(ui->Sensor_BISS_Settings_NAlarmBits_SpnBx, &biss_c_settings::error_bits);
    show_byte(ui->Sensor_BISS_Settings_AlarmInvert_SpnBx, &biss_c_settings::error_invert);
    show_byte(ui->Sensor_BISS_Settings_PolCRC_SpnBx, &biss_c_settings::crc_polynomial);
    show_byte(ui->Sensor_BISS_Settings_CRCStartValue_SpnBx, &biss_c_settings::crc_start);
    write_back::check(ui->Sensor_BISS_Settings_RevCalc_ChkBx, settings.count_revolutions != 0);
    write_back::check(ui->Sensor_BISS_Settings_ZeroShift_ChkBx, settings.shifted_zero != 0);
    write_back::code_combo(ui->Sensor_BISS_Settings_Freq_CmbBx, quint8(settings.frequency), frequency_codes);
}

void submodule_sensor_biss_c_wnd::refresh_registers() {
    // The flag is cleared first, so each fetch redraws the table once.
    if (registers_updated == 0)
        return;
    registers_updated = 0;
    QTableWidget* table = ui->Sensor_BISS_Regs_RegTbl_TblWdg;
    // Cells are written with space padding. Because setText raises itemChanged, the edit slot
    // parses each one back into the same byte and repads it with a zero, so 0x0A shows ' a' and
    // then '0a'.
    for (int i = 0; i < register_count; ++i)
        if (QTableWidgetItem* cell = table->item(i / columns, i % columns))
            cell->setText(QStringLiteral("%1").arg(uint(registers[i]), 2, 16, QLatin1Char(' ')));
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_SetSet_Btn_clicked() {
    // Sends the whole 8-byte block as the model holds it.
    set_settings(block_bytes(settings), sizeof settings);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_SetRefresh_Btn_clicked() {
    request_settings();
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_RegsDisplay_Btn_clicked() {
    ui->Sensor_BISS_OptionField_StcWdg->setCurrentIndex(register_page);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_SettingsDisplay_Btn_clicked() {
    ui->Sensor_BISS_OptionField_StcWdg->setCurrentIndex(settings_page);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_NDataBits_SpnBx_valueChanged(int value) {
    set_data_bits(value);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_NAlarmBits_SpnBx_valueChanged(int value) {
    set_error_bits(value);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_Freq_CmbBx_currentIndexChanged(int index) {
    settings.frequency = write_back::from_code_combo(index, frequency_codes, quint8(1));
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_PolCRC_SpnBx_valueChanged(int value) {
    settings.crc_polynomial = write_back::saturate<quint8>(value);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_CRCStartValue_SpnBx_valueChanged(int value) {
    settings.crc_start = write_back::saturate<quint8>(value);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_AlarmInvert_SpnBx_valueChanged(int value) {
    settings.error_invert = write_back::saturate<quint8>(value);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_RevCalc_ChkBx_toggled(bool on) {
    settings.count_revolutions = on ? 1 : 0;
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Settings_ZeroShift_ChkBx_toggled(bool on) {
    settings.shifted_zero = on ? 1 : 0;
}

// The operation is built from the three boxes. A refusal from start_register_operation is logged;
// an accepted one runs on the model's later ticks.
void submodule_sensor_biss_c_wnd::start(quint8 op) {
    biss_register_operation d;
    d.slave_id = quint8(ui->Sensor_BISS_Regs_ID_SpnBx->value());
    d.operation = op;
    d.first = quint8(ui->Sensor_BISS_Regs_Addr_SpnBx->value());
    d.count = quint8(ui->Sensor_BISS_Regs_NRegs_SpnBx->value());
    if (!start_register_operation(d))
        log(QStringLiteral("нельзя начинать новую операцию до окончания предыдущей"), 1);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_Read_Btn_clicked() {
    start(read_operation);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_Write_Btn_clicked() {
    start(write_operation);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_Addr_SpnBx_valueChanged(int address) {
    // Moving the first register shrinks the count so the range ends at 128; first 120 with count
    // 16 leaves count 8.
    if (address + ui->Sensor_BISS_Regs_NRegs_SpnBx->value() > register_count)
        ui->Sensor_BISS_Regs_NRegs_SpnBx->setValue(register_count - address);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_NRegs_SpnBx_valueChanged(int count) {
    // Raising the count moves the first register down instead: count 20 with first 120 moves it to
    // 108, and that move's own check then passes.
    if (ui->Sensor_BISS_Regs_Addr_SpnBx->value() + count > register_count && count >= 1 &&
        count <= register_count)
        ui->Sensor_BISS_Regs_Addr_SpnBx->setValue(register_count - count);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_RegTbl_TblWdg_itemChanged(QTableWidgetItem* item) {
    if (!item)
        return;
    // A cell's place gives its register: row 3, column 2 is register 50.
    const int index = item->row() * columns + item->column();
    if (index < 0 || index >= register_count)
        return;
    bool ok = false;
    // The text is read as hex and only its low byte is kept, so '1FF' gives 0xFF; text that is not
    // hex gives 0.
    const qulonglong number = item->text().trimmed().toULongLong(&ok, 16);
    const quint8 value = ok ? quint8(number & 0xFF) : 0;
    registers[index] = value;
    const QString shown = QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0'));
    // Rewriting only when the text differs ends the itemChanged this setText raises, because the
    // second pass finds the text already padded.
    if (item->text() != shown)
        item->setText(shown);
}

// Fits the range into 128 registers: first 120 with count 12 moves the first register to 116.
void submodule_sensor_biss_c_wnd::apply_count(int count) {
    if (ui->Sensor_BISS_Regs_Addr_SpnBx->value() + count > register_count)
        ui->Sensor_BISS_Regs_Addr_SpnBx->setValue(register_count - count);
    else
        ui->Sensor_BISS_Regs_NRegs_SpnBx->setValue(count);
}

void submodule_sensor_biss_c_wnd::on_Sensor_BISS_Regs_RegTbl_TblWdg_cellClicked(int, int) {
    QTableWidget* table = ui->Sensor_BISS_Regs_RegTbl_TblWdg;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first and last selected items are used. When the last lies on an earlier row the
    // two are swapped; otherwise the columns are ordered, so selecting 5 back to 2 on one row
    // gives 2 to 5.
    const int rF = selected.first()->row(), cF = selected.first()->column();
    const int rL = selected.last()->row(), cL = selected.last()->column();
    int start_row, start_column, end_row, end_column;
    if (rL < rF) {
        start_row = rL;
        start_column = cL;
        end_row = rF;
        end_column = cF;
    } else {
        start_row = rF;
        start_column = qMin(cF, cL);
        end_row = rL;
        end_column = qMax(cF, cL);
    }
    ui->Sensor_BISS_Regs_Addr_SpnBx->setValue(start_row * columns + start_column);
    int count = 0;
    // Every cell from start to end in reading order is selected and counted; row 0, column 14 to
    // row 1, column 1 gives registers 14 to 17, a count of 4.
    for (int i = start_row * columns + start_column; i <= end_row * columns + end_column; ++i) {
        if (QTableWidgetItem* cell = table->item(i / columns, i % columns))
            cell->setSelected(true);
        ++count;
    }
    apply_count(count);
}
