#pragma once

#include "submodules/radio_sync/radio_sync.h"

#include <QWidget>

namespace Ui {
class submodule_radio_sync_wnd;
}

// The radio synchronisation page of the radio tab: a settings page editing the block in place
// (sent whole by "Установить") and a debug page with the link quality and error counters of
// each synchronised device. Nothing is refreshed while the settings are awaited.
class submodule_radio_sync_wnd : public QWidget, public __zrb_sm_radio_sync::CZRB_sm_radio_sync {
    Q_OBJECT
public:
    submodule_radio_sync_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data);
    ~submodule_radio_sync_wnd() override;

    void gui_update() override;

private slots:
    void on_SettingsUpd_Btn_clicked();
    void on_SettingsSet_Btn_clicked();
    void on_OptionFieldSelect_Btn_clicked();
    void on_RadioSpeed_CmbBx_currentIndexChanged(int index);
    void on_RadioChannel_SpnBx_valueChanged(int value);
    void on_SyncMode_CmbBx_currentIndexChanged(int index);
    void on_SyncAddress_SpnBx_valueChanged(int value);
    void on_SyncAxisNum_SpnBx_valueChanged(int value);
    void on_SyncCoordinateSize_SpnBx_valueChanged(int value);
    void on_SyncErrorCriticalSeries_SpnBx_valueChanged(int value);
    void on_SyncSimultaneousLatch_ChBx_clicked(bool checked);
    void on_SyncTimeout_SpnBx_valueChanged(int value);
    void on_SyncLvl_CmbBx_currentIndexChanged(int index);
    void on_CellSettings_Axis_SpnBx_valueChanged(int value);
    void on_CellSettings_StartCell_SpnBx_valueChanged(int value);
    void on_CellSettings_CPD_SpnBx_valueChanged(int value);
    void on_ErrorCntrsClear_Btn_clicked();

private:
    void show_settings();
    void show_debug();
    __zrb_sm_radio_sync::placement_entry& selected_entry();

    Ui::submodule_radio_sync_wnd* ui;
};
