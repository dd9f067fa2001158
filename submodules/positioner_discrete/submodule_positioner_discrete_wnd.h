/*
 * Declares the discrete drive method's window, which is both the page widget and, through its
 * second base, the model whose block it edits.
 */
#pragma once

#include "submodules/positioner_discrete/positioner_discrete.h"

#include <QWidget>

namespace Ui {
// Designer-generated form type; only the .cpp needs its definition.
class submodule_positioner_discrete_wnd;
}

// The discrete drive method's page in the positioner tab: the four zone widths, edited in place.
class submodule_positioner_discrete_wnd : public QWidget,
                                          public __zrb_sm_positioner_discrete::CZRB_sm_positioner_discrete {
    Q_OBJECT
public:
    submodule_positioner_discrete_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                      quint8 module_number, void* owner_data);
    ~submodule_positioner_discrete_wnd() override;

    void gui_update() override;

private slots:
    // These are connected by name in setupUi, so renaming an editor in the form leaves its slot
    // unconnected.
    void on_Positioner_Settings_StopZone3_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_StopZone2_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_StopZone1_SpnBx_valueChanged(int value);
    void on_Positioner_Settings_StopZone0_SpnBx_valueChanged(int value);
    void on_Positioner_SubSettings_Upd_Btn_clicked();
    void on_Positioner_SubSettings_Set_Btn_clicked();

private:
    // Owned: created in the constructor, deleted in the destructor.
    Ui::submodule_positioner_discrete_wnd* ui;
};
