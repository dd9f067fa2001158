#pragma once

#include "core/ui/on_off_header.h"
#include "modules/virtual_io/virtual_io.h"

#include <QVector>
#include <QWidget>

class QLabel;

namespace Ui {
class module_virtual_io_wnd;
}

// The virtual I/O tab: edits the model's settings one element at a time (a source bit, a logical
// input, a timer, an output bit, a logical output) and shows the live bits of every group. It keeps
// no copy: the slots write into the model, gui_update shows the model again on every tick.
class module_virtual_io_wnd : public QWidget, public __zrb_m_virtual_io::CZRB_virtual_io {
    Q_OBJECT
public:
    module_virtual_io_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                          void* owner_data);
    ~module_virtual_io_wnd() override;

    void gui_update() override;

private slots:
    void on_VirtualIO_timers_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_StateChange_Btn_clicked();
    void on_VirtualIO_inputs_type_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_inputs_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_inputs_trigger_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_inputs_inv_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_state_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src_type_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src1_trigger_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src2_type_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src2_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src2_trigger_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_operation_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_outputs_type_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_outputs_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_outputs_Inv_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_timers_time_SpnBx_valueChanged(int value);
    void on_VirtualIO_log_outputs_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_outputs_state_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_outputs_dst_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_outputs_op_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_GroupField_Switch_Btn_clicked();
    void on_VirtualIO_log_outputs_dst_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_log_inputs_src1_addr_CmbBx_currentIndexChanged(int index);
    void on_VirtualIO_timers_pulse_SpnBx_currentIndexChanged(int index);
    void on_VirtualIO_SettingsUpd_Btn_clicked();
    void on_VirtualIO_SettingsSet_Btn_clicked();

private:
    // The selected element, or null / -1 when there is none.
    __zrb_m_virtual_io::logical_input_record* selected_logical_input();
    __zrb_m_virtual_io::timer_record* selected_timer();
    __zrb_m_virtual_io::logical_output_record* selected_logical_output();
    int selected_input_bit() const;
    int selected_output_bit() const;
    // Keeps the bit selection of the logical-input and timer groups inside their counts.
    void bound_input_bit();
    void bound_output_bit();

    void show_inputs_page();
    void show_outputs_page();
    void show_status_page();
    QVector<QLabel*> status_labels() const;
    static QString status_text(int row, quint32 state);

    Ui::module_virtual_io_wnd* ui;
    on_off_header header;
};
