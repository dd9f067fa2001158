/*
 * Links the three settings pages of the ЗОД-72-03К tab to the model's process block and key
 * records. gui_update enables the controls only while the state is 0. Unless settings are still
 * pending, it also writes the shown page's fields into the widgets. The widget slots write user
 * edits straight back into process or keys[selected_key()]. The moment table of the shown key is
 * copied out with moments, ordered by sort_moments and stored with set_moments. keys_redisplay
 * tells show_keys_page when to redraw it, and invalid_moments picks the red cells.
 */
#include "modules/zod72_03k/module_custom_zod72_03k_wnd.h"

#include "core/ui/write_back.h"
#include "ui_module_custom_zod72_03k_wnd.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace __zrb_m_custom_zod72_03k;

namespace {

constexpr int task_count = zod72_03k_key_record::task_count;

} // namespace

module_custom_zod72_03k_wnd::module_custom_zod72_03k_wnd(QWidget* parent, quint16 type_word,
                                                         link_context* context, quint8 module_number,
                                                         void* owner_data)
    : QWidget(parent), CZRB_custom_zod72_03k(type_word, context, module_number, owner_data),
      ui(new Ui::module_custom_zod72_03k_wnd) {
    ui->setupUi(this);
    // The window starts on the system page; gui_update chooses which page filler to run from this
    // index.
    ui->SettingsField_StdWdg->setCurrentIndex(0);
    // The form gives its combos 90 px, "автоматический" needs more: they take the width of their
    // longest item (their size hint is measured again once the items have their texts).
    for (QComboBox* combo : {ui->Settings_Mode_CmbBx, ui->Settings_UiLanguage_CmbBx}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumWidth(qMax(combo->minimumWidth(), combo->sizeHint().width()));
    }
    QTableWidget* table = ui->Settings_HKMomentList_Tbl;
    table->setColumnCount(1);
    // There is one row per task slot, each given an item up front, so the item(r, 0) lookups in
    // redraw_moments and the change handler find a cell.
    table->setRowCount(task_count);
    for (int r = 0; r < task_count; ++r)
        table->setItem(r, 0, new QTableWidgetItem);
    table->horizontalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

module_custom_zod72_03k_wnd::~module_custom_zod72_03k_wnd() {
    delete ui;
}

quint16 module_custom_zod72_03k_wnd::typed_moment(const QString& text) {
    // "2,250" is not 2250: a comma is no part of a number here.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // An empty or non-numeric text fails here and yields 0, which is an empty slot.
    const double value = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Out-of-range results are clamped, so "700" stores 65535 and a negative number stores 0.
    return quint16(qBound(qint64(0), write_back::round_scaled(value, 100), qint64(65535)));
}

void module_custom_zod72_03k_wnd::sort_moments(moment_list& tasks) {
    // Non-zero entries order ascending and zeros sort after everything; the stable sort keeps
    // equal entries in their order. For example, {300, 0, 100} becomes {100, 300, 0}.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](quint16 a, quint16 b) { return a != 0 && (b == 0 || a < b); });
}

std::array<bool, task_count> module_custom_zod72_03k_wnd::invalid_moments(const moment_list& tasks,
                                                                          quint16 max_moment) {
    // The rules are applied to the list as given, whether sorted or not. Only the first zero is
    // exempt as the start of the empty tail. A non-zero entry after that tail, or at or above
    // max_moment, is red. For example, with max_moment 500 and {100, 100, 300, 600, 0}, rows 0 and
    // 3 are red.
    std::array<bool, task_count> red{};
    bool empty_seen = false;
    for (int r = 0; r < task_count; ++r) {
        const quint16 v = tasks[size_t(r)];
        if (v == 0 && !empty_seen) {
            empty_seen = true;
        } else if (v != 0 && empty_seen) {
            red[size_t(r)] = true; // a task behind an empty slot
        } else if (v >= max_moment) {
            red[size_t(r)] = true;
        } else {
            const bool last = r == task_count - 1;
            const quint16 next = last ? 0 : tasks[size_t(r) + 1];
            // The last row and a row followed by an empty slot always pass. Otherwise the entry
            // must be strictly below the next one, so a duplicate marks its earlier copy red.
            red[size_t(r)] = !(last || v < next || next == 0);
        }
    }
    return red;
}

module_custom_zod72_03k_wnd::moment_list
module_custom_zod72_03k_wnd::moments(const zod72_03k_key_record& key) {
    moment_list tasks;
    // The byte count comes from the record's array, so that array must be no larger than
    // moment_list.
    std::memcpy(tasks.data(), key.moment_tasks, sizeof key.moment_tasks);
    return tasks;
}

void module_custom_zod72_03k_wnd::set_moments(zod72_03k_key_record& key, const moment_list& tasks) {
    std::memcpy(key.moment_tasks, tasks.data(), sizeof key.moment_tasks);
}

int module_custom_zod72_03k_wnd::selected_key() const {
    // The spin box counts keys from 1, so value 1 is keys[0]; values outside 1 to key_count are
    // clamped.
    return qBound(0, ui->Settings_AutoSelectedHKey_SpnBx->value() - 1, key_count - 1);
}

void module_custom_zod72_03k_wnd::gui_update() {
    // Only state 0 counts as on. setEnabled is called only on a change, because this runs on every
    // update.
    const bool on = get_state() == 0;
    write_back::text(ui->State_Txt,
                     on ? QStringLiteral("Состояние: включен") : QStringLiteral("Состояние: выключен"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui->Settings_GpBx), static_cast<QWidget*>(ui->Settings_Set_Btn),
          static_cast<QWidget*>(ui->Settings_Upd_Btn), static_cast<QWidget*>(ui->SettingsFieldChange_Btn)})
        if (w->isEnabled() != on)
            w->setEnabled(on);
    // While the device is off or its settings are awaited, nothing is written into the widgets.
    if (!on || settings_pending())
        return;
    // Each call refreshes only the page that is shown; index 2, or any other index, fills the keys
    // page.
    switch (ui->SettingsField_StdWdg->currentIndex()) {
    case 0:
        show_system_page();
        break;
    case 1:
        show_process_page();
        break;
    default:
        show_keys_page();
        break;
    }
}

namespace {

// The title is compared first, because gui_update calls this every time.
void title(QGroupBox* box, const char* text) {
    const QString t = QString::fromUtf8(text);
    if (box->title() != t)
        box->setTitle(t);
}

} // namespace

void module_custom_zod72_03k_wnd::show_system_page() {
    title(ui->Settings_GpBx, "Настройки системы");
    auto& p = process;
    // Each write_back call takes the widget and the field, and its result is stored back into the
    // field. Factor 10 matches the ZOD72_TENTHS slots that store these same fields as tenths.
    p.cal_min_pressure_input =
        write_back::scaled(ui->Settings_CalMinPressInp_DSpnBx, p.cal_min_pressure_input, 10);
    p.cal_min_pressure_adc = write_back::spin(ui->Settings_CalMinPressReal_SpnBx, p.cal_min_pressure_adc);
    p.cal_nom_pressure_input =
        write_back::scaled(ui->Settings_CalNomPressInp_DSpnBx, p.cal_nom_pressure_input, 10);
    p.cal_nom_pressure_adc = write_back::spin(ui->Settings_CalNomPressReal_DSpnBx, p.cal_nom_pressure_adc);
    p.alarm_min_supply_voltage =
        write_back::scaled(ui->Settings_EmerMinSupplyV_DSpnBx, p.alarm_min_supply_voltage, 10);
    p.alarm_min_relay_voltage =
        write_back::scaled(ui->Settings_EmerMinRelayV_DSpnBx, p.alarm_min_relay_voltage, 10);
    p.alarm_min_sensor_voltage =
        write_back::scaled(ui->Settings_EmerMinSensorV_DSpnBx, p.alarm_min_sensor_voltage, 10);
    p.alarm_min_sensor_current =
        write_back::spin(ui->Settings_EmerMinSensorC_SpnBx, p.alarm_min_sensor_current);
    write_back::combo(ui->Settings_Mode_CmbBx, p.mode);
    p.motor_start_time = write_back::spin(ui->Settings_MotKickAss_SpnBx, p.motor_start_time);
    p.motor_idle_off_time = write_back::spin(ui->Settings_MotOffTimeout_SpnBx, p.motor_idle_off_time);
    write_back::combo(ui->Settings_UiLanguage_CmbBx, p.ui_language);
    // The password editor shows what the user typed, never the device's value.
}

void module_custom_zod72_03k_wnd::show_process_page() {
    title(ui->Settings_GpBx, "Настройки процесса");
    auto& p = process;
    p.default_cycles = write_back::spin(ui->Settings_CyclesDefNum_SpnBx, p.default_cycles);
    p.neutral_pressure = write_back::scaled(ui->Settings_NeutralPress_DSpnBx, p.neutral_pressure, 10);
    p.depressurisation_jump =
        write_back::scaled(ui->Settings_ManDepPress_DSpnBx, p.depressurisation_jump, 10);
    p.max_temperature = write_back::spin(ui->Settings_ManMaxTemp_SpnBx, p.max_temperature);
    p.operation_timeout = write_back::spin(ui->Settings_ManOpTimeout_SpnBx, p.operation_timeout);
    p.forward_off_time = write_back::spin(ui->Settings_ManUpOffDelay_SpnBx, p.forward_off_time);
    p.return_hold_time = write_back::spin(ui->Settings_ManRevOffDelay_SpnBx, p.return_hold_time);
    p.return_max_time = write_back::spin(ui->Settings_RevOffTime_SpnBx, p.return_max_time);
    p.operation_pause = write_back::spin(ui->Settings_AutoDirChangeDelay_SpnBx, p.operation_pause);
    write_back::check(ui->Settings_ManEnaExtSignal_ChkBx, p.external_signal_alarm != 0);
    write_back::check(ui->Settings_ManEnaTempEm_ChkBx, p.temperature_alarm != 0);
}

void module_custom_zod72_03k_wnd::show_keys_page() {
    title(ui->Settings_GpBx, "Настройки гидроключей");
    const int k = selected_key();
    // A reference, so the page edits keys[k] in place.
    zod72_03k_key_record& key = keys[k];
    write_back::text(ui->Settings_AutoHKName_LnEdt, key_names[k]);
    // Moments use factor 100, the hundredths that typed_moment and the moment slots also use.
    key.max_moment = write_back::scaled(ui->Settings_AutoHKMoment_SpnBx, key.max_moment, 100);
    key.working_moment_zone =
        write_back::scaled(ui->Settings_HKMomentStopZone_SpnBx, key.working_moment_zone, 100);
    key.return_pressure = write_back::scaled(ui->Settings_AutoHKPressRev_DSpnBx, key.return_pressure, 10);
    key.critical_return_pressure =
        write_back::scaled(ui->Settings_HKPressRevCrit_SpnBx, key.critical_return_pressure, 10);
    key.ratio_numerator = write_back::spin(ui->Settings_HKA_SpnBx, key.ratio_numerator);
    key.ratio_denominator = write_back::spin(ui->Settings_HKB_SpnBx, key.ratio_denominator);
    // The slots below set keys_redisplay after a cell edit, a change of key or the defaults; only
    // then is the table redrawn.
    if (keys_redisplay) {
        // The flag is cleared before drawing because each setText comes back through the cell
        // handler, which sets it again. One more pass follows, and it finds every text already in
        // place, so no echo occurs.
        keys_redisplay = 0;
        redraw_moments(key);
    }
}

void module_custom_zod72_03k_wnd::redraw_moments(zod72_03k_key_record& key) {
    // Sorted before it is drawn: each cell drawn comes back through the change handler, which
    // stores the cell's text in its row; drawn unsorted, a later row's echo would overwrite a
    // task the handler had already moved there.
    moment_list tasks = moments(key);
    sort_moments(tasks);
    set_moments(key, tasks);
    // The red flags are checked against the key's current max_moment, so editing the maximum
    // recolours cells only on the next redraw.
    const auto red = invalid_moments(tasks, key.max_moment);
    QTableWidget* table = ui->Settings_HKMomentList_Tbl;
    for (int r = 0; r < task_count; ++r) {
        QTableWidgetItem* item = table->item(r, 0);
        if (!item)
            continue;
        // The value is read from the record again rather than from tasks, because the echo of each
        // earlier setText has already been stored through the handler.
        const quint16 v = moments(key)[size_t(r)];
        // For example, 1250 shows as "12.50".
        const QString text = QString::number(v / 100.0, 'f', 2);
        if (item->text() != text)
            item->setText(text);
        const QColor colour = red[size_t(r)] ? QColor(Qt::red) : QColor(Qt::black);
        // A new item has no foreground brush. The NoBrush test sets the colour on the first draw
        // even if the colours compare equal.
        if (item->foreground().color() != colour || item->foreground().style() == Qt::NoBrush)
            item->setForeground(colour);
    }
}

void module_custom_zod72_03k_wnd::on_Settings_HKMomentList_Tbl_cellChanged(int row, int) {
    if (row < 0 || row >= task_count)
        return;
    const QTableWidgetItem* item = ui->Settings_HKMomentList_Tbl->item(row, 0);
    if (!item)
        return;
    // The selected key is looked up again here, so an edit goes to the key shown when the signal
    // arrives.
    zod72_03k_key_record& key = keys[selected_key()];
    const quint16 value = typed_moment(item->text());
    moment_list tasks = moments(key);
    // The typed value is stored in its row and the whole list is re-sorted, so it may move. For
    // example, typing 1.5 into row 2 of {2.00, 3.00, empty} gives {1.50, 2.00, 3.00}.
    tasks[size_t(row)] = value;
    sort_moments(tasks);
    set_moments(key, tasks);
    keys_redisplay = 1;
    // The current cell follows the value only after a click. Echoes from redraw_moments are not
    // clicks and leave the selection alone. find takes the first equal entry, so a 0 selects the
    // first empty slot.
    if (moment_cell_clicked) {
        moment_cell_clicked = 0;
        const auto at = std::find(tasks.begin(), tasks.end(), value);
        if (at != tasks.end())
            ui->Settings_HKMomentList_Tbl->setCurrentCell(int(at - tasks.begin()), 0);
        else
            ui->Settings_HKMomentList_Tbl->setCurrentItem(nullptr);
    }
}

void module_custom_zod72_03k_wnd::on_Settings_HKMomentList_Tbl_cellClicked(int, int) {
    moment_cell_clicked = 1;
}

void module_custom_zod72_03k_wnd::on_Settings_Upd_Btn_clicked() {
    {
        // Only the editor: the model keeps the password the device reported.
        const QSignalBlocker quiet(ui->Settings_UiPassword_CmbBx);
        // With the signal blocked, the reset does not reach the password slot, which would write
        // the minimum into process.ui_password.
        ui->Settings_UiPassword_CmbBx->setValue(ui->Settings_UiPassword_CmbBx->minimum());
    }
    request_settings();
}

void module_custom_zod72_03k_wnd::on_Settings_Set_Btn_clicked() {
    save_all();
}

void module_custom_zod72_03k_wnd::on_Settings_Def_Btn_clicked() {
    set_defaults();
    // After the defaults are set, the shown key's moment table is redrawn on the next gui_update.
    keys_redisplay = 1;
}

void module_custom_zod72_03k_wnd::on_SettingsFieldChange_Btn_clicked() {
    QStackedWidget* pages = ui->SettingsField_StdWdg;
    // The pages cycle 0 → 1 → 2 → 0: system, process, keys.
    pages->setCurrentIndex((pages->currentIndex() + 1) % 3);
}

void module_custom_zod72_03k_wnd::on_Settings_AutoSelectedHKey_SpnBx_valueChanged(int value) {
    // setValue re-enters this slot with key_count, which again only sets the flag.
    if (value > key_count)
        ui->Settings_AutoSelectedHKey_SpnBx->setValue(key_count);
    keys_redisplay = 1;
}

void module_custom_zod72_03k_wnd::on_Settings_AutoHKName_LnEdt_textEdited(const QString& text) {
    // The name is stored only in key_names; show_keys_page writes it back into the editor.
    key_names[selected_key()] = text;
}

void module_custom_zod72_03k_wnd::on_Settings_HKA_SpnBx_valueChanged(int value) {
    keys[selected_key()].ratio_numerator = write_back::saturate<quint16>(value);
}

void module_custom_zod72_03k_wnd::on_Settings_HKB_SpnBx_valueChanged(int value) {
    keys[selected_key()].ratio_denominator = write_back::saturate<quint16>(value);
}

void module_custom_zod72_03k_wnd::on_Settings_AutoHKMoment_SpnBx_valueChanged(double value) {
    keys[selected_key()].max_moment = write_back::scaled_value<quint16>(value, 100);
}

void module_custom_zod72_03k_wnd::on_Settings_HKMomentStopZone_SpnBx_valueChanged(double value) {
    keys[selected_key()].working_moment_zone = write_back::scaled_value<quint16>(value, 100);
}

void module_custom_zod72_03k_wnd::on_Settings_AutoHKPressRev_DSpnBx_valueChanged(double value) {
    keys[selected_key()].return_pressure = write_back::scaled_value<quint16>(value, 10);
}

void module_custom_zod72_03k_wnd::on_Settings_HKPressRevCrit_SpnBx_valueChanged(double value) {
    keys[selected_key()].critical_return_pressure = write_back::scaled_value<quint16>(value, 10);
}

// Each slot made by this macro stores a double spin value as tenths in the named process field.
#define ZOD72_TENTHS(slot, field)                                                                            \
    void module_custom_zod72_03k_wnd::slot(double value) {                                                   \
        process.field = write_back::scaled_value<quint16>(value, 10);                                        \
    }
// The field names must match those that show_system_page and show_process_page read with factor
// 10, or edits and display would go to different fields.
ZOD72_TENTHS(on_Settings_CalMinPressInp_DSpnBx_valueChanged, cal_min_pressure_input)
ZOD72_TENTHS(on_Settings_CalNomPressInp_DSpnBx_valueChanged, cal_nom_pressure_input)
ZOD72_TENTHS(on_Settings_EmerMinSupplyV_DSpnBx_valueChanged, alarm_min_supply_voltage)
ZOD72_TENTHS(on_Settings_EmerMinRelayV_DSpnBx_valueChanged, alarm_min_relay_voltage)
ZOD72_TENTHS(on_Settings_EmerMinSensorV_DSpnBx_valueChanged, alarm_min_sensor_voltage)
ZOD72_TENTHS(on_Settings_NeutralPress_DSpnBx_valueChanged, neutral_pressure)
ZOD72_TENTHS(on_Settings_ManDepPress_DSpnBx_valueChanged, depressurisation_jump)
#undef ZOD72_TENTHS

#define ZOD72_WHOLE(slot, field)                                                                             \
    void module_custom_zod72_03k_wnd::slot(int value) {                                                      \
        process.field = write_back::saturate<decltype(zod72_03k_process_settings::field)>(value);            \
    }
ZOD72_WHOLE(on_Settings_CalMinPressReal_SpnBx_valueChanged, cal_min_pressure_adc)
ZOD72_WHOLE(on_Settings_CalNomPressReal_DSpnBx_valueChanged, cal_nom_pressure_adc)
ZOD72_WHOLE(on_Settings_EmerMinSensorC_SpnBx_valueChanged, alarm_min_sensor_current)
ZOD72_WHOLE(on_Settings_MotKickAss_SpnBx_valueChanged, motor_start_time)
ZOD72_WHOLE(on_Settings_MotOffTimeout_SpnBx_valueChanged, motor_idle_off_time)
ZOD72_WHOLE(on_Settings_UiPassword_CmbBx_valueChanged, ui_password)
ZOD72_WHOLE(on_Settings_CyclesDefNum_SpnBx_valueChanged, default_cycles)
ZOD72_WHOLE(on_Settings_ManMaxTemp_SpnBx_valueChanged, max_temperature)
ZOD72_WHOLE(on_Settings_ManOpTimeout_SpnBx_valueChanged, operation_timeout)
ZOD72_WHOLE(on_Settings_ManUpOffDelay_SpnBx_valueChanged, forward_off_time)
ZOD72_WHOLE(on_Settings_ManRevOffDelay_SpnBx_valueChanged, return_hold_time)
ZOD72_WHOLE(on_Settings_RevOffTime_SpnBx_valueChanged, return_max_time)
ZOD72_WHOLE(on_Settings_AutoDirChangeDelay_SpnBx_valueChanged, operation_pause)
#undef ZOD72_WHOLE

void module_custom_zod72_03k_wnd::on_Settings_ManEnaExtSignal_ChkBx_clicked(bool checked) {
    // Stored as 1 or 0; show_process_page shows any non-zero value as checked.
    process.external_signal_alarm = checked ? 1 : 0;
}

void module_custom_zod72_03k_wnd::on_Settings_ManEnaTempEm_ChkBx_clicked(bool checked) {
    process.temperature_alarm = checked ? 1 : 0;
}

// The old mode is passed along with the index, and the result replaces process.mode.
void module_custom_zod72_03k_wnd::on_Settings_Mode_CmbBx_currentIndexChanged(int index) {
    process.mode = write_back::from_combo(index, process.mode);
}

void module_custom_zod72_03k_wnd::on_Settings_UiLanguage_CmbBx_currentIndexChanged(int index) {
    process.ui_language = write_back::from_combo(index, process.ui_language);
}
