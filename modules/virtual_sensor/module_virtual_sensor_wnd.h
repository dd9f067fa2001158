#pragma once

#include "core/ui/on_off_header.h"
#include "modules/virtual_sensor/virtual_sensor.h"

#include <QTimer>
#include <QWidget>

namespace Ui {
class module_virtual_sensor_wnd;
}
class axis_indication_wnd;

// The virtual sensor module's tab: state, the channels in use and the poll settings, and the
// axis indication window ("Индикация"), fed every 20 ms from the model's readings while open.
class module_virtual_sensor_wnd : public QWidget, public __zrb_m_virtual_sensor::CZRB_virtual_sensor {
    Q_OBJECT
public:
    module_virtual_sensor_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                              void* owner_data);
    ~module_virtual_sensor_wnd() override;

    void gui_update() override;

    // The indication window while one is open, else null.
    axis_indication_wnd* indication_window() const { return indication; }

signals:
    void set_coordinate(quint8 _axis, __zrb_m_sensor::__SENS_DATA_TYPEDEF _coordinate);
    void set_status(quint8 _axis, __zrb_m_virtual_sensor::__VIRTUAL_AXIS_STATUS::__TYPEDEF _status);
    void set_axis_num(quint8 _axis_n);

public slots:
    void indication_upd();
    void indication_closed(QObject* _obj);
    void s_set_g_system(__zrb_m_sensor::__G_SYSTEM::__TYPEDEF _sys);
    void s_set_offset(quint8 _axis, qint64 _offset);
    void s_set_offset_all();
    void s_start_ref_search(quint8 _axis);
    void s_stop_ref_search(quint8 _axis);

private slots:
    void on_AutoUpd_ChBx_toggled(bool checked);
    void on_UpdInterval_SpnBx_valueChanged(int value);
    void on_LogSave_ChBx_toggled(bool checked);
    void on_AxisSelect_SpnBx_valueChanged(int value);
    void on_AxisEna_ChBx_toggled(bool checked);
    void on_GetSettings_Btn_clicked();
    void on_SetSettings_Btn_clicked();
    void on_Indication_Btn_clicked();
    void on_State_Btn_clicked();

private:
    // The channel the axis selector points at (0 to 19).
    int selected_channel() const;
    // The settings editors from the block.
    void show_settings();

    Ui::module_virtual_sensor_wnd* ui;
    QTimer indication_timer;
    axis_indication_wnd* indication = nullptr; // deletes itself when closed
    on_off_header header;
};
