/*
 * Declares the calculator window, which owns its generated form; the private slots are joined to
 * the form's widgets by their names.
 */
#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    void on_AxisType_CmbBx_currentIndexChanged(int index);
    void on_Calculate_Btn_clicked();
    void on_SensorType_CmbBx_currentIndexChanged(int index);

private:
    Ui::MainWindow* ui;
};
