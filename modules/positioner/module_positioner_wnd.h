#pragma once

#include "core/ui/on_off_header.h"
#include "core/ui/submodule_pages.h"
#include "modules/positioner/positioner.h"

#include <QWidget>

namespace Ui {
class module_positioner_wnd;
}

// The positioner tab: on/off and drive method, the motion commands with the live motion state,
// the module settings, and the active submodule's page. It keeps no copy of the settings: each
// editor's slot writes its field into the model, gui_update shows the model on every tick.
class module_positioner_wnd : public QWidget, public __zrb_m_positioner::CZRB_positioner {
    Q_OBJECT
public:
    module_positioner_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                          void* owner_data);
    ~module_positioner_wnd() override;

    void gui_update() override;
    // The name into the mode combo and a page per submodule (an empty one for a submodule that is
    // no window), so that combo index, page index and submodule index agree.
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

private slots:
    void on_Positioner_StateChange_Btn_clicked();
    void on_Positioner_StopCmd_Btn_clicked();
    void on_Positioner_RefSearchCmd_Btn_clicked();
    void on_Positioner_GoToCmd_Btn_clicked();
    void on_Positioner_GoToWSpeedCmd_Btn_clicked();
    void on_Positioner_Settings_Tolerance_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_SensErrSeries_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_RefCmd1_Action_CmbBx_currentIndexChanged(int index);
    void on_Positioner_Settings_RefCmd1_Capture_CmbBx_currentIndexChanged(int index);
    void on_Positioner_Settings_RefCmd2_Action_CmbBx_currentIndexChanged(int index);
    void on_Positioner_Settings_RefCmd2_Capture_CmbBx_currentIndexChanged(int index);
    void on_Positioner_Settings_Upd_Btn_clicked();
    void on_Positioner_Settings_Set_Btn_clicked();
    void on_Positioner_Settings_StopDetectRange_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_AxisSelEna_ChkBx_stateChanged(int state);
    void on_Positioner_Settings_StopDetectTime_SpnBx_valueChanged(int value);
    void on_Positioner_ModeChange_Btn_clicked();
    void on_Positioner_OptionFieldSwitch_Btn_clicked();
    void on_Positioner_Settings_BacklashSpeed_SpnBx_2_valueChanged(int value);
    void on_Positioner_Settings_ManualSpeed_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_Backlash_ChkBx_stateChanged(int state);
    void on_Positioner_Settings_RefCmd1_Speed_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_RefCmd2_Speed_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_MaxSpeed_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_BacklashTimeout_SpnBx_valueChanged(int value);

private:
    void show_settings();
    void show_status();
    void set_title(const QString& title);

    Ui::module_positioner_wnd* ui;
    on_off_header header;
    submodule_pages pages;
};
