#pragma once

#include "core/ui/on_off_header.h"
#include "modules/tessaron/tessaron.h"

#include <QWidget>

namespace Ui {
class module_tessaron_wnd;
}

// The Тессарон tab: the machine's settings in millimetres, its commands and its status as text.
// It keeps no copy: the slots write into the model, gui_update shows the model on every tick.
class module_tessaron_wnd : public QWidget, public __zrb_m_custom_zod64_tessaron::CZRB_tessaron {
    Q_OBJECT
public:
    module_tessaron_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                        void* owner_data);
    ~module_tessaron_wnd() override;

    void gui_update() override;

    // The status text shown for a status record.
    static QString status_text(const __zrb_m_custom_zod64_tessaron::tessaron_status& s);

private slots:
    void on_StateChange_Btn_clicked();
    void on_Settings_MAxBias_DSpnBx_valueChanged(double value);
    void on_Settings_ExtSignalPosInc_DSpnBx_valueChanged(double value);
    void on_Settings_EmergensySpace_DSpnBx_valueChanged(double value);
    void on_Settings_ESwSEna_ChBx_clicked(bool checked);
    void on_Settings_BlindESpacingTime_SpnBx_valueChanged(int value);
    void on_InputPos_Btn_clicked();
    void on_Start_Btn_clicked();
    void on_Stop_Btn_clicked();
    void on_EmergencyStop_Btn_clicked();
    void on_ClearError_Btn_clicked();
    void on_SwitchToPosInputMode_Btn_clicked();
    void on_SettingsUpd_Btn_clicked();
    void on_SettingsSet_Btn_clicked();
    void on_MaxAllowedPosition_DSpnBx_valueChanged(double value);
    void on_MinAllowedPosition_DSpnBx_valueChanged(double value);

private:
    // The settings editors from the block.
    void show_settings();

    Ui::module_tessaron_wnd* ui;
    on_off_header header;
};
