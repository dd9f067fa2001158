/*
 * Binds the Modbus page's editors straight to the model's fields. Settings editors write into
 * settings as they change, the console's editors build a modbus_request, and the element table
 * mirrors elements. gui_update pushes settings, the error counter, the result text and, once per
 * decoded response, the elements back into the widgets. A change of function, count or start
 * address goes through console_changed, so reads are re-requested at once and writes wait for the
 * send button. The table's signals are blocked whenever the code writes cells, so only the user's
 * edits reach itemChanged.
 */
#include "submodules/rs485_modbus/submodule_rs485_modbus_wnd.h"

#include "core/ui/follow_count.h"
#include "core/ui/write_back.h"
#include "ui_submodule_rs485_modbus_wnd.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidgetItem>

namespace {
// Combo item i stands for the code at index i, e.g. parity item 2 is code 4.
const quint8 mode_codes[] = {0, 1};
const quint8 stop_bit_codes[] = {0, 1, 2};
const quint8 parity_codes[] = {0, 1, 4};
// The function selector's items in order, as standard Modbus function codes.
const quint32 function_codes[] = {1, 2, 3, 4, 5, 6, 15, 16};
} // namespace

submodule_rs485_modbus_wnd::submodule_rs485_modbus_wnd(QWidget* parent, quint16 type_word,
                                                       link_context* context, quint8 module_number,
                                                       void* owner_data)
    : QWidget(parent), CZRB_sm_rs485_modbus(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_rs485_modbus_wnd) {
    ui->setupUi(this);
    // The editors start from the block, so that "Установить" before the first answer sends what they
    // show.
    show_settings();
}

submodule_rs485_modbus_wnd::~submodule_rs485_modbus_wnd() {
    delete ui;
}

quint32 submodule_rs485_modbus_wnd::selected_function() const {
    // 1 is passed as the fallback for an index the table lacks.
    return write_back::from_code_combo(ui->Modbus_MasterFunc_CmbBx->currentIndex(), function_codes,
                                       quint32(1));
}

int submodule_rs485_modbus_wnd::selected_base() const {
    // Format item 1 is hexadecimal, 2 is binary, and anything else is decimal.
    switch (ui->Modbus_MasterElListFormat_CmbBx->currentIndex()) {
    case 1:
        return 16;
    case 2:
        return 2;
    default:
        return 10;
    }
}

QString submodule_rs485_modbus_wnd::element_text(int row) const {
    // Elements show as unsigned 16-bit: -1 reads 65535 in decimal and ffff in hex.
    return QString::number(quint16(elements[row]), selected_base());
}

void submodule_rs485_modbus_wnd::gui_update() {
    // Any other mode code leaves the page as it was.
    if (settings.mode == 0 || settings.mode == 1)
        ui->Modbus_ModeField_StcWdg->setCurrentIndex(settings.mode);
    write_back::text(ui->Modbus_ErrCntr_Txt, QStringLiteral("Количество ошибок: %1").arg(error_counter));
    show_settings();

    // The flag set by check_response is consumed here, so the table is rewritten once per decoded
    // response and the user's edits otherwise stay.
    if (values_updated) {
        values_updated = 0;
        auto* table = ui->Modbus_MasterElList_TblWdg;
        // Without the blocker, each setText would come back through itemChanged and be parsed
        // again.
        const QSignalBlocker quiet(table);
        for (int row = 0; row < table->rowCount() && row < element_capacity; ++row)
            if (QTableWidgetItem* cell = table->item(row, 0))
                cell->setText(element_text(row));
    }
    write_back::text(ui->Modbus_MasterOpRes_Txt, result_text(result_code));
}

void submodule_rs485_modbus_wnd::show_settings() {
    // Each spin call's result is stored back, so the block keeps the value its editor can hold.
    settings.address = write_back::spin(ui->Modbus_Addres_SpnBx, settings.address);
    settings.baud_rate = write_back::spin(ui->Modbus_Baudrate_SpnBx, quint32(settings.baud_rate));
    settings.timeout = write_back::spin(ui->Modbus_FarmeTimeout_SpnBx, quint16(settings.timeout));
    // Codes without an item leave the selector as it is and stay in the block as the device sent them.
    write_back::code_combo(ui->Modbus_StopBits_CmbBx, settings.stop_bits, stop_bit_codes);
    write_back::code_combo(ui->Modbus_Mode_CmbBx, settings.mode, mode_codes);
    write_back::code_combo(ui->Modbus_Parity_CmbBx, settings.parity, parity_codes);
}

void submodule_rs485_modbus_wnd::send_request() {
    __zrb_sm_rs485_modbus::modbus_request r;
    // The request takes the console as it stands; build_request may refuse it and log why.
    r.slave_address = quint8(ui->Modbus_MasterAddres_SpnBx->value());
    r.function = selected_function();
    r.start_address = quint16(ui->Modbus_MasterRegAddr_SpnBx->value());
    r.count = quint16(ui->Modbus_MasterElNum_SpnBx->value());
    r.auto_update = ui->Modbus_MasterAutoUpd_ChkBx->isChecked() ? 1 : 0;
    build_request(r);
}

void submodule_rs485_modbus_wnd::console_changed() {
    // A write goes to a real machine: typing an address or a count must not write at each step.
    if (is_write_function(selected_function()))
        stop_exchange();
    else
        send_request();
}

void submodule_rs485_modbus_wnd::on_Modbus_SettingsRefresh_Btn_clicked() {
    request_settings();
}

void submodule_rs485_modbus_wnd::on_Modbus_SetSet_Btn_clicked() {
    // Sends the block as the editors last wrote it.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_rs485_modbus_wnd::on_Modbus_Addres_SpnBx_valueChanged(int value) {
    settings.address = quint8(value);
}

void submodule_rs485_modbus_wnd::on_Modbus_Baudrate_SpnBx_valueChanged(int value) {
    settings.baud_rate = quint32(value);
}

void submodule_rs485_modbus_wnd::on_Modbus_StopBits_CmbBx_currentIndexChanged(int index) {
    settings.stop_bits = write_back::from_code_combo(index, stop_bit_codes, settings.stop_bits);
}

void submodule_rs485_modbus_wnd::on_Modbus_Parity_CmbBx_currentIndexChanged(int index) {
    settings.parity = write_back::from_code_combo(index, parity_codes, settings.parity);
}

void submodule_rs485_modbus_wnd::on_Modbus_FarmeTimeout_SpnBx_valueChanged(int value) {
    settings.timeout = quint16(value);
}

void submodule_rs485_modbus_wnd::on_Modbus_UpdErrCntr_Btn_clicked() {
    request_error_counter();
}

void submodule_rs485_modbus_wnd::on_Modbus_ResetErrCntr_Btn_clicked() {
    reset_error_counter();
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterFunc_CmbBx_currentIndexChanged(int) {
    const quint32 function = selected_function();
    auto* count = ui->Modbus_MasterElNum_SpnBx;
    adjusting_count = true; // a count cut by the new limit resizes the table; one request follows
    // Single writes carry one element, so the count is fixed at 1.
    if (function == 5 || function == 6) {
        count->setValue(1);
        count->setEnabled(false);
    } else {
        const bool registers = function == 3 || function == 4 || function == 16;
        // Register functions stop at 124 and coil or input functions at 1984, below count_limit
        // for reads 3 and 4 and for reads 1 and 2.
        count->setMaximum(registers ? 124 : 1984);
        count->setEnabled(true);
    }
    adjusting_count = false;
    // With the flag cleared, this one call covers both the function change and any count change it
    // caused.
    console_changed();
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterElNum_SpnBx_valueChanged(int value) {
    auto* table = ui->Modbus_MasterElList_TblWdg;
    // Rows never exceed the element table.
    const int rows = qBound(0, value, int(element_capacity));
    // An unchanged count neither rebuilds the table nor re-requests.
    if (table->rowCount() == rows)
        return;
    const int start = ui->Modbus_MasterRegAddr_SpnBx->value();
    {
        const QSignalBlocker quiet(table);
        // Each row the helper adds gets a cell "0", a header numbered from the start address and a
        // zeroed element, so the table and elements agree.
        follow_count(table, rows, [&](int row) {
            auto* cell = new QTableWidgetItem(QStringLiteral("0"));
            cell->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, 0, cell);
            table->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(start + row)));
            elements[row] = 0;
        });
    }
    table->setColumnWidth(0, table->width() - table->verticalHeader()->width());
    // During a function change, the function slot sends the one request itself.
    if (!adjusting_count)
        console_changed();
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterElList_TblWdg_itemChanged(QTableWidgetItem* item) {
    if (!item || item->column() != 0)
        return;
    const int row = item->row();
    if (row < 0 || row >= element_capacity)
        return;
    bool ok = false;
    // The text is read in the base the format selector shows.
    const qlonglong value = item->text().trimmed().toLongLong(&ok, selected_base());
    // Both signed and unsigned 16-bit input are taken: "-1" and "65535" in decimal both store
    // 0xFFFF, element -1.
    if (ok && value >= -32768 && value <= 65535) {
        elements[row] = qint16(quint16(value & 0xFFFF));
        return;
    }
    // Not a number of the base, or not 16 bits: the element stays and shows again.
    const QSignalBlocker quiet(ui->Modbus_MasterElList_TblWdg);
    item->setText(element_text(row));
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterReqSend_Btn_clicked() {
    send_request();
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterRegAddr_SpnBx_valueChanged(int value) {
    auto* table = ui->Modbus_MasterElList_TblWdg;
    // Headers follow the start address: start 100 numbers the rows 100, 101 and so on.
    for (int row = 0; row < table->rowCount(); ++row)
        table->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(value + row)));
    console_changed();
}

void submodule_rs485_modbus_wnd::on_Modbus_MasterAutoUpd_ChkBx_clicked(bool) {
    // auto_update is read only when the request is built, so a click rebuilds it and restarts the
    // exchange, whatever the function.
    send_request();
}

void submodule_rs485_modbus_wnd::on_Modbus_Mode_CmbBx_currentIndexChanged(int index) {
    settings.mode = write_back::from_code_combo(index, mode_codes, settings.mode);
}
