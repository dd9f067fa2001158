/*
 * Ties the console tab's widgets to the module model. gui_update shows the state, and the state
 * button toggles it. The panel button opens the dialog through front_panel_host, sets panel_open
 * so that periodic_request streams the screen, and starts a 20 ms timer that hands the mirror to
 * the dialog. Closing the dialog undoes all three. Keys pressed on the dialog are queued as
 * command 22 with the key code.
 */
#include "modules/gui_zod72_03/module_gui_zod72_03_wnd.h"

#include "panels/front_panels/front_panel_host.h"
#include "panels/front_panels/zod72_03_front_panel.h"
#include "ui_module_gui_zod72_03_wnd.h"

using namespace __zrb_m_gui;

module_gui_zod72_03_wnd::module_gui_zod72_03_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                                 quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_gui_zod72_03(type_word, context, module_number, owner_data),
      ui(new Ui::module_gui_zod72_03_wnd) {
    ui->setupUi(this);
    on_off = on_off_header(ui->GUI_State_Txt, ui->GUI_StateChange_Btn, {});
    connect(&panel_timer, &QTimer::timeout, this, &module_gui_zod72_03_wnd::panel_upd);
}

module_gui_zod72_03_wnd::~module_gui_zod72_03_wnd() {
    // The dialog goes while the whole window is still there: its `destroyed` must not reach a
    // window whose model half is gone.
    if (panel) {
        disconnect(panel, nullptr, this, nullptr);
        delete panel;
        panel = nullptr;
    }
    panel_timer.stop();
    delete ui;
}

void module_gui_zod72_03_wnd::gui_update() {
    on_off.show(get_state());
}

void module_gui_zod72_03_wnd::on_GUI_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(get_state()));
}

void module_gui_zod72_03_wnd::on_PanelView_Btn_clicked() {
    // When open returns null, panel, panel_open and the timer are left as they were.
    if (auto* opened = front_panel_host::open(panel, this, &module_gui_zod72_03_wnd::key_pressed,
                                              &module_gui_zod72_03_wnd::panel_closaed)) {
        panel = opened;
        panel_open = 1;
        // Cleared so that the first refresh draws the screen even when the buffer matches what was
        // drawn before.
        shown_frame.clear();
        panel_timer.start(20);
    }
}

void module_gui_zod72_03_wnd::key_pressed(uint8_t code) {
    const quint8 key = code;
    // A single byte, the key code; when the link buffer is full, the given message is passed along
    // instead.
    queue_user(22, &key, 1, QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"));
}

void module_gui_zod72_03_wnd::panel_closaed(QObject* dialog) {
    // A close notice from a dialog other than the current one is ignored, so the current one keeps
    // its timer.
    if (dialog != panel)
        return;
    panel_timer.stop();
    panel = nullptr;
    panel_open = 0;
    shown_frame.clear();
}

void module_gui_zod72_03_wnd::panel_upd() {
    front_panel_host::refresh(panel, mirror, shown_frame);
}
