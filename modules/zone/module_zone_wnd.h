#pragma once

#include "core/ui/on_off_header.h"
#include "modules/zone/zone.h"

#include <QWidget>

namespace Ui {
class module_zone_wnd;
}

// The zones tab: one zone at a time, edited in the model until "Применить" writes the table.
class module_zone_wnd : public QWidget, public __zrb_m_zone::CZRB_zone {
    Q_OBJECT
public:
    module_zone_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                    void* owner_data);
    ~module_zone_wnd() override;

    void gui_update() override;

private slots:
    void on_Zone_StateChange_Btn_clicked();
    void on_Zone_Settings_ZoneN_CmbBx_currentIndexChanged(int index);
    void on_Zone_Settings_Mode_CmbBx_currentIndexChanged(int index);
    void on_Zone_Settings_Coordinate1_SpnBx_valueChanged(int value);
    void on_Zone_Settings_Coordinate2_SpnBx_valueChanged(int value);
    void on_Zone_Settings_Upd_Btn_clicked();
    void on_Zone_settings_set_Btn_clicked();
    void on_Zone_Settings_Gsys_CmbBx_currentIndexChanged(int index);

private:
    // The zone chosen in the zone combo, or null.
    __zrb_m_zone::zone_record* selected();

    Ui::module_zone_wnd* ui;
    on_off_header header;
};
