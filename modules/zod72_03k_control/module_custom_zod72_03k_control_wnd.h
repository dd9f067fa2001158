#pragma once

#include "modules/zod72_03k_control/zod72_03k_control.h"

#include <QWidget>

class QComboBox;

namespace Ui {
class module_custom_zod72_03k_control_wnd;
}

// The ЯНЦ control tab: one button per command with its parameters beside it, and the process
// state, the last result and a key name as texts. The buttons stay enabled, also while off.
class module_custom_zod72_03k_control_wnd
    : public QWidget,
      public __zrb_m_custom_zod72_03k_ctrl::module_custom_zod72_03k_control {
    Q_OBJECT
public:
    module_custom_zod72_03k_control_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                        quint8 module_number, void* owner_data);
    ~module_custom_zod72_03k_control_wnd() override;

    void gui_update() override;

private slots:
    void on_ChangeYntsMode_Btn_clicked();
    void on_ChangeHKey_Btn_clicked();
    void on_ChangeCyclesNum_Btn_clicked();
    void on_ChangeScrewTorque_Btn_clicked();
    void on_StartYnts_Btn_clicked();
    void on_FastStartYnts_Btn_clicked();
    void on_StopYnts_Btn_clicked();
    void on_UpdHKeysList_Btn_clicked();
    void on_GetHKeyName_Btn_clicked();

private:
    static quint8 combo_index(const QComboBox* box);

    Ui::module_custom_zod72_03k_control_wnd* ui;
};
