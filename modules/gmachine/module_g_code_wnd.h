#pragma once

#include "core/ui/on_off_header.h"
#include "modules/gmachine/gmachine.h"

#include <QStringList>
#include <QWidget>

namespace Ui {
class module_g_code_wnd;
}

// The G-code processor tab: run control and status, the settings block, and program files
// written into the device's program memory (one path per program slot).
class module_g_code_wnd : public QWidget, public __zrb_m_gmachine::CZRB_gmachine {
    Q_OBJECT
public:
    module_g_code_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                      void* owner_data);
    ~module_g_code_wnd() override;

    void gui_update() override;

    // Reads one program file: raw bytes up to the first NUL, at most `limit` bytes. False when the
    // file cannot be opened.
    static bool read_program_file(const QString& path, qint64 limit, QByteArray& text);

    QStringList program_paths; // by program slot

private slots:
    void on_Gmachine_StateChange_Bt_clicked();
    void on_Gmachine_ModeChange_Btn_clicked();
    void on_Gmachine_Settings_Cycles_SpnBx_valueChanged(int value);
    void on_Gmachine_Settings_Axis_CmbBx_currentIndexChanged(int index);
    void on_Gmachine_Settings_Upd_Btn_clicked();
    void on_Gmachine_Settings_Set_Btn_clicked();
    void on_Gmachine_Program_Write_Btn_clicked();
    void on_Gmachine_Control_Start_Btn_clicked();
    void on_Gmachine_Control_Start_N_Btn_clicked();
    void on_Gmachine_Control_Stop_Btn_clicked();
    void on_Gmachine_Control_Pause_Btn_clicked();
    void on_Gmachine_Control_NextFrame_Btn_clicked();
    void on_Gmachine_Settings_RefCap_CmbBx_currentIndexChanged(int index);
    void on_Gmachine_Settings_AutoStart_ChkBx_stateChanged(int state);
    void on_Gmachine_Settings_AutoStartPause_SpnBx_valueChanged(int value);
    void on_Gmachine_Settings_AxisType_CmbBx_currentIndexChanged(int index);
    void on_Gmachine_Settings_AxisAddr_CmbBx_valueChanged(int value);
    void on_Gmachine_TmpParamValue_SpnBx_valueChanged(int value);
    void on_Gmachine_TmpParamSet_Btn_clicked();
    void on_Gmachine_TmpParamUpd_Btn_clicked();
    void on_GMachine_OptionFieldSwitch_Btn_clicked();
    void on_Gmachine_TmpParamN_SpinBx_valueChanged(int value);
    void on_Gmachine_Program_Select_CmbBx_currentIndexChanged(int index);
    void on_Gmachine_Program_Path_LnEdt_textChanged(const QString& text);
    void on_Gmachine_Program_PathSelect_Btn_pressed();

private:
    __zrb_m_gmachine::gmachine_axis* selected_axis();
    void command(quint8 code, const quint8* payload = nullptr, quint8 length = 0);

    Ui::module_g_code_wnd* ui;
    on_off_header header;
};
