#include "modules/zone/module_zone_wnd.h"

#include "ui_module_zone_wnd.h"

using __zrb_m_zone::zone_record;

namespace {

constexpr qint64 coordinate_limit = 999999999;

} // namespace

module_zone_wnd::module_zone_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                 quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_zone(type_word, context, module_number, owner_data), ui(new Ui::module_zone_wnd) {
    ui->setupUi(this);
}

module_zone_wnd::~module_zone_wnd() {
    delete ui;
}

zone_record* module_zone_wnd::selected() {
    return zone(ui->Zone_Settings_ZoneN_CmbBx->currentIndex());
}

void module_zone_wnd::gui_update() {
    const bool on = state == 0;
    ui->Zone_State_Txt->setText(on ? QStringLiteral("Состояние: включен")
                                   : QStringLiteral("Состояние: выключен"));
    ui->Zone_StateChange_Btn->setText(on ? QStringLiteral("Выключить") : QStringLiteral("Включить"));
    ui->Zone_SettingsField_GpBx->setEnabled(on);
    if (!on || settings_needed != 0)
        return;

    QComboBox* numbers = ui->Zone_Settings_ZoneN_CmbBx;
    if (numbers->count() != zone_count) {
        numbers->clear();
        for (int i = 1; i <= zone_count; ++i)
            numbers->addItem(QString::number(i));
    }
    zone_record* z = selected();
    if (!z)
        return;
    if (z->mode == 1) {
        ui->Zone_Settings_Coordinate1Title_Txt->setText(QStringLiteral("Позиция от:"));
        ui->Zone_Settings_Coordinate2Title_Txt->setText(QStringLiteral("Позиция до:"));
    } else if (z->mode == 2) {
        ui->Zone_Settings_Coordinate1Title_Txt->setText(QStringLiteral("Позиция:"));
        ui->Zone_Settings_Coordinate2Title_Txt->setText(QStringLiteral("Диапазон:"));
    }
    // A code the combo lacks shows no item and stays in the record as the device sent it.
    ui->Zone_Settings_Mode_CmbBx->setCurrentIndex(z->mode < ui->Zone_Settings_Mode_CmbBx->count() ? z->mode
                                                                                                  : -1);
    const int gsys = int(z->gsys) - 1;
    ui->Zone_Settings_Gsys_CmbBx->setCurrentIndex(
        gsys >= 0 && gsys < ui->Zone_Settings_Gsys_CmbBx->count() ? gsys : -1);
    // Shown within the spin box's range, and the limited value goes back into the record.
    qint64* coordinates[] = {&z->coordinate1, &z->coordinate2};
    QSpinBox* boxes[] = {ui->Zone_Settings_Coordinate1_SpnBx, ui->Zone_Settings_Coordinate2_SpnBx};
    for (int i = 0; i < 2; ++i) {
        const qint64 shown = qBound(-coordinate_limit, *coordinates[i], coordinate_limit);
        boxes[i]->setValue(int(shown));
        *coordinates[i] = shown;
    }
}

void module_zone_wnd::on_Zone_StateChange_Btn_clicked() {
    set_state(state == 0 ? 1 : 0);
}

void module_zone_wnd::on_Zone_Settings_ZoneN_CmbBx_currentIndexChanged(int index) {
    if (index >= zone_count && zone_count > 0)
        ui->Zone_Settings_ZoneN_CmbBx->setCurrentIndex(zone_count - 1);
}

void module_zone_wnd::on_Zone_Settings_Mode_CmbBx_currentIndexChanged(int index) {
    if (zone_record* z = selected(); z && index >= 0)
        z->mode = quint8(index);
}

void module_zone_wnd::on_Zone_Settings_Coordinate1_SpnBx_valueChanged(int value) {
    if (zone_record* z = selected())
        z->coordinate1 = value;
}

void module_zone_wnd::on_Zone_Settings_Coordinate2_SpnBx_valueChanged(int value) {
    if (zone_record* z = selected())
        z->coordinate2 = value;
}

void module_zone_wnd::on_Zone_Settings_Upd_Btn_clicked() {
    request_settings();
}

void module_zone_wnd::on_Zone_settings_set_Btn_clicked() {
    apply_settings();
}

void module_zone_wnd::on_Zone_Settings_Gsys_CmbBx_currentIndexChanged(int index) {
    if (zone_record* z = selected(); z && index >= 0)
        z->gsys = quint8(index + 1);
}
