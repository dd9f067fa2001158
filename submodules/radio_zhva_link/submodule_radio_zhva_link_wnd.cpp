/*
 * Window over the ЖВА link model. The constructor sets up a status table holding only the modem
 * row and copies the model's default block into the editors. Each gui_update then refreshes only
 * the page the stack shows, and does nothing while settings_needed is set. Editor slots write
 * straight into `settings`, which "Применить" sends whole. The status page tracks the confirmed
 * sensor count and disables the sensor commands while the link state is above 2.
 */
#include "submodules/radio_zhva_link/submodule_radio_zhva_link_wnd.h"

#include "core/ui/follow_count.h"
#include "core/ui/write_back.h"
#include "ui_submodule_radio_zhva_link_wnd.h"

#include <QBrush>
#include <QTableWidgetItem>

namespace {

// The "№" column plus seven value columns; `widths`, add_row and the cell loops all depend on it.
constexpr int columns = 8;
// A position equal to this is drawn as "-.---" instead of as thousandths.
constexpr quint16 no_position = 10001;

QTableWidgetItem* centred(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A row of "0" cells with its "№" text.
void add_row(QTableWidget* table, int row, const QString& number) {
    // Value cells read "0" until show_status first fills them.
    table->setItem(row, 0, centred(number));
    for (int c = 1; c < columns; ++c)
        table->setItem(row, c, centred(QStringLiteral("0")));
}

// Cells are redrawn only when their text or colour changes: the table refreshes on every tick.
void set_cell(QTableWidget* table, int row, int column, const QString& text) {
    // A missing item is created; an existing one is changed only when its text differs.
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
        table->setItem(row, column, centred(text));
    else if (item->text() != text)
        item->setText(text);
}

// Only the "№" cell is coloured, and a row without one is skipped.
void set_colour(QTableWidget* table, int row, const QColor& colour) {
    QTableWidgetItem* item = table->item(row, 0);
    if (item && item->background().color() != colour)
        item->setBackground(colour);
}

// Example: 12345 gives "12.345".
QString thousandths(quint16 value) {
    return QString::number(value / 1000.0, 'f', 3);
}

} // namespace

submodule_radio_zhva_link_wnd::submodule_radio_zhva_link_wnd(QWidget* parent, quint16 type_word,
                                                             link_context* context, quint8 module_number,
                                                             void* owner_data)
    : QWidget(parent), CZRB_sm_radio_zhva_link(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_radio_zhva_link_wnd) {
    ui->setupUi(this);
    static const int widths[columns] = {60, 75, 85, 95, 50, 50, 110, 110};
    for (int c = 0; c < columns; ++c)
        ui->Status_Tbl->setColumnWidth(c, widths[c]);
    // Only the modem row at first; show_status adds sensor rows once a count is confirmed.
    ui->Status_Tbl->setRowCount(1);
    add_row(ui->Status_Tbl, 0, QStringLiteral("Модем"));
    // The editors start from the block, so that "Применить" before the first answer sends what
    // they show.
    show_settings();
    // The status page is shown first, and show_title runs after the switch so the group title
    // matches it.
    ui->OptionsFields_StcWdg->setCurrentIndex(status_page);
    show_title();
}

submodule_radio_zhva_link_wnd::~submodule_radio_zhva_link_wnd() {
    delete ui;
}

quint16 submodule_radio_zhva_link_wnd::argument_payload(double value) {
    return write_back::scaled_value<quint16>(value, 1000);
}

void submodule_radio_zhva_link_wnd::gui_update() {
    if (settings_needed)
        return;
    // The settings page rewrites the editors from the block on every tick, so the block must
    // already hold each edit; the slots below store it.
    if (ui->OptionsFields_StcWdg->currentIndex() == settings_page)
        show_settings();
    else
        show_status();
}

void submodule_radio_zhva_link_wnd::show_settings() {
    auto& s = settings;
    s.radio_channel = write_back::spin(ui->RadioChannel_SpnBx, s.radio_channel);
    s.sensor_count = write_back::spin(ui->EncNum_SpnBx, s.sensor_count);
    s.critical_errors = write_back::spin(ui->CritErrRate_SpnBx, quint16(s.critical_errors));
    // Only displays the flag; unlike the spin boxes, nothing is assigned back to the block here.
    write_back::check(ui->StrictCmd_ChkBx, s.guaranteed_delivery != 0);
}

void submodule_radio_zhva_link_wnd::show_status() {
    QTableWidget* table = ui->Status_Tbl;
    // Confirmed sensors plus the modem, e.g. 3 sensors give rows 0 to 3. The count is capped at
    // 30, so `i` stays within the 31-entry lists.
    const int rows = table_sensors() + 1;
    // Each row the lambda builds gets its index as its "№".
    follow_count(table, rows, [&](int row) { add_row(table, row, QString::number(row)); });
    for (int i = 0; i < rows; ++i) {
        set_cell(table, i, 1,
                 position[i] == no_position ? QStringLiteral("-.---") : thousandths(position[i]));
        set_cell(table, i, 2, thousandths(voltage[i]));
        set_cell(table, i, 3, QString::number(temperature[i]));
        set_cell(table, i, 4, QString::number(rssi[i]));
        set_cell(table, i, 5, QString::number(lqi[i]));
        set_cell(table, i, 6, QString::number(total_errors[i]));
        set_cell(table, i, 7, QString::number(series_errors[i]));
        // State 2 turns the number cell green; any other state turns it red.
        set_colour(table, i, device_states[i] == 2 ? QColor(Qt::green) : QColor(Qt::red));
    }
    // The error-counter reset button stays enabled, since reset_error_counters ignores the link
    // state.
    const bool allowed = commands_allowed();
    for (QWidget* w :
         {static_cast<QWidget*>(ui->ExecArg_SpnBx), static_cast<QWidget*>(ui->ExecPwrOff_Btn),
          static_cast<QWidget*>(ui->ExecRelSwitch_Btn), static_cast<QWidget*>(ui->ExecAbsSwitch_Btn),
          static_cast<QWidget*>(ui->ExecTaskSet_Btn), static_cast<QWidget*>(ui->ExecOffsetSet_Btn)})
        w->setEnabled(allowed);
}

void submodule_radio_zhva_link_wnd::show_title() {
    ui->Options_GpBx->setTitle(ui->OptionsFields_StcWdg->currentIndex() == status_page
                                   ? QStringLiteral("Отладка")
                                   : QStringLiteral("Настройки"));
}

void submodule_radio_zhva_link_wnd::on_ErrorCntrsClear_Btn_clicked() {
    reset_error_counters();
}

void submodule_radio_zhva_link_wnd::on_OptionFieldSelect_Btn_clicked() {
    QStackedWidget* stack = ui->OptionsFields_StcWdg;
    // Steps through the pages and wraps around; with two pages, 0 → 1 → 0.
    stack->setCurrentIndex((stack->currentIndex() + 1) % stack->count());
    show_title();
}

void submodule_radio_zhva_link_wnd::on_ExecPwrOff_Btn_clicked() {
    power_off_sensors();
}

void submodule_radio_zhva_link_wnd::on_ExecRelSwitch_Btn_clicked() {
    switch_to_relative();
}

void submodule_radio_zhva_link_wnd::on_ExecAbsSwitch_Btn_clicked() {
    switch_to_absolute();
}

void submodule_radio_zhva_link_wnd::on_ExecTaskSet_Btn_clicked() {
    // value_command drops the request when the link state is above 2, even if the button was still
    // enabled.
    set_task(argument_payload(ui->ExecArg_SpnBx->value()));
}

void submodule_radio_zhva_link_wnd::on_ExecOffsetSet_Btn_clicked() {
    set_offset(argument_payload(ui->ExecArg_SpnBx->value()));
}

void submodule_radio_zhva_link_wnd::on_RadioChannel_SpnBx_valueChanged(int value) {
    settings.radio_channel = quint8(value);
}

void submodule_radio_zhva_link_wnd::on_EncNum_SpnBx_valueChanged(int value) {
    // take_list expects lists sized by this edited count at once, before the device confirms it.
    // The table rows follow only confirmed_sensor_count.
    settings.sensor_count = quint8(value);
}

void submodule_radio_zhva_link_wnd::on_CritErrRate_SpnBx_valueChanged(int value) {
    settings.critical_errors = quint16(value);
}

void submodule_radio_zhva_link_wnd::on_StrictCmd_ChkBx_clicked(bool checked) {
    settings.guaranteed_delivery = checked ? 1 : 0;
}

void submodule_radio_zhva_link_wnd::on_UpdConf_Btn_clicked() {
    // Restarts a fetch that failed, or otherwise asks for the block immediately.
    request_settings();
}

void submodule_radio_zhva_link_wnd::on_SetConf_Btn_clicked() {
    // Sends all 8 bytes as edited, including the reserved ones.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}
