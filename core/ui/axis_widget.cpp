/*
 * Draws one axis row. set_coordinate caches the last reading and redraws only what changed, and
 * the status word's bits decide which buttons are enabled and what the search button says. Clicks
 * become signals carrying the row's axis number.
 */
#include "core/ui/axis_widget.h"

#include "core/ui/frame_pacer.h"
#include "core/ui/write_back.h"
#include "ui_axis_widget.h"

namespace {
constexpr quint16 no_data = 0xFFFF;
constexpr quint16 search_running = 0x0800;
constexpr quint16 search_possible = 0x0200;
} // namespace

axis_widget::axis_widget(QWidget* parent, quint8 axis_number)
    : QWidget(parent), ui(new Ui::axis_widget), axis_number(axis_number) {
    ui->setupUi(this);
    ui->SensorStatus_LcdNbr->setMode(QLCDNumber::Bin);
    ui->SensorStatus_LcdNbr->setDigitCount(16);
}

axis_widget::~axis_widget() {
    delete ui;
}

QString axis_widget::status_text(quint8 code) {
    static const char* const texts[] = {
        "нет соединения",
        "ошибка",
        "нормальный",
        "ожидание установки смещения",
        "ожидание старта поиска реф.метки",
        "ожидание остановки поиска реф.метки",
        "ожидание смены СО",
        "неверный",
    };
    // Codes past the table clamp to its last text: 7, 8 or 255 all give "неверный".
    constexpr quint8 last = sizeof texts / sizeof texts[0] - 1;
    return QString::fromUtf8(texts[qMin(code, last)]);
}

void axis_widget::set_coordinate(const __zrb_m_sensor::__SENS_DATA_TYPEDEF& data) {
    const qint64 new_coordinate = data.coordinate;
    const quint16 new_status = data.status;
    // The first reading draws both displays because shown is false. After that, an identical
    // reading returns before any redraw.
    if (shown && new_coordinate == coordinate && new_status == status)
        return;
    const bool status_changed = !shown || new_status != status;
    const bool coordinate_changed = !shown || new_coordinate != coordinate;
    coordinate = new_coordinate;
    status = new_status;
    shown = true;
    if (status_changed)
        frame_pacer::lcd(ui->SensorStatus_LcdNbr, int(status));
    // The decimal text of the 64-bit value: through a double, large coordinates lose digits.
    if (coordinate_changed)
        write_back::lcd(ui->SensorCoordinate_LcdNbr, coordinate);
    // The buttons depend only on the status word, so they are left alone when only the coordinate
    // moved.
    if (!status_changed)
        return;
    if (status == no_data) {
        ui->RefSearch_Btn->setText(QStringLiteral("Поиск реф. метки"));
        ui->RefSearch_Btn->setEnabled(false);
        ui->SetOffset_Btn->setEnabled(false);
        return;
    }
    ui->SetOffset_Btn->setEnabled(true);
    // A running search keeps the button enabled as a stop. Otherwise it is enabled only when
    // search_possible is set: 0x0200 enables it and 0x0000 does not.
    if (status & search_running) {
        ui->RefSearch_Btn->setText(QStringLiteral("Остановить поиск"));
        ui->RefSearch_Btn->setEnabled(true);
    } else {
        ui->RefSearch_Btn->setText(QStringLiteral("Поиск реф. метки"));
        ui->RefSearch_Btn->setEnabled((status & search_possible) != 0);
    }
}

void axis_widget::set_status(quint8 code) {
    write_back::text(ui->Status_Lbl, QStringLiteral("Статус: ") + status_text(code));
}

void axis_widget::on_RefSearch_Btn_clicked() {
    // The choice follows the cached status, which is 0 before any reading, so an early click asks
    // to start.
    if (status & search_running)
        emit stop_ref_search(axis_number);
    else
        emit start_ref_search(axis_number);
}

void axis_widget::on_SetOffset_Btn_clicked() {
    emit set_offset(axis_number, 0);
}
