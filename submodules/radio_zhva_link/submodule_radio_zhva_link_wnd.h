#pragma once

#include "submodules/radio_zhva_link/radio_zhva_link.h"

#include <QWidget>

class QTableWidget;

namespace Ui {
class submodule_radio_zhva_link_wnd;
}

// The ЖВА link page of the radio tab: a status page (the modem and one row per confirmed sensor,
// the sensor commands and their argument) and a settings page that edits the model's block in place.
// Nothing is refreshed while the settings are awaited.
class submodule_radio_zhva_link_wnd : public QWidget,
                                      public __zrb_sm_radio_zhva_link::CZRB_sm_radio_zhva_link {
    Q_OBJECT
public:
    submodule_radio_zhva_link_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                  quint8 module_number, void* owner_data);
    ~submodule_radio_zhva_link_wnd() override;

    void gui_update() override;

    // The argument editor's value as the 16-bit payload of 72 and 74 (× 1000, rounded).
    static quint16 argument_payload(double value);

private slots:
    void on_ErrorCntrsClear_Btn_clicked();
    void on_OptionFieldSelect_Btn_clicked();
    void on_ExecPwrOff_Btn_clicked();
    void on_ExecRelSwitch_Btn_clicked();
    void on_ExecAbsSwitch_Btn_clicked();
    void on_ExecTaskSet_Btn_clicked();
    void on_ExecOffsetSet_Btn_clicked();
    void on_RadioChannel_SpnBx_valueChanged(int value);
    void on_EncNum_SpnBx_valueChanged(int value);
    void on_CritErrRate_SpnBx_valueChanged(int value);
    void on_StrictCmd_ChkBx_clicked(bool checked);
    void on_UpdConf_Btn_clicked();
    void on_SetConf_Btn_clicked();

private:
    static constexpr int settings_page = 0;
    static constexpr int status_page = 1;

    void show_settings();
    void show_status();
    void show_title();

    Ui::submodule_radio_zhva_link_wnd* ui;
};
