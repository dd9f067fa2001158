/*
 * Builds the axis rows on demand and relays their signals. Each axis_widget row gets its axis
 * number, takes its place in the grid, and has its offset and search requests re-emitted by the
 * window. The two buttons emit the global offset and the coordinate system choice.
 */
#include "core/ui/axis_indication_wnd.h"

#include "core/ui/axis_widget.h"
#include "ui_axis_indication_wnd.h"

axis_indication_wnd::axis_indication_wnd(QWidget* parent) : QWidget(parent), ui(new Ui::axis_indication_wnd) {
    ui->setupUi(this);
}

axis_indication_wnd::~axis_indication_wnd() {
    delete ui;
}

void axis_indication_wnd::set_axis_num(quint8 _axis_n) {
    // A new row takes the current count as its axis number, so row i sits at index i and grid row
    // i. For example, going from 2 to 4 rows adds axes 2 and 3.
    while (rows.size() < _axis_n) {
        auto* row = new axis_widget(this, quint8(rows.size()));
        ui->Layout->addWidget(row, rows.size(), 0);
        rows.append(row);
        connect(row, &axis_widget::set_offset, this, &axis_indication_wnd::widget_set_offset);
        connect(row, &axis_widget::start_ref_search, this, &axis_indication_wnd::widget_start_ref_search);
        connect(row, &axis_widget::stop_ref_search, this, &axis_indication_wnd::widget_stop_ref_search);
    }
    while (rows.size() > _axis_n) {
        // Rows are removed from the last, so the rows that remain keep their axis numbers.
        axis_widget* row = rows.takeLast();
        row->disconnect(this);
        ui->Layout->removeWidget(row);
        delete row;
    }
}

void axis_indication_wnd::set_coordinate(quint8 _axis, __zrb_m_sensor::__SENS_DATA_TYPEDEF _coordinate) {
    if (_axis >= rows.size())
        return;
    rows[_axis]->set_coordinate(_coordinate);
    rows[_axis]->show();
}

void axis_indication_wnd::set_status(quint8 _axis,
                                     __zrb_m_virtual_sensor::__VIRTUAL_AXIS_STATUS::__TYPEDEF _status) {
    if (_axis >= rows.size())
        return;
    rows[_axis]->set_status(_status);
    rows[_axis]->show();
}

void axis_indication_wnd::widget_set_offset(quint8 _axis, qint64 _offset) {
    emit set_offset(_axis, _offset);
}

void axis_indication_wnd::widget_start_ref_search(quint8 _axis) {
    emit start_ref_search(_axis);
}

void axis_indication_wnd::widget_stop_ref_search(quint8 _axis) {
    emit stop_ref_search(_axis);
}

void axis_indication_wnd::on_SetGlobalOffset_Btn_clicked() {
    emit set_offset_all();
}

void axis_indication_wnd::on_GSysSet_Btn_clicked() {
    const int index = ui->GSysSelect_CmbBx->currentIndex();
    if (index < 0)
        return;
    // Combo index 0 emits g52 (1), index 1 emits g53 and index 2 emits g54, so raw (0) is never
    // emitted from here.
    emit set_g_system(__zrb_m_sensor::__G_SYSTEM::__TYPEDEF(index + 1));
}
