#pragma once

#include "core/ui/on_off_header.h"
#include "modules/func_remap/func_remap.h"

#include <QWidget>

class QComboBox;

namespace Ui {
class module_func_remap_wnd;
}

// The function remapping tab: input functions, output functions and bypasses, each listed in a
// combo and edited one signal at a time; functions are named by the modules that own them.
class module_func_remap_wnd : public QWidget, public __zrb_m_func_remap::CZRB_func_remap {
    Q_OBJECT
public:
    module_func_remap_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                          void* owner_data);
    ~module_func_remap_wnd() override;

    void gui_update() override;

    // The text of function `ref` as its module names it; "Неизвестный" for a module number that is
    // not one of the device's modules.
    const QString& function_name(const __zrb_m_func_remap::function_ref& ref, bool input) const;

private slots:
    void on_Remap_StateChange_Btn_clicked();
    void on_Remap_Settings_upd_Btn_clicked();
    void on_Remap_Settings_set_Btn_clicked();
    void on_Remap_InFunc_func_CmbBx_currentIndexChanged(int index);
    void on_Remap_InFunc_state_CmbBx_currentIndexChanged(int index);
    void on_Remap_InFunc_src_CmbBx_currentIndexChanged(int index);
    void on_Remap_InFunc_addr_CmbBx_currentIndexChanged(int index);
    void on_Remap_InFunc_trg_CmbBx_currentIndexChanged(int index);
    void on_Remap_OutFunc_func_CmbBx_currentIndexChanged(int index);
    void on_Remap_OutFunc_state_CmbBx_currentIndexChanged(int index);
    void on_Remap_OutFunc_dst_CmbBx_currentIndexChanged(int index);
    void on_Remap_OutFunc_addr_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_func_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_state_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_src_type_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_src_addr_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_src_trg_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_dst_type_CmbBx_currentIndexChanged(int index);
    void on_Remap_Bypass_dst_addr_CmbBx_currentIndexChanged(int index);

private:
    __zrb_m_func_remap::input_record* selected_input();
    __zrb_m_func_remap::output_record* selected_output();
    __zrb_m_func_remap::bypass_record* selected_bypass();

    Ui::module_func_remap_wnd* ui;
    on_off_header header;
};
