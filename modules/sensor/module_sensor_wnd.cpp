/*
 * Shows and edits the sensor module in its tab. gui_update runs on each tick: the on/off header
 * decides whether anything more is drawn, then the coordinate display and the settings page chosen
 * in the mode combo are refreshed from the model. Each axis editor's slot writes straight into
 * axis_settings, and show_axis_page writes the model back into the editors, enabling only the
 * fields this module version exchanges. Commands go through send, which wraps a payload for
 * execute_command. The correction table is rebuilt from the model's points each time its page is
 * shown.
 */
#include "modules/sensor/module_sensor_wnd.h"

#include "core/companion.h"
#include "core/submodule_interface.h"
#include "core/ui/follow_count.h"
#include "core/ui/frame_pacer.h"
#include "core/ui/write_back.h"
#include "ui_module_sensor_wnd.h"

#include <QTableWidgetItem>

namespace {

// QLCDNumber shows only the rightmost digits of a longer text, and 99 digits at most.
constexpr int min_digits = 20;
// Enough digits for a qint64 in binary; field_width clamps to it.
constexpr int max_field_width = 64;

// A centred "0" cell; setItem hands it to the table, which then owns it.
QTableWidgetItem* zero_cell() {
    auto* cell = new QTableWidgetItem(QStringLiteral("0"));
    cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return cell;
}

// Creates a cell a row lacks and rewrites the text only when it differs, so an unchanged table is
// left alone on each tick.
void set_cell(QTableWidget* table, int row, int column, qint64 value) {
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell) {
        cell = zero_cell();
        table->setItem(row, column, cell);
    }
    const QString text = write_back::int64_text(value);
    if (cell->text() != text)
        cell->setText(text);
}

} // namespace

module_sensor_wnd::module_sensor_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                     quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_sensor(type_word, context, module_number, owner_data), ui(new Ui::ZRB_sensor_wnd),
      pages(nullptr) {
    ui->setupUi(this);
    // Two columns, one for each field of correction_point.
    ui->Sensor_Correction_TblWdg->setColumnCount(2);
    ui->Sensor_Correction_TblWdg->setHorizontalHeaderLabels(
        {QStringLiteral("Координата"), QStringLiteral("Коррекция")});
    header =
        on_off_header(ui->Sensor_Status_Txt, ui->Sensor_StateChange_Btn,
                      {ui->Sensor_ResultDisplay_Lcd, ui->Sensor_StatusDisplay_Lcd, ui->Sensor_ModeChange_Btn,
                       ui->Sensor_NewModeSel_CmbBx, ui->Sensor_OptionField_StcWdg,
                       ui->Sensor_SettingsType_StcWdg, ui->Sensor_SetOffset_Btn});
    // The pages stack and the mode combo are paired here, before any submodule is added.
    pages = submodule_pages(ui->Sensor_OptionField_StcWdg, ui->Sensor_NewModeSel_CmbBx);
    // The axis editors start from the block: the page shows it while the module is off and before
    // its first refresh, and "Применить" sends what it shows.
    show_axis_page();
}

module_sensor_wnd::~module_sensor_wnd() {
    delete ui;
}

void module_sensor_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    // Its page first: a submodule window becomes the stack's child before the base decides who
    // releases it. A submodule that is no widget gets an empty page, so item, page and submodule
    // indexes stay equal.
    pages.add(submodule);
    CZRB_sensor::add_submodule(submodule);
}

int module_sensor_wnd::field_width(int base, int data_bits) {
    int width = 0;
    if (base == 16) {
        // Hex digits are whole nibbles rounded up to an even count: 26 bits give 26 / 4 = 6, and
        // 22 bits give 5, raised to 6. Binary gives one digit per bit, and any other base gives 0,
        // which pads nothing.
        width = data_bits / 4;
        if (width % 2 != 0)
            ++width;
    } else if (base == 2) {
        width = data_bits;
    }
    return qBound(0, width, max_field_width);
}

void module_sensor_wnd::gui_update() {
    // While the header reports nothing to show, the rest of the tab stays as last drawn.
    if (!header.show(get_state()))
        return;
    write_back::combo(ui->Sensor_Gmode_CmbBx, coordinate_system);
    show_coordinate();
    // The settings stack follows the page combo; an index of -1 switches nothing and refreshes no
    // page.
    const int page = ui->Sensor_SettingsMode_CmbBx->currentIndex();
    if (page >= 0 && page < ui->Sensor_SettingsType_StcWdg->count() &&
        ui->Sensor_SettingsType_StcWdg->currentIndex() != page)
        ui->Sensor_SettingsType_StcWdg->setCurrentIndex(page);
    switch (page) {
    case 0:
        show_axis_page();
        break;
    case 1:
        show_sensor_page();
        break;
    case 2:
        show_correction_page();
        break;
    default:
        break;
    }
}

void module_sensor_wnd::show_coordinate() {
    frame_pacer::lcd(ui->Sensor_StatusDisplay_Lcd, int(sensor_data.status));
    QString text;
    int digits = min_digits;
    const qint64 value = sensor_data.coordinate;
    // Mode 0 is plain decimal; modes 1 and 2 pad with zeros to the submodule's width. For example,
    // 32 data bits in binary give width 32 and a 32-digit display, above the 20-digit minimum. Any
    // other index leaves the text empty.
    switch (ui->Sensor_DisplayModeSel_CmbBx->currentIndex()) {
    case 0:
        text = QStringLiteral("%1").arg(value, 0, 10, QLatin1Char(' '));
        break;
    case 1: {
        const int width = field_width(16, active_submodule_data_bits());
        text = QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
        digits = qMax(digits, width);
        break;
    }
    case 2: {
        const int width = field_width(2, active_submodule_data_bits());
        text = QStringLiteral("%1").arg(value, width, 2, QLatin1Char('0'));
        digits = qMax(digits, width);
        break;
    }
    default:
        break;
    }
    // The position changes on every tick; the display is drawn at a pace a person can read.
    frame_pacer::lcd(ui->Sensor_ResultDisplay_Lcd, text, digits);
    coordinate_text = text;
}

void module_sensor_wnd::show_axis_page() {
    // Each spin box is set from the model and its returned value is stored back, so the model
    // holds what the box can show and what the apply button sends.
    __zrb_m_sensor::axis_settings_block& s = axis_settings;
    const quint8 version = quint8(type_word >> 8);
    write_back::combo(ui->Axis_AxisType_CmbBx, s.axis_type);
    write_back::combo(ui->Axis_AxisRev_CmbBx, s.axis_rev);
    write_back::check(ui->Axis_GrayConvert_SpnBx, s.gray_convert != 0);
    s.ka = write_back::spin(ui->Axis_KA_SpnBx, s.ka);
    s.kb = write_back::spin(ui->Axis_KB_SpnBx, s.kb);
    s.ipr = write_back::spin(ui->Axis_IPR_SpnBx, s.ipr);
    // A 64-bit value past the box is limited to the box's range, not cut to its low 32 bits.
    s.g53_offset = write_back::spin(ui->Axis_G53offset_SpnBx, s.g53_offset);

    // Version 14, for example, enables the vpr, save-position and backlash editors but disables
    // the measuring-time box; its model field is then left untouched and is not sent, since 37
    // bytes end before it.
    const bool v13 = version > 12;
    for (QWidget* w :
         {static_cast<QWidget*>(ui->Axis_VPR_SpnBx), static_cast<QWidget*>(ui->Axis_SavePosEna_CkBx),
          static_cast<QWidget*>(ui->PositionSave_Btn), static_cast<QWidget*>(ui->PositionRestore_Btn)})
        w->setEnabled(v13);
    if (v13) {
        s.vpr = write_back::spin(ui->Axis_VPR_SpnBx, s.vpr);
        write_back::check(ui->Axis_SavePosEna_CkBx, s.save_pos_ena != 0);
    }
    const bool v14 = version > 13;
    ui->BacklashCompensation_ChkBx->setEnabled(v14);
    ui->BacklashCompVal_SpnBx->setEnabled(v14);
    if (v14) {
        write_back::check(ui->BacklashCompensation_ChkBx, s.backlash_compensation != 0);
        s.backlash_comp_val = write_back::spin(ui->BacklashCompVal_SpnBx, s.backlash_comp_val);
    }
    const bool v15 = version > 14;
    ui->SpeedMesTime_SpnBx->setEnabled(v15);
    if (v15)
        s.speed_mes_time = write_back::spin(ui->SpeedMesTime_SpnBx, s.speed_mes_time);
}

void module_sensor_wnd::show_sensor_page() {
    // No name and no page while the active index names no submodule.
    if (active_submodule >= submodules.size())
        return;
    write_back::text(ui->Sensor_Mode_Txt,
                     QStringLiteral("Текущий тип датчика: %1").arg(submodules[active_submodule]->get_name()));
    pages.show(active_submodule);
    // The submodule redraws its own page after the stack has switched to it.
    submodules[active_submodule]->gui_update();
}

void module_sensor_wnd::show_correction_page() {
    QTableWidget* table = ui->Sensor_Correction_TblWdg;
    // follow_count brings the row count to the point count; rows it adds get zero cells and a
    // row-number header before the values are written.
    follow_count(table, correction_points.size(), [&](int row) {
        table->setItem(row, 0, zero_cell());
        table->setItem(row, 1, zero_cell());
        table->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row)));
    });
    for (int row = 0; row < correction_points.size(); ++row) {
        set_cell(table, row, 0, correction_points[row].coordinate);
        set_cell(table, row, 1, correction_points[row].correction);
    }
}

void module_sensor_wnd::send(quint8 command, const quint8* payload, quint8 length) {
    command_data cmd;
    cmd.command = command;
    cmd.kind = packet_buffer::answer_kind;
    cmd.length = length;
    // data points at the caller's bytes; the callers here pass locals that live through the
    // execute_command call.
    cmd.data = payload;
    execute_command(cmd);
}

void module_sensor_wnd::on_Sensor_ModeChange_Btn_clicked() {
    // Nothing to choose from: no request rather than mode 255.
    const int index = ui->Sensor_NewModeSel_CmbBx->currentIndex();
    if (index < 0)
        return;
    set_mode(quint8(index));
}

// Nothing to do here: show_coordinate reads the combo on the next tick.
void module_sensor_wnd::on_Sensor_DisplayModeSel_CmbBx_currentIndexChanged(int) {}

void module_sensor_wnd::on_Sensor_StateChange_Btn_clicked() {
    // Asks for the state opposite the current one.
    set_state(on_off_header::toggled(get_state()));
}

void module_sensor_wnd::on_Axis_SetSet_Btn_clicked() {
    // Sends the editors' block; the model already holds every edit through the slots below.
    apply_axis_settings();
}

void module_sensor_wnd::on_Axis_SetUpd_Btn_clicked() {
    // Reads the block back from the module; the editors follow it on the next refresh of the axis
    // page.
    request_settings();
}

void module_sensor_wnd::on_Axis_AxisType_CmbBx_currentIndexChanged(int index) {
    // An index of -1, from a combo being cleared, leaves the model as it was.
    if (index >= 0)
        axis_settings.axis_type = quint8(index);
}

void module_sensor_wnd::on_Axis_KA_SpnBx_valueChanged(int value) {
    axis_settings.ka = value;
}

void module_sensor_wnd::on_Axis_KB_SpnBx_valueChanged(int value) {
    axis_settings.kb = value;
}

void module_sensor_wnd::on_Axis_AxisRev_CmbBx_currentIndexChanged(int index) {
    // Any index other than 0 stores 1.
    if (index >= 0)
        axis_settings.axis_rev = index != 0 ? 1 : 0;
}

void module_sensor_wnd::on_Axis_IPR_SpnBx_valueChanged(int value) {
    axis_settings.ipr = value;
}

void module_sensor_wnd::on_Axis_G53offset_SpnBx_valueChanged(int value) {
    axis_settings.g53_offset = value;
}

void module_sensor_wnd::on_Sensor_Correction_UpdTbl_Btn_clicked() {
    update_correction_table();
}

void module_sensor_wnd::on_Sensor_Correction_ClearTbl_Btn_clicked() {
    send(50);
}

void module_sensor_wnd::on_Sensor_Correction_SaveTbl_Btn_clicked() {
    send(54);
}

void module_sensor_wnd::on_Sensor_Correction_AddPointTbl_Btn_clicked() {
    __zrb_m_sensor::correction_point point{ui->Sensor_Correction_AddPointTbl_Coordinate_SpnBx->value(),
                                           ui->Sensor_Correction_AddPointTbl_Correction_SpnBx->value()};
    // The point goes as its 16-byte packed block. The table read starts right after, so its count
    // query leaves on a later tick than the add command.
    send(58, block_bytes(point), sizeof point);
    update_correction_table();
}

void module_sensor_wnd::on_Axis_GrayConvert_SpnBx_stateChanged(int state) {
    // Partially checked counts as on: any state other than unchecked stores 1.
    axis_settings.gray_convert = state != 0 ? 1 : 0;
}

void module_sensor_wnd::on_Sensor_SetOffset_Btn_clicked() {
    const quint8 system = coordinate_system;
    // The offset command carries the coordinate system chosen in the combo.
    send(24, &system, 1);
}

void module_sensor_wnd::on_Sensor_Gmode_CmbBx_currentIndexChanged(int index) {
    // The next coordinate poll asks in this system.
    if (index >= 0)
        coordinate_system = quint8(index);
}

void module_sensor_wnd::on_Pemrix_Btn_clicked() {
    // Each click a calculator of its own, ended with this window; a failure to start stays silent.
    companion::start_owned(QStringLiteral("Pemrix"), this);
}

void module_sensor_wnd::on_Axis_VPR_SpnBx_valueChanged(int value) {
    axis_settings.vpr = value;
}

void module_sensor_wnd::on_Axis_SavePosEna_CkBx_toggled(bool on) {
    axis_settings.save_pos_ena = on ? 1 : 0;
}

void module_sensor_wnd::on_PositionSave_Btn_clicked() {
    const quint16 guard = __zrb_m_sensor::position_guard;
    // Save and restore carry the same 2-byte guard as their only payload.
    send(30, reinterpret_cast<const quint8*>(&guard), sizeof guard);
}

void module_sensor_wnd::on_PositionRestore_Btn_clicked() {
    const quint16 guard = __zrb_m_sensor::position_guard;
    send(31, reinterpret_cast<const quint8*>(&guard), sizeof guard);
}

void module_sensor_wnd::on_BacklashCompensation_ChkBx_clicked(bool on) {
    axis_settings.backlash_compensation = on ? 1 : 0;
}

void module_sensor_wnd::on_BacklashCompVal_SpnBx_valueChanged(int value) {
    axis_settings.backlash_comp_val = value;
}

void module_sensor_wnd::on_SpeedMesTime_SpnBx_valueChanged(int value) {
    // Stored at 16 bits, the width of speed_mes_time.
    axis_settings.speed_mes_time = quint16(value);
}
