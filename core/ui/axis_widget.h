#pragma once

#include "core/sensor_types.h"

#include <QString>
#include <QWidget>

namespace Ui {
class axis_widget;
}

// One axis row of the indication window: status text, status word bit by bit, coordinate, and
// the row's reference-mark search and zero offset buttons. Every signal carries the row's axis.
class axis_widget : public QWidget {
    Q_OBJECT
public:
    axis_widget(QWidget* parent, quint8 axis_number);
    ~axis_widget() override;

    // Shows a reading and sets the buttons from its status word. Called every refresh: nothing is
    // redrawn when the reading is the one shown.
    void set_coordinate(const __zrb_m_sensor::__SENS_DATA_TYPEDEF& data);
    void set_status(quint8 code);

    // "нет соединения" … "ожидание смены СО"; 7 and above "неверный".
    static QString status_text(quint8 code);

    quint8 get_axis_number() const { return axis_number; }
    qint64 get_coordinate() const { return coordinate; }
    quint16 get_status() const { return status; }

signals:
    void start_ref_search(quint8 _axis);
    void stop_ref_search(quint8 _axis);
    void set_offset(quint8 _axis, qint64 _offset);

private slots:
    void on_RefSearch_Btn_clicked();
    void on_SetOffset_Btn_clicked();

private:
    Ui::axis_widget* ui;
    qint64 coordinate = 0;
    quint16 status = 0;
    quint8 axis_number;
    bool shown = false; // a reading has been shown (the displays start blank of data)
};
