/*
 * Shows one zone record of the inherited zone module at a time and writes each widget edit
 * straight into that record. "Обновить" and "Применить" pass on to the module's request_settings
 * and apply_settings. gui_update draws nothing beyond the on/off header while the header refuses
 * or the settings are still being fetched. It writes the spin boxes' limited coordinates back into
 * the record. Every edit slot goes through selected(), so edits made before the zone count is
 * known find no record and are dropped.
 */
#include "modules/zone/module_zone_wnd.h"

#include "core/ui/write_back.h"
#include "ui_module_zone_wnd.h"

using __zrb_m_zone::zone_record;

module_zone_wnd::module_zone_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                 quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_zone(type_word, context, module_number, owner_data), ui(new Ui::module_zone_wnd) {
    ui->setupUi(this);
    // The header's show() result in gui_update decides whether anything past it is drawn.
    header = on_off_header(ui->Zone_State_Txt, ui->Zone_StateChange_Btn, {ui->Zone_SettingsField_GpBx});
}

module_zone_wnd::~module_zone_wnd() {
    delete ui;
}

zone_record* module_zone_wnd::selected() {
    // currentIndex is -1 for an empty combo; zone() returns null for it and for any index past
    // zone_count or the table.
    return zone(ui->Zone_Settings_ZoneN_CmbBx->currentIndex());
}

void module_zone_wnd::gui_update() {
    // settings_needed is cleared only when the table answer is taken, so records that are still
    // zero-filled are not drawn.
    if (!header.show(get_state()) || settings_needed != 0)
        return;
    write_back::numbered(ui->Zone_Settings_ZoneN_CmbBx, zone_count);
    zone_record* z = selected();
    if (!z)
        return;
    // Only modes 1 and 2 retitle the coordinate labels; any other mode leaves the titles of the
    // last zone shown.
    if (z->mode == 1) {
        ui->Zone_Settings_Coordinate1Title_Txt->setText(QStringLiteral("Позиция от:"));
        ui->Zone_Settings_Coordinate2Title_Txt->setText(QStringLiteral("Позиция до:"));
    } else if (z->mode == 2) {
        ui->Zone_Settings_Coordinate1Title_Txt->setText(QStringLiteral("Позиция:"));
        ui->Zone_Settings_Coordinate2Title_Txt->setText(QStringLiteral("Диапазон:"));
    }
    // A code the combo lacks shows no item and stays in the record as the device sent it.
    write_back::combo(ui->Zone_Settings_Mode_CmbBx, z->mode);
    write_back::combo(ui->Zone_Settings_Gsys_CmbBx, z->gsys, 1);
    // 64-bit coordinates shown within the spin boxes' range; the limited value goes back.
    z->coordinate1 = write_back::spin(ui->Zone_Settings_Coordinate1_SpnBx, qint64(z->coordinate1));
    z->coordinate2 = write_back::spin(ui->Zone_Settings_Coordinate2_SpnBx, qint64(z->coordinate2));
}

void module_zone_wnd::on_Zone_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(get_state()));
}

void module_zone_wnd::on_Zone_Settings_ZoneN_CmbBx_currentIndexChanged(int index) {
    // An index past zone_count snaps back to the last zone; with no zones nothing is forced.
    if (index >= zone_count && zone_count > 0)
        ui->Zone_Settings_ZoneN_CmbBx->setCurrentIndex(zone_count - 1);
}

void module_zone_wnd::on_Zone_Settings_Mode_CmbBx_currentIndexChanged(int index) {
    if (zone_record* z = selected())
        z->mode = write_back::from_combo(index, z->mode);
}

void module_zone_wnd::on_Zone_Settings_Coordinate1_SpnBx_valueChanged(int value) {
    // The change lands in the record at once; nothing reaches the device until "Применить".
    if (zone_record* z = selected())
        z->coordinate1 = value;
}

void module_zone_wnd::on_Zone_Settings_Coordinate2_SpnBx_valueChanged(int value) {
    if (zone_record* z = selected())
        z->coordinate2 = value;
}

void module_zone_wnd::on_Zone_Settings_Upd_Btn_clicked() {
    // After a failed count fetch this restarts from the count instead of asking for the table.
    request_settings();
}

void module_zone_wnd::on_Zone_settings_set_Btn_clicked() {
    // Refused until a table has been read from the device, so records that were only made from the
    // count are never written.
    apply_settings();
}

void module_zone_wnd::on_Zone_Settings_Gsys_CmbBx_currentIndexChanged(int index) {
    if (zone_record* z = selected())
        z->gsys = write_back::from_combo(index, z->gsys, 1);
}
