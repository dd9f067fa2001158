/*
 * Builds the console dialog at its fixed size with a black 128 x 64 start picture; set_screen
 * hands each mirrored image to show_screen for the screen label.
 */
#include "panels/front_panels/zod72_03_front_panel.h"

#include "panels/front_panels/screen_view.h"
#include "ui_zod72_03_front_panel.h"

zod72_03_front_panel::zod72_03_front_panel(QWidget* parent)
    : QDialog(parent), ui(new Ui::zod72_03_front_panel) {
    ui->setupUi(this);
    setFixedSize(fixed_width, fixed_height);
    set_screen(blank_screen(128, 64));
}

zod72_03_front_panel::~zod72_03_front_panel() {
    delete ui;
}

void zod72_03_front_panel::set_screen(const QImage& image) {
    show_screen(ui->Screen_Lb, image);
}
