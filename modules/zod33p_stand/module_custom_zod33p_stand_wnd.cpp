/*
 * Turns the 13-byte status that the model polls into label texts, and turns each button of the
 * stand tab into one stand command. gui_update only reads status. Each slot calls send with a
 * fixed command number, and two of them add one byte taken from a combo box.
 */
#include "modules/zod33p_stand/module_custom_zod33p_stand_wnd.h"

#include "core/ui/write_back.h"
#include "ui_module_custom_zod33p_stand_wnd.h"

namespace {

// A text from a listed code; a code outside the list leaves the label as it is.
void listed(QLabel* label, quint8 code, std::initializer_list<const char*> texts) {
    // With three texts, code 2 picks the third one, and code 3 or higher leaves the label's
    // earlier text in place.
    if (code < texts.size())
        write_back::text(label, QString::fromUtf8(texts.begin()[code]));
}

// Any non-zero code counts as the second text, so a code of 5 shows the same text as 1.
void two_way(QLabel* label, quint8 code, const char* zero, const char* other) {
    write_back::text(label, QString::fromUtf8(code == 0 ? zero : other));
}

} // namespace

module_custom_zod33p_stand_wnd::module_custom_zod33p_stand_wnd(QWidget* parent, quint16 type_word,
                                                               link_context* context, quint8 module_number,
                                                               void* owner_data)
    : QWidget(parent), CZRB_custom_zod33p_stand(type_word, context, module_number, owner_data),
      ui(new Ui::module_custom_zod33p_stand_wnd) {
    ui->setupUi(this);
}

module_custom_zod33p_stand_wnd::~module_custom_zod33p_stand_wnd() {
    delete ui;
}

void module_custom_zod33p_stand_wnd::gui_update() {
    const auto& s = status;
    // Status indexes follow the byte order listed on status in the model's header, not the order
    // of the labels here.
    two_way(ui->supply_state, s[12], "выключено", "включено");
    listed(ui->test_state, s[0], {"готов", "выполнение", "результат"});
    listed(ui->test_result, s[1], {"не готов", "успех", "беда"});
    listed(ui->btn_state, s[2], {"свободная", "нажата", "отпущена"});
    listed(ui->vccio_voltage, s[3], {"3.3В", "5В"});
    two_way(ui->led_system, s[7], "0", "1");
    two_way(ui->led_link, s[8], "0", "1");
    two_way(ui->led_error, s[9], "0", "1");
    two_way(ui->led_absolute, s[10], "0", "1");
    two_way(ui->latch_signal, s[11], "0", "1");
    two_way(ui->uart_test_nrx, s[6], "беда", "успех");
    listed(ui->uart_test_state, s[4], {"готов", "выполнение", "результат"});
    listed(ui->uart_test_result, s[5], {"не готов", "успех", "беда"});
}

void module_custom_zod33p_stand_wnd::on_cmd_test_start_clicked() {
    send(31);
}

void module_custom_zod33p_stand_wnd::on_cmd_uart_test_start_clicked() {
    send(33);
}

void module_custom_zod33p_stand_wnd::on_cmd_vccio_set_clicked() {
    // The combo index is sent as the voltage code, in the same order as the vccio label's list: 0
    // is 3.3В and 1 is 5В.
    const quint8 value = quint8(ui->vccio_value->currentIndex());
    send(35, &value, 1);
}

void module_custom_zod33p_stand_wnd::on_cmd_latch_clicked() {
    send(36);
}

void module_custom_zod33p_stand_wnd::on_cmd_set_result_clicked() {
    // Result codes are offset by one: combo index 0 sends 1 and index 1 sends 2, so code 0 ("не
    // готов" on the result label) is never sent from here.
    const quint8 value = quint8(ui->result_value->currentIndex() + 1);
    send(34, &value, 1);
}

void module_custom_zod33p_stand_wnd::on_cmd_end_test_clicked() {
    send(32);
}
