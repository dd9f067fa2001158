#pragma once

#include "core/ui/on_off_header.h"
#include "modules/gui_zod72_03/gui_zod72_03.h"

#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class zod72_03_front_panel;

namespace Ui {
class module_gui_zod72_03_wnd;
}

// The console GUI tab: the module's state with its on/off button, and "Пульт", which opens the
// console dialog mirroring the console's screen every 20 ms.
class module_gui_zod72_03_wnd : public QWidget, public __zrb_m_gui::CZRB_gui_zod72_03 {
    Q_OBJECT
public:
    module_gui_zod72_03_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                            void* owner_data);
    ~module_gui_zod72_03_wnd() override;

    void gui_update() override;

    // The open console dialog, null when none.
    zod72_03_front_panel* front_panel() const { return panel; }
    bool panel_refreshing() const { return panel_timer.isActive(); }

private slots:
    void on_GUI_StateChange_Btn_clicked();
    void on_PanelView_Btn_clicked();
    void key_pressed(uint8_t code);
    void panel_closaed(QObject* dialog);
    void panel_upd();

private:
    Ui::module_gui_zod72_03_wnd* ui;
    on_off_header on_off;
    zod72_03_front_panel* panel = nullptr;
    QTimer panel_timer;
    // The buffer last drawn into the dialog: an unchanged screen is not drawn again.
    QByteArray shown_frame;
};
