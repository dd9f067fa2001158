#pragma once

#include "core/sensor_types.h"

#include <QVector>
#include <QWidget>

namespace Ui {
class axis_indication_wnd;
}
class axis_widget;

// The axis indication window: one axis_widget row per axis, a global zero offset and the choice
// of the coordinate system. It holds no device logic: its owner feeds it through the slots and
// turns its signals into requests.
class axis_indication_wnd : public QWidget {
    Q_OBJECT
public:
    explicit axis_indication_wnd(QWidget* parent = nullptr);
    ~axis_indication_wnd() override;

    int row_count() const { return rows.size(); }
    axis_widget* row(int axis) const { return axis >= 0 && axis < rows.size() ? rows[axis] : nullptr; }

public slots:
    // Adds rows (axis numbers counting on) or deletes them from the last, to `_axis_n` rows.
    void set_axis_num(quint8 _axis_n);
    // Rows that do not exist ignore these.
    void set_coordinate(quint8 _axis, __zrb_m_sensor::__SENS_DATA_TYPEDEF _coordinate);
    void set_status(quint8 _axis, __zrb_m_virtual_sensor::__VIRTUAL_AXIS_STATUS::__TYPEDEF _status);
    void widget_set_offset(quint8 _axis, qint64 _offset);
    void widget_start_ref_search(quint8 _axis);
    void widget_stop_ref_search(quint8 _axis);

signals:
    void set_g_system(__zrb_m_sensor::__G_SYSTEM::__TYPEDEF _sys);
    void set_offset(quint8 _axis, qint64 _offset);
    void set_offset_all();
    void start_ref_search(quint8 _axis);
    void stop_ref_search(quint8 _axis);

private slots:
    void on_SetGlobalOffset_Btn_clicked();
    void on_GSysSet_Btn_clicked();

private:
    Ui::axis_indication_wnd* ui;
    QVector<axis_widget*> rows; // index = axis number; children of this window
};
