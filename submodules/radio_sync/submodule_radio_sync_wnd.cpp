/*
 * Draws the radio synchronisation page, a two-page stack of settings and debug counters, over the
 * model's own block and counters. Nothing is redrawn while the block is still awaited; after that,
 * gui_update refreshes only the visible page. Each settings editor writes its field straight into
 * settings, and show_settings pushes the block back into the editors. The placement editors work
 * on the entry that the axis spin box selects and keep start plus number within 20. Switching
 * pages also tells the model whether to poll the debug commands.
 */
#include "submodules/radio_sync/submodule_radio_sync_wnd.h"

#include "core/ui/follow_count.h"
#include "core/ui/write_back.h"
#include "ui_submodule_radio_sync_wnd.h"

#include <QSignalBlocker>

using namespace __zrb_sm_radio_sync;

namespace {

// Indices into OptionsFields_StcWdg; the page switch sets debug_page_shown from them.
constexpr int settings_page = 0;
constexpr int debug_page = 1;
// Columns 0 and 1 hold quality and are addressed by quality_kind itself (0 RSSI, 1 LQI), so the
// error counters come after them.
constexpr int total_column = 2;
constexpr int series_column = 3;

// A code without an item leaves the combo as it is (the block keeps the code as sent).
void show_code(QComboBox* box, quint8 code) {
    if (code < box->count())
        box->setCurrentIndex(code);
}

// Sets a cell only when its text or colour differs (the table is redrawn on every tick).
void show_cell(QTableWidget* table, int row, int column, const QString& text, const QColor& background) {
    // A cell is created the first time its row and column are drawn, and centred.
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, cell);
    }
    if (cell->text() != text)
        cell->setText(text);
    // An invalid colour, as the error columns pass, leaves the background as it is.
    if (background.isValid() && cell->background().color() != background)
        cell->setBackground(background);
}

} // namespace

submodule_radio_sync_wnd::submodule_radio_sync_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                                   quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sm_radio_sync(type_word, context, module_number, owner_data),
      ui(new Ui::submodule_radio_sync_wnd) {
    ui->setupUi(this);
    // Starting on the settings page matches debug_page_shown's initial 0, so no debug polling runs
    // until the user switches pages.
    ui->OptionsFields_StcWdg->setCurrentIndex(settings_page);
    // The editors start from the block, so that "Установить" sends what the page shows.
    show_settings();
}

submodule_radio_sync_wnd::~submodule_radio_sync_wnd() {
    delete ui;
}

placement_entry& submodule_radio_sync_wnd::selected_entry() {
    // Clamps the axis editor into 0..19 so the index stays inside placement; for example, 25 picks
    // entry 19.
    const int k = qBound(0, ui->CellSettings_Axis_SpnBx->value(), max_devices - 1);
    return settings.placement[k];
}

void submodule_radio_sync_wnd::gui_update() {
    // While the block is still to be fetched, neither page is redrawn.
    if (settings_needed)
        return;
    // Only the visible page is redrawn; the other catches up once it is shown.
    if (ui->OptionsFields_StcWdg->currentIndex() == settings_page)
        show_settings();
    else
        show_debug();
}

void submodule_radio_sync_wnd::show_settings() {
    auto& s = settings;
    show_code(ui->RadioSpeed_CmbBx, s.speed);
    s.channel = write_back::spin(ui->RadioChannel_SpnBx, s.channel);
    show_code(ui->SyncMode_CmbBx, s.mode);
    s.address = write_back::spin(ui->SyncAddress_SpnBx, s.address);
    // device_count also sets the number of debug rows and the answers 60, 61 and 64 that the model
    // accepts.
    s.device_count = write_back::spin(ui->SyncAxisNum_SpnBx, s.device_count);
    s.position_size = write_back::spin(ui->SyncCoordinateSize_SpnBx, s.position_size);
    s.critical_series = write_back::spin(ui->SyncErrorCriticalSeries_SpnBx, s.critical_series);
    write_back::check(ui->SyncSimultaneousLatch_ChBx, s.simultaneous_latch != 0);
    s.timeout = write_back::spin(ui->SyncTimeout_SpnBx, quint16(s.timeout));
    show_code(ui->SyncLvl_CmbBx, s.sync_level);

    // Showing another entry is no edit: the start/number limits against each other apply to the
    // user's changes only; the editors' own ranges still come back into the entry.
    placement_entry& e = selected_entry();
    // Blocked so that showing an entry does not fire the cross-limit slots, which would write into
    // the selected entry and move the other editor.
    const QSignalBlocker start_blocker(ui->CellSettings_StartCell_SpnBx);
    const QSignalBlocker number_blocker(ui->CellSettings_CPD_SpnBx);
    e.start = write_back::spin(ui->CellSettings_StartCell_SpnBx, e.start);
    e.number = write_back::spin(ui->CellSettings_CPD_SpnBx, e.number);
}

void submodule_radio_sync_wnd::show_debug() {
    QTableWidget* table = ui->Status_Tbl;
    // Rows follow n as it stands in the block, never more than the 20 devices the answers hold.
    const int rows = qMin(device_count(), max_devices);
    // The callback fills a row: a numbered header, "0" in every cell, and red quality columns
    // until a valid value arrives.
    follow_count(table, rows, [&](int row) {
        table->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row)));
        for (int column = 0; column < table->columnCount(); ++column) {
            auto* cell = new QTableWidgetItem(QStringLiteral("0"));
            cell->setTextAlignment(Qt::AlignCenter);
            if (column < total_column)
                cell->setBackground(QColor(Qt::red));
            table->setItem(row, column, cell);
        }
    });
    for (int i = 0; i < rows; ++i) {
        // Only the column of the last reported kind is updated, and the other keeps its text; a
        // kind above 1 updates neither. Example: kind 1 with device 3 valid at -70 shows "-70" on
        // white in row 3, column 1.
        if (quality_kind <= 1) {
            const bool valid = quality_valid(i);
            show_cell(table, i, quality_kind, valid ? QString::number(quality[i]) : QStringLiteral("0"),
                      QColor(valid ? Qt::white : Qt::red));
        }
        show_cell(table, i, total_column, QString::number(total_errors[i]), QColor());
        show_cell(table, i, series_column, QString::number(series_errors[i]), QColor());
    }
}

void submodule_radio_sync_wnd::on_SettingsUpd_Btn_clicked() {
    request_settings();
}

void submodule_radio_sync_wnd::on_SettingsSet_Btn_clicked() {
    // Sends the block as it stands, including unsent edits and any combo code left untouched by
    // show_code.
    set_settings(block_bytes(settings), quint8(sizeof settings));
}

void submodule_radio_sync_wnd::on_OptionFieldSelect_Btn_clicked() {
    // Cycles through the stack; with two pages this flips between 0 and 1.
    const int page = (ui->OptionsFields_StcWdg->currentIndex() + 1) % ui->OptionsFields_StcWdg->count();
    ui->OptionsFields_StcWdg->setCurrentIndex(page);
    // The model polls 60, 61, 63 and 64 only while this is 1.
    debug_page_shown = page == debug_page ? 1 : 0;
    ui->Options_GpBx->setTitle(page == debug_page ? QStringLiteral("Отладка") : QStringLiteral("Настройки"));
}

void submodule_radio_sync_wnd::on_RadioSpeed_CmbBx_currentIndexChanged(int index) {
    settings.speed = write_back::from_combo(index, settings.speed);
}

void submodule_radio_sync_wnd::on_RadioChannel_SpnBx_valueChanged(int value) {
    // Narrowed to quint8 before it goes into the block.
    settings.channel = quint8(value);
}

void submodule_radio_sync_wnd::on_SyncMode_CmbBx_currentIndexChanged(int index) {
    settings.mode = write_back::from_combo(index, settings.mode);
}

void submodule_radio_sync_wnd::on_SyncAddress_SpnBx_valueChanged(int value) {
    settings.address = quint8(value);
}

void submodule_radio_sync_wnd::on_SyncAxisNum_SpnBx_valueChanged(int value) {
    // The new count takes effect at once for the debug rows and the model's answer checks, before
    // the block is sent.
    settings.device_count = quint8(value);
}

void submodule_radio_sync_wnd::on_SyncCoordinateSize_SpnBx_valueChanged(int value) {
    settings.position_size = quint8(value);
}

void submodule_radio_sync_wnd::on_SyncErrorCriticalSeries_SpnBx_valueChanged(int value) {
    settings.critical_series = quint8(value);
}

void submodule_radio_sync_wnd::on_SyncSimultaneousLatch_ChBx_clicked(bool checked) {
    settings.simultaneous_latch = checked ? 1 : 0;
}

void submodule_radio_sync_wnd::on_SyncTimeout_SpnBx_valueChanged(int value) {
    settings.timeout = quint16(value);
}

void submodule_radio_sync_wnd::on_SyncLvl_CmbBx_currentIndexChanged(int index) {
    settings.sync_level = write_back::from_combo(index, settings.sync_level);
}

// Example: with a limit of 4, typing 6 sets 3, and setValue re-enters this slot with a value that
// passes. The start and number editors show the new entry only on the next settings redraw.
void submodule_radio_sync_wnd::on_CellSettings_Axis_SpnBx_valueChanged(int value) {
    // Only the entries the device offers can be chosen.
    if (value >= placement_limit)
        ui->CellSettings_Axis_SpnBx->setValue(placement_limit > 0 ? placement_limit - 1 : 0);
}

// Example: start 15 with number 8 would exceed 20, so number becomes 5. That setValue runs the
// number slot, which stores 5, and then this slot stores start 15. Any value above 19 is stored as
// 19.
void submodule_radio_sync_wnd::on_CellSettings_StartCell_SpnBx_valueChanged(int value) {
    const int start = qMin(value, max_devices - 1);
    if (ui->CellSettings_CPD_SpnBx->value() + start > max_devices)
        ui->CellSettings_CPD_SpnBx->setValue(max_devices - start);
    selected_entry().start = quint8(start);
}

// Mirror of the start slot: start 18 with number 4 moves start to 16, which stores it through the
// start slot, and then number 4 is stored.
void submodule_radio_sync_wnd::on_CellSettings_CPD_SpnBx_valueChanged(int value) {
    const int number = qMin(value, max_devices - 1);
    if (ui->CellSettings_StartCell_SpnBx->value() + number > max_devices)
        ui->CellSettings_StartCell_SpnBx->setValue(max_devices - number);
    selected_entry().number = quint8(number);
}

void submodule_radio_sync_wnd::on_ErrorCntrsClear_Btn_clicked() {
    // The model logs the request only when command 62 could be queued.
    reset_error_counters();
}
