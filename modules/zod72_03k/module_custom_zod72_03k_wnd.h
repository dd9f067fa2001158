#pragma once

#include "modules/zod72_03k/zod72_03k.h"

#include <QWidget>

#include <array>

namespace Ui {
class module_custom_zod72_03k_wnd;
}

// The ЗОД-72-03К tab: three pages (system, process, hydraulic keys) that edit the model's block and
// key records in place; nothing goes to the device before "Применить". The moment list of the
// shown key is kept sorted, empty slots last, invalid entries in red.
class module_custom_zod72_03k_wnd : public QWidget, public __zrb_m_custom_zod72_03k::CZRB_custom_zod72_03k {
    Q_OBJECT
public:
    module_custom_zod72_03k_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                quint8 module_number, void* owner_data);
    ~module_custom_zod72_03k_wnd() override;

    void gui_update() override;

    // A moment typed into the table, in hundredths: "." is the decimal point whatever the locale,
    // no number is 0, the result limited to 0 to 655.35.
    static quint16 typed_moment(const QString& text);
    using moment_list = std::array<quint16, __zrb_m_custom_zod72_03k::zod72_03k_key_record::task_count>;
    // The colours of a moment list: true where an entry is invalid (red).
    static std::array<bool, __zrb_m_custom_zod72_03k::zod72_03k_key_record::task_count>
    invalid_moments(const moment_list& tasks, quint16 max_moment);
    // Ascending, empty slots (0) last.
    static void sort_moments(moment_list& tasks);

private slots:
    void on_Settings_Upd_Btn_clicked();
    void on_Settings_Set_Btn_clicked();
    void on_Settings_Def_Btn_clicked();
    void on_SettingsFieldChange_Btn_clicked();
    void on_Settings_AutoSelectedHKey_SpnBx_valueChanged(int value);
    void on_Settings_AutoHKName_LnEdt_textEdited(const QString& text);
    void on_Settings_HKMomentList_Tbl_cellClicked(int row, int column);
    void on_Settings_HKMomentList_Tbl_cellChanged(int row, int column);
    void on_Settings_HKA_SpnBx_valueChanged(int value);
    void on_Settings_HKB_SpnBx_valueChanged(int value);
    void on_Settings_AutoHKMoment_SpnBx_valueChanged(double value);
    void on_Settings_HKMomentStopZone_SpnBx_valueChanged(double value);
    void on_Settings_AutoHKPressRev_DSpnBx_valueChanged(double value);
    void on_Settings_HKPressRevCrit_SpnBx_valueChanged(double value);
    void on_Settings_CalMinPressInp_DSpnBx_valueChanged(double value);
    void on_Settings_CalNomPressInp_DSpnBx_valueChanged(double value);
    void on_Settings_EmerMinSupplyV_DSpnBx_valueChanged(double value);
    void on_Settings_EmerMinRelayV_DSpnBx_valueChanged(double value);
    void on_Settings_EmerMinSensorV_DSpnBx_valueChanged(double value);
    void on_Settings_NeutralPress_DSpnBx_valueChanged(double value);
    void on_Settings_ManDepPress_DSpnBx_valueChanged(double value);
    void on_Settings_CalMinPressReal_SpnBx_valueChanged(int value);
    void on_Settings_CalNomPressReal_DSpnBx_valueChanged(int value);
    void on_Settings_EmerMinSensorC_SpnBx_valueChanged(int value);
    void on_Settings_MotKickAss_SpnBx_valueChanged(int value);
    void on_Settings_MotOffTimeout_SpnBx_valueChanged(int value);
    void on_Settings_UiPassword_CmbBx_valueChanged(int value);
    void on_Settings_CyclesDefNum_SpnBx_valueChanged(int value);
    void on_Settings_ManMaxTemp_SpnBx_valueChanged(int value);
    void on_Settings_ManOpTimeout_SpnBx_valueChanged(int value);
    void on_Settings_ManUpOffDelay_SpnBx_valueChanged(int value);
    void on_Settings_ManRevOffDelay_SpnBx_valueChanged(int value);
    void on_Settings_RevOffTime_SpnBx_valueChanged(int value);
    void on_Settings_AutoDirChangeDelay_SpnBx_valueChanged(int value);
    void on_Settings_ManEnaExtSignal_ChkBx_clicked(bool checked);
    void on_Settings_ManEnaTempEm_ChkBx_clicked(bool checked);
    void on_Settings_Mode_CmbBx_currentIndexChanged(int index);
    void on_Settings_UiLanguage_CmbBx_currentIndexChanged(int index);

private:
    // The key shown on the keys page, 0 to 4.
    int selected_key() const;
    void show_system_page();
    void show_process_page();
    void show_keys_page();
    void redraw_moments(__zrb_m_custom_zod72_03k::zod72_03k_key_record& key);
    static moment_list moments(const __zrb_m_custom_zod72_03k::zod72_03k_key_record& key);
    static void set_moments(__zrb_m_custom_zod72_03k::zod72_03k_key_record& key, const moment_list& tasks);

    Ui::module_custom_zod72_03k_wnd* ui;
    quint8 moment_cell_clicked = 0;
};
