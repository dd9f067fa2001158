#pragma once

#include "core/ui/on_off_header.h"
#include "modules/gui_zod41m/gui_zod41m.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <cstdint>

class QComboBox;
class zod41_front_panel;

namespace Ui {
class module_gui_zod41m_wnd;
}

// The zod41m GUI tab: edits the display settings block field by field (main screen, elements, key
// actions, signal messages) and the texts; "Установить" packs the texts into the string area and
// writes block and area. It keeps no copy of the block: slots write into the model, gui_update
// shows the model on every tick. "Панель" opens the indicator's front panel, which mirrors its
// screen every 20 ms and sends its keys.
class module_gui_zod41m_wnd : public QWidget, public __zrb_m_gui::CZRB_gui_zod41m {
    Q_OBJECT
public:
    module_gui_zod41m_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                          void* owner_data);
    ~module_gui_zod41m_wnd() override;

    void gui_update() override;

    // The texts as edited: by element number (text elements only) and by signal number.
    const QVector<QString>& element_texts() const { return texts; }
    const QVector<QString>& signal_messages() const { return messages; }

    // Texts into the model's string area; false (logged) when they do not fit.
    bool pack_user_strings();
    void unpack_user_strings();

    // The open front panel, null when none.
    zod41_front_panel* front_panel() const { return panel; }
    bool panel_refreshing() const { return panel_timer.isActive(); }

private slots:
    void on_GUI_Settings_DefMode_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_DefUnits_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_HotModeSwitch_ChBx_stateChanged(int state);
    void on_GUI_Settings_HotUnitsSwitch_ChBx_stateChanged(int state);
    void on_GUI_Settings_DeblinkEna_ChBx_stateChanged(int state);
    void on_GUI_Settings_GsysSync_ChBx_stateChanged(int state);
    void on_GUI_Settings_ModeSync_ChBx_stateChanged(int state);
    void on_GUI_Settings_UnitsSync_ChBx_stateChanged(int state);
    void on_GUI_Settings_RefSync_ChBx_stateChanged(int state);
    void on_GUI_Settings_Language_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_Password_SpnBx_valueChanged(int value);
    void on_GUI_StateChange_Btn_clicked();
    void on_GUI_ModeChange_Btn_clicked();
    void on_GUI_Settings_Upd_Btn_clicked();
    void on_GUI_Settings_Set_Btn_clicked();
    void on_GUI_SettingsFieldSelect_Btn_clicked();
    void on_GUI_Settings_UIElType_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_UIElX_SpnBx_valueChanged(int value);
    void on_GUI_Settings_UIElY_SpnBx_valueChanged(int value);
    void on_GUI_Settings_ValueFont_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_ValueType_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_ValueShow_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_ValueParam_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_ValueWidth_SpnBx_valueChanged(int value);
    void on_GUI_Settings_ValuePoint_SpnBx_valueChanged(int value);
    void on_GUI_Settings_ValueSign_ChkBx_stateChanged(int state);
    void on_GUI_Settings_LineX_SpbNx_valueChanged(int value);
    void on_GUI_Settings_LineY_SpnBx_valueChanged(int value);
    void on_GUI_Settings_TextFont_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_TextStr_LnEt_textChanged(const QString& text);
    void on_GUI_Settings_MarkerFont_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_MarkerType_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_UIElEna_ChkBx_stateChanged(int state);
    void on_GUI_SignalMsg_LnEdt_textChanged(const QString& text);
    void on_GUI_BtnActionBtnSelect_CmbBx_currentIndexChanged(int index);
    void on_GUI_BtnActionActionSelect_CmbBx_currentIndexChanged(int index);
    void on_GUI_Settings_MarkerParam_SpnBx_valueChanged(int value);
    void on_PanelView_Btn_clicked();
    void key_pressed(uint8_t code);
    void panel_closaed(QObject* dialog);
    void panel_upd();

private:
    __zrb_m_gui::screen_element* selected_element();
    void set_byte(int offset, int index);
    void set_word(int offset, int value);
    void follow_list(QComboBox* box, int count, QVector<QString>* grow);
    void show_main_page();
    void show_element_page();
    void rebuild_sources(quint8 value_type);

    Ui::module_gui_zod41m_wnd* ui;
    on_off_header on_off;
    QVector<QString> texts;
    QVector<QString> messages;
    // The value type the source list was last built for (5: none yet).
    quint8 last_value_type = 5;
    zod41_front_panel* panel = nullptr;
    QTimer panel_timer;
    // The buffer last drawn into the panel: an unchanged screen is not drawn again.
    QByteArray shown_frame;
};
