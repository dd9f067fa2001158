/*
 * The virtual sensor tab ties its editors straight to the model's settings block. The check boxes
 * and spin boxes write into settings as they change, and gui_update redraws them from the block
 * once the header shows the module and no fetch is pending. The indication window is made on
 * demand and fed by indication_upd every 20 ms through three signals. It sends coordinate system,
 * offset and reference search requests back through the s_ slots. When it is destroyed, the timer
 * stops and indication and indication_open are cleared, which also ends the model's reading poll.
 */
#include "modules/virtual_sensor/module_virtual_sensor_wnd.h"

#include "core/ui/axis_indication_wnd.h"
#include "core/ui/write_back.h"
#include "ui_module_virtual_sensor_wnd.h"

using namespace __zrb_m_virtual_sensor;

module_virtual_sensor_wnd::module_virtual_sensor_wnd(QWidget* parent, quint16 type_word,
                                                     link_context* context, quint8 module_number,
                                                     void* owner_data)
    : QWidget(parent), CZRB_virtual_sensor(type_word, context, module_number, owner_data),
      ui(new Ui::module_virtual_sensor_wnd) {
    ui->setupUi(this);
    // The header pairs the state text with its button; gui_update goes no further when header.show
    // returns false.
    header = on_off_header(ui->State_Txt, ui->State_Btn);
    // The editors start from the block, so that "Установить" before the first answer sends what
    // they show.
    show_settings();
    connect(&indication_timer, &QTimer::timeout, this, &module_virtual_sensor_wnd::indication_upd);
}

module_virtual_sensor_wnd::~module_virtual_sensor_wnd() {
    // Its destroyed() runs indication_closed while this window is still whole.
    delete indication;
    delete ui;
}

int module_virtual_sensor_wnd::selected_channel() const {
    // The spin box counts axes from 1, and qBound keeps the result within 0 to channel_count - 1:
    // a value of 1 gives channel 0, and anything above channel_count gives the last channel.
    return qBound(0, ui->AxisSelect_SpnBx->value() - 1, channel_count - 1);
}

void module_virtual_sensor_wnd::gui_update() {
    if (!header.show(get_state()))
        return;
    // While a fetch is pending the editors are not redrawn, so they keep what the user typed until
    // the device's block arrives.
    if (settings_needed != 0)
        return;
    show_settings();
}

void module_virtual_sensor_wnd::show_settings() {
    write_back::check(ui->AutoUpd_ChBx, settings.auto_update != 0);
    settings.update_interval = write_back::spin(ui->UpdInterval_SpnBx, settings.update_interval);
    write_back::check(ui->LogSave_ChBx, settings.log_saving != 0);
    // The single enable box shows only the flag of the channel the selector points at.
    write_back::check(ui->AxisEna_ChBx, settings.axis_enable[selected_channel()] != 0);
}

void module_virtual_sensor_wnd::indication_upd() {
    emit set_axis_num(enabled_count);
    quint8 c = first_enabled_channel();
    // Axis n is the n-th enabled channel in channel order. With flags on channels 2 and 5 and
    // enabled_count 2, axis 0 gets channel 2 and axis 1 gets channel 5. The c < channel_count test
    // ends the loop early if fewer flags are set than enabled_count says.
    for (quint8 axis = 0; axis < enabled_count && c < channel_count; ++axis) {
        emit set_coordinate(axis, channel_data[c]);
        emit set_status(axis, channel_status[c]);
        c = next_enabled_channel(c);
    }
}

// Runs from the window's destroyed() signal, whether it closed itself or the destructor deleted
// it, so the pointer is never left dangling.
void module_virtual_sensor_wnd::indication_closed(QObject*) {
    indication_timer.stop();
    indication = nullptr;
    indication_open = 0;
}

void module_virtual_sensor_wnd::s_set_g_system(__zrb_m_sensor::__G_SYSTEM::__TYPEDEF _sys) {
    set_coordinate_system(_sys);
}

void module_virtual_sensor_wnd::s_set_offset(quint8 _axis, qint64 _offset) {
    set_axis_offset(_axis, _offset);
}

void module_virtual_sensor_wnd::s_set_offset_all() {
    set_origin();
}

void module_virtual_sensor_wnd::s_start_ref_search(quint8 _axis) {
    start_ref_search(_axis);
}

void module_virtual_sensor_wnd::s_stop_ref_search(quint8 _axis) {
    stop_ref_search(_axis);
}

void module_virtual_sensor_wnd::on_AutoUpd_ChBx_toggled(bool checked) {
    settings.auto_update = checked ? 1 : 0;
}

void module_virtual_sensor_wnd::on_UpdInterval_SpnBx_valueChanged(int value) {
    settings.update_interval = quint16(value);
}

void module_virtual_sensor_wnd::on_LogSave_ChBx_toggled(bool checked) {
    settings.log_saving = checked ? 1 : 0;
}

void module_virtual_sensor_wnd::on_AxisSelect_SpnBx_valueChanged(int value) {
    // The check box follows at the next refresh.
    if (value > channel_count)
        ui->AxisSelect_SpnBx->setValue(channel_count);
}

void module_virtual_sensor_wnd::on_AxisEna_ChBx_toggled(bool checked) {
    // Only the local block changes. The device sees the flag after "Установить", and enabled_count
    // follows only once the device takes or returns the block.
    settings.axis_enable[selected_channel()] = checked ? 1 : 0;
}

void module_virtual_sensor_wnd::on_GetSettings_Btn_clicked() {
    request_settings();
}

void module_virtual_sensor_wnd::on_SetSettings_Btn_clicked() {
    apply_settings();
}

void module_virtual_sensor_wnd::on_Indication_Btn_clicked() {
    // One window: a second one would freeze with stale rows when the first closes.
    if (indication) {
        indication->show();
        indication->raise();
        indication->activateWindow();
        return;
    }
    // A top-level window with no parent, freed by WA_DeleteOnClose or by this class's destructor.
    indication = new axis_indication_wnd(nullptr);
    indication->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program even while the indication is open.
    indication->setAttribute(Qt::WA_QuitOnClose, false);
    indication->show();
    connect(indication, &axis_indication_wnd::set_g_system, this, &module_virtual_sensor_wnd::s_set_g_system);
    connect(indication, &axis_indication_wnd::set_offset, this, &module_virtual_sensor_wnd::s_set_offset);
    connect(indication, &axis_indication_wnd::set_offset_all, this,
            &module_virtual_sensor_wnd::s_set_offset_all);
    connect(indication, &axis_indication_wnd::start_ref_search, this,
            &module_virtual_sensor_wnd::s_start_ref_search);
    connect(indication, &axis_indication_wnd::stop_ref_search, this,
            &module_virtual_sensor_wnd::s_stop_ref_search);
    connect(indication, &QObject::destroyed, this, &module_virtual_sensor_wnd::indication_closed);
    connect(this, &module_virtual_sensor_wnd::set_axis_num, indication, &axis_indication_wnd::set_axis_num);
    connect(this, &module_virtual_sensor_wnd::set_coordinate, indication,
            &axis_indication_wnd::set_coordinate);
    connect(this, &module_virtual_sensor_wnd::set_status, indication, &axis_indication_wnd::set_status);
    // The feed starts only after every connection is in place.
    indication_timer.start(20);
    indication_open = 1;
}

void module_virtual_sensor_wnd::on_State_Btn_clicked() {
    set_state(on_off_header::toggled(get_state()));
}
