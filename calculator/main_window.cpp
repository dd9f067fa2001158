/*
 * A small form that computes a sensor axis's scale coefficients A/B. The sensor-type slot drives
 * the axis type: a linear sensor forces and locks a linear axis, and an angular one selects the
 * angular axis and unlocks the box. The axis slot then relabels the parameter field, sets its
 * decimals and minimum, and shows the revolution-length field only for an angular sensor on a
 * linear axis. The button hands the current values to compute_coefficients and shows its text.
 */
#include "main_window.h"

#include "coefficients.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow) {
    // The icon is optional: without the file the window simply has none.
    QPixmap icon;
    if (icon.load(QStringLiteral("icon.png")))
        setWindowIcon(QIcon(icon));

    setFixedSize(341, 221);

    // Set before the form is built so that every widget of it takes the small font.
    QFont font;
    font.setPointSize(8);
    QApplication::setFont(font);

    ui->setupUi(this);

    // Sets the labels and the locked axis for a linear sensor before any user change.
    on_SensorType_CmbBx_currentIndexChanged(0);
}

MainWindow::~MainWindow() {
    delete ui;
}

void MainWindow::on_AxisType_CmbBx_currentIndexChanged(int index) {
    if (index == 1) {
        ui->SensorParam_Txt->setText(QStringLiteral("Число дискрет на оборот: "));
        ui->SensorParam_SpnBx->setDecimals(0);
        ui->RevolutionLength_Txt->setText(QString());
        ui->RevolutionLength_StcWdg->setCurrentIndex(0);
        ui->SensorParam_SpnBx->setMinimum(1.0);
        // The х here are Cyrillic letters.
        ui->DigitAfterPoint_Txt->setText(QStringLiteral("Цифр после запятой: х.хх°"));
        return;
    }
    if (index != 0)
        return;

    // An angular sensor on a linear axis also needs the travel per revolution, so the page with
    // that spin box is shown.
    if (ui->SensorType_CmbBx->currentIndex() != 0) {
        ui->SensorParam_Txt->setText(QStringLiteral("Число дискрет на оборот: "));
        ui->SensorParam_SpnBx->setDecimals(0);
        ui->RevolutionLength_Txt->setText(QStringLiteral("Расстояние на оборот (мкм):"));
        ui->RevolutionLength_StcWdg->setCurrentIndex(1);
        ui->SensorParam_SpnBx->setMinimum(1.0);
        ui->RevolutionLength_SpnBx->setMinimum(0.01);
    } else {
        ui->SensorParam_Txt->setText(QStringLiteral("Размер одной дискреты (мкм): "));
        ui->SensorParam_SpnBx->setDecimals(2);
        ui->RevolutionLength_Txt->setText(QString());
        ui->RevolutionLength_StcWdg->setCurrentIndex(0);
        ui->SensorParam_SpnBx->setMinimum(0.01);
    }
    // The x here are Latin letters.
    ui->DigitAfterPoint_Txt->setText(QStringLiteral("Цифр после запятой: x.xx мм"));
}

void MainWindow::on_Calculate_Btn_clicked() {
    // Values become whole hundredths, and a negative parameter gives -1, which
    // compute_coefficients reports as bad input. For example, an angular axis with 1000 discretes
    // and 2 digits gives 36000*100 / 100000, which reduces to A 36, B 1.
    const zrb_calc::coefficients c = zrb_calc::compute_coefficients(
        ui->AxisType_CmbBx->currentIndex(), ui->SensorType_CmbBx->currentIndex(),
        zrb_calc::to_hundredths(ui->SensorParam_SpnBx->value()),
        zrb_calc::to_hundredths(ui->RevolutionLength_SpnBx->value()), ui->PointPlace_SpnBx->value());
    ui->Result_Txt->setText(zrb_calc::coefficients_text(c));
}

void MainWindow::on_SensorType_CmbBx_currentIndexChanged(int index) {
    if (index == 0) {
        ui->AxisType_CmbBx->setCurrentIndex(0);
        // Relabel even when the axis already was linear and no change signal came.
        on_AxisType_CmbBx_currentIndexChanged(0);
        ui->AxisType_CmbBx->setEnabled(false);
    } else if (index == 1) {
        ui->AxisType_CmbBx->setCurrentIndex(1);
        ui->AxisType_CmbBx->setEnabled(true);
    }
}
