#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>

namespace Ui {
class zod72_03_front_panel;
}

// The console's face with its 128 x 64 screen mirrored in `Screen_Lb`. It has no keys of its own
// to press: `key_pressed` is there for the window's wiring, and nothing emits it.
class zod72_03_front_panel : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixed_width = 379;
    static constexpr int fixed_height = 755;

    explicit zod72_03_front_panel(QWidget* parent);
    ~zod72_03_front_panel() override;

    void set_screen(const QImage& image);

signals:
    void key_pressed(uint8_t code);

private:
    Ui::zod72_03_front_panel* ui;
};
