/*
 * Mirrors the small indicator's screen in a fixed-size dialog and turns its six key buttons into
 * key codes: Zero 0, ABS 1, Delta 2, Menu 3, Down 4, Up 5. The dialog starts on a black 128 x 32
 * picture, and each later image goes through show_screen to the screen label.
 */
#include "panels/front_panels/zod41_front_panel.h"

#include "panels/front_panels/screen_view.h"
#include "ui_zod41_front_panel.h"

#include <QResizeEvent>

zod41_front_panel::zod41_front_panel(QWidget* parent) : QDialog(parent), ui(new Ui::zod41_front_panel) {
    ui->setupUi(this);
    setFixedSize(fixed_width, fixed_height);
    set_screen(blank_screen(128, 32));
}

zod41_front_panel::~zod41_front_panel() {
    delete ui;
}

void zod41_front_panel::set_screen(const QImage& image) {
    show_screen(ui->Screen_Lb, image);
}

void zod41_front_panel::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = event->size().width(), h = event->size().height();
    if (w <= 0 || h <= 0)
        return;
    // These are integer shrink factors. At the fixed 1058 x 466 both are 1 and nothing moves. A
    // width of 529 or less gives rx 2, which halves the left edge and width of the screen label
    // and the delta key.
    const int rx = fixed_width / w, ry = fixed_height / h;
    // Larger than designed: nothing to shrink by.
    if (rx == 0 || ry == 0)
        return;
    for (QWidget* part : {static_cast<QWidget*>(ui->Screen_Lb), static_cast<QWidget*>(ui->Delta_Btn)}) {
        const QRect r = part->geometry();
        part->setGeometry(int(double(r.left()) / rx), int(double(r.top()) / ry), int(double(r.width()) / rx),
                          int(double(r.height()) / ry));
    }
    ui->Delta_Btn->show();
    update();
}

void zod41_front_panel::on_Delta_Btn_clicked() {
    emit key_pressed(2);
}
void zod41_front_panel::on_ABS_Btn_clicked() {
    emit key_pressed(1);
}
void zod41_front_panel::on_Zero_Btn_clicked() {
    emit key_pressed(0);
}
void zod41_front_panel::on_Menu_Btn_clicked() {
    emit key_pressed(3);
}
void zod41_front_panel::on_Down_Btn_clicked() {
    emit key_pressed(4);
}
void zod41_front_panel::on_Up_Btn_clicked() {
    emit key_pressed(5);
}
