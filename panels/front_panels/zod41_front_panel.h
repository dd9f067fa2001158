#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>

namespace Ui {
class zod41_front_panel;
}

// The front of the small graphic indicator: its six keys as picture buttons and, where the display
// is, a label showing the indicator's screen enlarged five times. A key emits its key code.
class zod41_front_panel : public QDialog {
    Q_OBJECT
public:
    static constexpr int fixed_width = 1058;
    static constexpr int fixed_height = 466;

    explicit zod41_front_panel(QWidget* parent);
    ~zod41_front_panel() override;

    void set_screen(const QImage& image);

signals:
    void key_pressed(uint8_t code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_Delta_Btn_clicked();
    void on_ABS_Btn_clicked();
    void on_Zero_Btn_clicked();
    void on_Menu_Btn_clicked();
    void on_Down_Btn_clicked();
    void on_Up_Btn_clicked();

private:
    Ui::zod41_front_panel* ui;
};
