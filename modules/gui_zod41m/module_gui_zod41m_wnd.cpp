/*
 * Joins a Qt widget to the GUI model it inherits, so one object is both the settings window and
 * the module that talks to the indicator. gui_update copies the held model fields (header,
 * elements, button actions, texts) into the form, and the slots write each edit straight back into
 * those fields. Edited texts live in the texts and messages vectors until the Set button packs
 * them into string_area and calls apply_settings. Opening the front panel starts a 20 ms timer
 * that redraws it from mirror, and its keys go out as command 22.
 */
#include "modules/gui_zod41m/module_gui_zod41m_wnd.h"

#include "core/ui/write_back.h"
#include "panels/front_panels/front_panel_host.h"
#include "panels/front_panels/zod41_front_panel.h"
#include "ui_module_gui_zod41m_wnd.h"

#include <QPixmap>
#include <QSignalBlocker>

using namespace __zrb_m_gui;

namespace {
// Qt reports 0 for unchecked, 1 for partly checked and 2 for checked, so both 1 and 2 become 1.
quint8 checked(int state) {
    return state != 0 ? 1 : 0;
}
} // namespace

module_gui_zod41m_wnd::module_gui_zod41m_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                             quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_gui_zod41m(type_word, context, module_number, owner_data),
      ui(new Ui::module_gui_zod41m_wnd) {
    // Must run before on_off_header is built, since that takes the widgets setupUi creates.
    ui->setupUi(this);
    on_off = on_off_header(ui->GUI_State_Txt, ui->GUI_StateChange_Btn,
                           {ui->GUI_SettingsField_GpBx, ui->GUI_Settings_Set_Btn, ui->GUI_Settings_Upd_Btn});
    // The window opens on page 1, the element page.
    ui->GUI_Settings_Field_StkWdg->setCurrentIndex(1);
    // The timer is only connected here; it is started when the panel opens and stopped when it
    // closes.
    connect(&panel_timer, &QTimer::timeout, this, &module_gui_zod41m_wnd::panel_upd);
}

module_gui_zod41m_wnd::~module_gui_zod41m_wnd() {
    // The panel goes now, while the whole window is still there: its `destroyed` must not reach a
    // window whose model half is gone.
    if (panel) {
        disconnect(panel, nullptr, this, nullptr);
        delete panel;
        panel = nullptr;
    }
    // Stopped so that no panel_upd runs while the window is being torn down.
    panel_timer.stop();
    delete ui;
}

// Null when no element is picked (index -1) or the list is longer than elements. The pointer is
// into the vector, so it must not be kept across anything that resizes elements.
screen_element* module_gui_zod41m_wnd::selected_element() {
    const int i = ui->GUI_Settings_CurUIEl_CmbBx->currentIndex();
    return i >= 0 && i < elements.size() ? &elements[i] : nullptr;
}

// Offsets follow the packed screen_element layout: 0 is enabled, 1 is type, 6 and on are the
// type-dependent bytes. An index of -1, as a cleared combo box sends, changes nothing.
void module_gui_zod41m_wnd::set_byte(int offset, int index) {
    screen_element* e = selected_element();
    if (!e || index < 0)
        return;
    if (offset == 0)
        e->enabled = quint8(index);
    else if (offset == 1)
        e->type = quint8(index);
    else
        set_element_byte(*e, offset, quint8(index));
}

void module_gui_zod41m_wnd::set_word(int offset, int value) {
    screen_element* e = selected_element();
    if (!e)
        return;
    // Offsets 2 and 4 are x and y. Any other offset is a word in the type-dependent bytes.
    const quint16 v = write_back::saturate<quint16>(value);
    if (offset == 2)
        e->x = v;
    else if (offset == 4)
        e->y = v;
    else
        set_element_word(*e, offset, v);
}

bool module_gui_zod41m_wnd::pack_user_strings() {
    // Uses the window's own texts and messages vectors. A false result means the area and the
    // block were left as they were.
    return __zrb_m_gui::pack_user_strings(*this, texts, messages);
}

void module_gui_zod41m_wnd::unpack_user_strings() {
    __zrb_m_gui::unpack_user_strings(*this, texts, messages);
}

void module_gui_zod41m_wnd::follow_list(QComboBox* box, int count, QVector<QString>* grow) {
    // The combo box is rebuilt only when its size differs, so the user's pick survives each
    // refresh.
    if (box->count() == count)
        return;
    write_back::numbered(box, count);
    // The text vector only grows, to one entry per list item, so the index checks against texts
    // and messages hold for every listed item.
    if (grow && grow->size() < count)
        grow->resize(count);
}

// --- refresh ---------------------------------------------------------------------------------------

void module_gui_zod41m_wnd::gui_update() {
    // When the on/off header does not show the module for its state, nothing below is refreshed.
    if (!on_off.show(get_state()))
        return;
    if (active_submodule == 0)
        ui->GUI_Mode_Txt->setText(QStringLiteral("Режим: индикация"));
    else if (active_submodule == 1)
        ui->GUI_Mode_Txt->setText(QStringLiteral("Режим: тестирование"));
    // Until the counts are known there are no arrays to list, and while settings_needed is set the
    // held values are not yet the indicator's.
    if (settings_needed || !counts_known())
        return;
    follow_list(ui->GUI_Settings_CurUIEl_CmbBx, elements.size(), &texts);
    follow_list(ui->GUI_SignalMsgSel_CmbBx, message_offsets.size(), &messages);
    follow_list(ui->GUI_BtnActionBtnSelect_CmbBx, button_actions.size(), nullptr);
    // The flag is cleared before unpacking, so a new string area overwrites the edited texts once
    // and later refreshes keep the edits.
    if (strings_updated) {
        strings_updated = 0;
        unpack_user_strings();
    }
    // Pages of the stacked widget: 0 main screen, 1 elements, 2 buttons, 3 signals. Only the
    // current page is refreshed.
    switch (ui->GUI_Settings_Field_StkWdg->currentIndex()) {
    case 0:
        ui->GUI_SettingsField_GpBx->setTitle(QStringLiteral("Настройки главного экрана"));
        show_main_page();
        break;
    case 1:
        show_element_page();
        break;
    case 2: {
        ui->GUI_SettingsField_GpBx->setTitle(QStringLiteral("Настройки кнопок"));
        const int k = ui->GUI_BtnActionBtnSelect_CmbBx->currentIndex();
        if (k >= 0 && k < button_actions.size())
            write_back::combo(ui->GUI_BtnActionActionSelect_CmbBx, quint8(button_actions.at(k)));
        break;
    }
    case 3: {
        ui->GUI_SettingsField_GpBx->setTitle(QStringLiteral("Настройки сигналов"));
        const int j = ui->GUI_SignalMsgSel_CmbBx->currentIndex();
        if (j >= 0 && j < messages.size())
            write_back::text(ui->GUI_SignalMsg_LnEdt, messages.at(j));
        break;
    }
    default:
        break;
    }
}

void module_gui_zod41m_wnd::show_main_page() {
    write_back::combo(ui->GUI_Settings_DefMode_CmbBx, header.default_mode);
    write_back::combo(ui->GUI_Settings_DefUnits_CmbBx, header.default_units);
    write_back::check(ui->GUI_Settings_HotModeSwitch_ChBx, header.hot_mode_switch != 0);
    write_back::check(ui->GUI_Settings_HotUnitsSwitch_ChBx, header.hot_units_switch != 0);
    write_back::check(ui->GUI_Settings_DeblinkEna_ChBx, header.deblink != 0);
    write_back::check(ui->GUI_Settings_GsysSync_ChBx, header.gsys_sync != 0);
    write_back::check(ui->GUI_Settings_ModeSync_ChBx, header.mode_sync != 0);
    write_back::check(ui->GUI_Settings_UnitsSync_ChBx, header.units_sync != 0);
    write_back::check(ui->GUI_Settings_RefSync_ChBx, header.ref_sync != 0);
    write_back::combo(ui->GUI_Settings_Language_CmbBx, header.language);
    header.password = write_back::spin(ui->GUI_Settings_Password_SpnBx, quint32(header.password));
}

// The source list depends on the value type, which is element byte 7. It is rebuilt only when that
// type changes. For example, types 0 and 1 give 11 entries (own axis and slaves 1 to 10), type 2
// gives one entry per program parameter, and type 3 gives two.
void module_gui_zod41m_wnd::rebuild_sources(quint8 value_type) {
    if (value_type == last_value_type)
        return;
    QComboBox* list = ui->GUI_Settings_ValueParam_CmbBx;
    QStringList items;
    switch (value_type) {
    case 0:
    case 1:
        ui->GUI_Settings_ValueParam_Txt->setText(QStringLiteral("Ось:"));
        items << QStringLiteral("своя");
        for (int n = 1; n <= 10; ++n)
            items << QStringLiteral("ведомый %1").arg(n);
        break;
    case 2:
        ui->GUI_Settings_ValueParam_Txt->setText(QStringLiteral("Номер параметра:"));
        for (int n = 1; n <= parameters.size(); ++n)
            items << QString::number(n);
        break;
    case 3:
        ui->GUI_Settings_ValueParam_Txt->setText(QStringLiteral("Цикл:"));
        items << QStringLiteral("задание") << QStringLiteral("текущий");
        break;
    default:
        // For an unknown type the old list stays, but the type is recorded, so a later return to a
        // known type rebuilds the list.
        last_value_type = value_type;
        return;
    }
    // Rebuilt quietly: the list only shows the source, it never picks one.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    // No pick is left. show_element_page then selects byte 9 of the element.
    list->setCurrentIndex(-1);
    last_value_type = value_type;
}

// Fields for a disabled element are greyed out and not refreshed. For enabled ones, the inner page
// follows the type (0 value, 1 text, 2 line, 3 marker), and each page reads its own offsets within
// the type-dependent bytes.
void module_gui_zod41m_wnd::show_element_page() {
    screen_element* e = selected_element();
    if (!e)
        return;
    write_back::check(ui->GUI_Settings_UIElEna_ChkBx, e->enabled != 0);
    QWidget* parts[] = {ui->GUI_Settings_UIElType_CmbBx, ui->GUI_Settings_UIElX_SpnBx,
                        ui->GUI_Settings_UIElY_SpnBx, ui->GUI_Settings_UIELSettingsField_StcWdg};
    const bool on = e->enabled != 0;
    for (QWidget* w : parts)
        w->setEnabled(on);
    if (!on)
        return;
    write_back::combo(ui->GUI_Settings_UIElType_CmbBx, e->type);
    e->x = write_back::spin(ui->GUI_Settings_UIElX_SpnBx, quint16(e->x));
    e->y = write_back::spin(ui->GUI_Settings_UIElY_SpnBx, quint16(e->y));
    // A type above 3 leaves the inner page as it was.
    if (e->type <= 3)
        ui->GUI_Settings_UIELSettingsField_StcWdg->setCurrentIndex(e->type);
    const int i = ui->GUI_Settings_CurUIEl_CmbBx->currentIndex();
    switch (e->type) {
    case 0: {
        write_back::combo(ui->GUI_Settings_ValueFont_CmbBx, element_byte(*e, 6));
        write_back::combo(ui->GUI_Settings_ValueType_CmbBx, element_byte(*e, 7));
        write_back::combo(ui->GUI_Settings_ValueShow_CmbBx, element_byte(*e, 8));
        set_element_byte(*e, 11, write_back::spin(ui->GUI_Settings_ValueWidth_SpnBx, element_byte(*e, 11)));
        set_element_byte(*e, 10, write_back::spin(ui->GUI_Settings_ValuePoint_SpnBx, element_byte(*e, 10)));
        write_back::check(ui->GUI_Settings_ValueSign_ChkBx, element_byte(*e, 12) != 0);
        // Must come before the combo box is set from byte 9, so the index selects from the list
        // for the current value type.
        rebuild_sources(element_byte(*e, 7));
        write_back::combo(ui->GUI_Settings_ValueParam_CmbBx, element_byte(*e, 9));
        break;
    }
    case 1:
        write_back::combo(ui->GUI_Settings_TextFont_CmbBx, element_byte(*e, 6));
        // Text elements take their text from texts by element number, not from the element bytes.
        if (i >= 0 && i < texts.size())
            write_back::text(ui->GUI_Settings_TextStr_LnEt, texts.at(i));
        break;
    case 2:
        set_element_word(*e, 6, write_back::spin(ui->GUI_Settings_LineX_SpbNx, element_word(*e, 6)));
        set_element_word(*e, 8, write_back::spin(ui->GUI_Settings_LineY_SpnBx, element_word(*e, 8)));
        break;
    case 3:
        write_back::combo(ui->GUI_Settings_MarkerFont_CmbBx, element_byte(*e, 6));
        write_back::combo(ui->GUI_Settings_MarkerType_CmbBx, element_byte(*e, 7));
        set_element_byte(*e, 8, write_back::spin(ui->GUI_Settings_MarkerParam_SpnBx, element_byte(*e, 8)));
        break;
    default:
        break;
    }
}

// --- main screen -----------------------------------------------------------------------------------

void module_gui_zod41m_wnd::on_GUI_Settings_DefMode_CmbBx_currentIndexChanged(int index) {
    header.default_mode = write_back::from_combo(index, header.default_mode);
}
void module_gui_zod41m_wnd::on_GUI_Settings_DefUnits_CmbBx_currentIndexChanged(int index) {
    header.default_units = write_back::from_combo(index, header.default_units);
}
void module_gui_zod41m_wnd::on_GUI_Settings_HotModeSwitch_ChBx_stateChanged(int state) {
    header.hot_mode_switch = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_HotUnitsSwitch_ChBx_stateChanged(int state) {
    header.hot_units_switch = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_DeblinkEna_ChBx_stateChanged(int state) {
    header.deblink = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_GsysSync_ChBx_stateChanged(int state) {
    header.gsys_sync = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ModeSync_ChBx_stateChanged(int state) {
    header.mode_sync = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_UnitsSync_ChBx_stateChanged(int state) {
    header.units_sync = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_RefSync_ChBx_stateChanged(int state) {
    header.ref_sync = checked(state);
}
void module_gui_zod41m_wnd::on_GUI_Settings_Language_CmbBx_currentIndexChanged(int index) {
    header.language = write_back::from_combo(index, header.language);
}
// A negative value is ignored and the held password stays.
void module_gui_zod41m_wnd::on_GUI_Settings_Password_SpnBx_valueChanged(int value) {
    if (value >= 0)
        header.password = quint32(value);
}

// --- buttons ---------------------------------------------------------------------------------------

void module_gui_zod41m_wnd::on_GUI_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(get_state()));
}
void module_gui_zod41m_wnd::on_GUI_ModeChange_Btn_clicked() {
    const int mode = ui->GUI_ModeSel_CmbBx->currentIndex();
    // With no mode picked (-1), no mode change is asked.
    if (mode >= 0)
        set_mode(quint8(mode));
}
void module_gui_zod41m_wnd::on_GUI_Settings_Upd_Btn_clicked() {
    request_settings();
}
void module_gui_zod41m_wnd::on_GUI_Settings_Set_Btn_clicked() {
    // Texts that do not fit leave the area and the block as they are: nothing is sent.
    if (!read_complete() || writing()) {
        apply_settings(); // says why not
        return;
    }
    // Packing comes first so that the chunks which follow the accepted block carry the current
    // texts.
    if (pack_user_strings())
        apply_settings();
}
void module_gui_zod41m_wnd::on_GUI_SettingsFieldSelect_Btn_clicked() {
    QStackedWidget* pages = ui->GUI_Settings_Field_StkWdg;
    // Steps through the four pages and wraps after page 3 to page 0.
    pages->setCurrentIndex(quint8(pages->currentIndex() + 1) % 4);
}

// --- elements --------------------------------------------------------------------------------------

void module_gui_zod41m_wnd::on_GUI_Settings_UIElType_CmbBx_currentIndexChanged(int index) {
    set_byte(1, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_UIElX_SpnBx_valueChanged(int value) {
    set_word(2, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_UIElY_SpnBx_valueChanged(int value) {
    set_word(4, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueFont_CmbBx_currentIndexChanged(int index) {
    // The same offsets 6 to 8 serve the value, text and marker pages, because each type reads the
    // type-dependent bytes in its own way.
    set_byte(6, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueType_CmbBx_currentIndexChanged(int index) {
    set_byte(7, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueShow_CmbBx_currentIndexChanged(int index) {
    set_byte(8, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueParam_CmbBx_currentIndexChanged(int index) {
    set_byte(9, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueWidth_SpnBx_valueChanged(int value) {
    set_byte(11, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValuePoint_SpnBx_valueChanged(int value) {
    set_byte(10, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_ValueSign_ChkBx_stateChanged(int state) {
    // The sign flag is stored as 0 or 1 at offset 12.
    set_byte(12, checked(state));
}
void module_gui_zod41m_wnd::on_GUI_Settings_LineX_SpbNx_valueChanged(int value) {
    set_word(6, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_LineY_SpnBx_valueChanged(int value) {
    set_word(8, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_TextFont_CmbBx_currentIndexChanged(int index) {
    set_byte(6, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_TextStr_LnEt_textChanged(const QString& text) {
    // Edits stay in texts. They reach the indicator only when Set packs them into the string area.
    const int i = ui->GUI_Settings_CurUIEl_CmbBx->currentIndex();
    if (i >= 0 && i < texts.size())
        texts[i] = text;
}
void module_gui_zod41m_wnd::on_GUI_Settings_MarkerFont_CmbBx_currentIndexChanged(int index) {
    set_byte(6, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_MarkerType_CmbBx_currentIndexChanged(int index) {
    set_byte(7, index);
}
void module_gui_zod41m_wnd::on_GUI_Settings_MarkerParam_SpnBx_valueChanged(int value) {
    set_byte(8, value);
}
void module_gui_zod41m_wnd::on_GUI_Settings_UIElEna_ChkBx_stateChanged(int state) {
    set_byte(0, checked(state));
}

// --- signals and keys ------------------------------------------------------------------------------

void module_gui_zod41m_wnd::on_GUI_SignalMsg_LnEdt_textChanged(const QString& text) {
    const int j = ui->GUI_SignalMsgSel_CmbBx->currentIndex();
    if (j >= 0 && j < messages.size())
        messages[j] = text;
}

void module_gui_zod41m_wnd::on_GUI_BtnActionBtnSelect_CmbBx_currentIndexChanged(int index) {
    const int n = button_actions.size();
    if (index < 0)
        return;
    // A pick past the last button is pulled back to the last one. That change calls this slot
    // again with a valid index.
    if (index >= n) {
        if (n > 0)
            ui->GUI_BtnActionBtnSelect_CmbBx->setCurrentIndex(n - 1);
        return;
    }
    static const char* const pictures[] = {
        ":/ZOD41M/images/ZOD41M/zero_btn.bmp",  ":/ZOD41M/images/ZOD41M/abs_btn.bmp",
        ":/ZOD41M/images/ZOD41M/delta_btn.bmp", ":/ZOD41M/images/ZOD41M/menu_btn.bmp",
        ":/ZOD41M/images/ZOD41M/down_btn.bmp",  ":/ZOD41M/images/ZOD41M/up_btn.bmp"};
    // Pictures exist for the first six buttons only. A later button keeps whatever picture was
    // shown before.
    if (index > 5)
        return;
    const QPixmap picture(QString::fromLatin1(pictures[index]));
    ui->GUI_BtnActionBtnPicture_Lb->setPixmap(picture);
    ui->GUI_BtnActionBtnPicture_Lb->setFixedSize(picture.size());
    ui->GUI_BtnActionBtnPicture_Lb->show();
}

void module_gui_zod41m_wnd::on_GUI_BtnActionActionSelect_CmbBx_currentIndexChanged(int index) {
    const int k = ui->GUI_BtnActionBtnSelect_CmbBx->currentIndex();
    // The action index is stored as one byte for the button picked in the other combo box.
    if (index >= 0 && k >= 0 && k < button_actions.size())
        button_actions[k] = char(index);
}

// --- front panel -----------------------------------------------------------------------------------

void module_gui_zod41m_wnd::on_PanelView_Btn_clicked() {
    // A non-null result becomes the held panel. panel_open tells the model the panel is open, and
    // while it is the model streams the screen image.
    if (auto* opened = front_panel_host::open(panel, this, &module_gui_zod41m_wnd::key_pressed,
                                              &module_gui_zod41m_wnd::panel_closaed)) {
        panel = opened;
        panel_open = 1;
        shown_frame.clear();
        // Redraws every 20 ms, that is up to 50 times a second.
        panel_timer.start(20);
    }
}

void module_gui_zod41m_wnd::key_pressed(uint8_t code) {
    const quint8 key = code;
    // The key code is the single data byte of command 22. The text is the note for a request
    // postponed because the link buffer is full.
    queue_user(22, &key, 1, QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"));
}

void module_gui_zod41m_wnd::panel_closaed(QObject* dialog) {
    // A close from any dialog other than the one held now is ignored.
    if (dialog != panel)
        return;
    // The timer stops before panel is cleared, so panel_upd never runs for a closed panel.
    panel_timer.stop();
    panel = nullptr;
    panel_open = 0;
    shown_frame.clear();
}

void module_gui_zod41m_wnd::panel_upd() {
    // Draws the panel from the mirror of the indicator's screen, using shown_frame as the frame
    // last drawn.
    front_panel_host::refresh(panel, mirror, shown_frame);
}
