#pragma once

#include "core/ui/on_off_header.h"
#include "modules/math/math_module.h"

#include <QWidget>

namespace Ui {
class module_math_wnd;
}

// The mathematics module's tab: formula conversion, the program listing, decimal places, reading
// and sending the program, and the selected result with its status word.
class module_math_wnd : public QWidget, public __zrb_m_math::CZRB_math {
    Q_OBJECT
public:
    module_math_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                    void* owner_data);
    ~module_math_wnd() override;

    void gui_update() override;

private slots:
    void on_Mat_State_Btn_clicked();
    void on_Mat_FormulaConvert_Btn_clicked();
    void on_Mat_PointPlace_SpnBx_valueChanged(int value);
    void on_Mat_SettingsGet_Btn_clicked();
    void on_Mat_SettingsSave_Btn_clicked();
    void on_Mat_ResultSel_CmbBx_currentIndexChanged(int index);

private:
    void show_listing();

    Ui::module_math_wnd* ui;
    on_off_header header;
};
