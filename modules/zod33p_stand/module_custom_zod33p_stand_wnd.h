#pragma once

#include "modules/zod33p_stand/zod33p_stand.h"

#include <QWidget>

namespace Ui {
class module_custom_zod33p_stand_wnd;
}

// The ЗОД-33П test-stand tab: the stand's status as texts and its six commands. No on/off button:
// the module's state follows the device's answers only.
class module_custom_zod33p_stand_wnd : public QWidget,
                                       public __zrb_m_custom_zod33p_stand::CZRB_custom_zod33p_stand {
    Q_OBJECT
public:
    module_custom_zod33p_stand_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                   quint8 module_number, void* owner_data);
    ~module_custom_zod33p_stand_wnd() override;

    void gui_update() override;

private slots:
    void on_cmd_test_start_clicked();
    void on_cmd_uart_test_start_clicked();
    void on_cmd_vccio_set_clicked();
    void on_cmd_latch_clicked();
    void on_cmd_set_result_clicked();
    void on_cmd_end_test_clicked();

private:
    Ui::module_custom_zod33p_stand_wnd* ui;
};
