/*
 * The I/O tab. gui_update draws nothing more when header.show returns false or while the counts
 * are still unknown. Otherwise it resizes each row of check boxes to the model's counts and ticks
 * every box from the model's bits. Each output box has a checkbox_wrapper holding its index; a
 * click reaches output_set_by_user through it, and that sends command 23 with the index and the on
 * flag.
 */
#include "modules/io/module_io_wnd.h"

#include "core/checkbox_wrapper.h"
#include "ui_module_io_wnd.h"

#include <QCheckBox>

module_io_wnd::module_io_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                             void* owner_data)
    : QWidget(parent), CZRB_io(type_word, context, module_number, owner_data), ui(new Ui::module_io_wnd) {
    ui->setupUi(this);
    // The boxes go before a stretch, so that both rows start at the left with equal spacing.
    ui->IO_port_inputs_LO->addStretch();
    ui->IO_port_outputs_LO->addStretch();
    header = on_off_header(ui->IO_port_StateTxt, ui->IO_port_StateChange_Btn, {ui->IO_port_mode_GpBx});
}

module_io_wnd::~module_io_wnd() {
    // Input rows have no wrappers. Clearing the output row also deletes every wrapper.
    clear_row(inputs, ui->IO_port_inputs_LO, false);
    clear_row(outputs, ui->IO_port_outputs_LO, true);
    delete ui;
}

void module_io_wnd::clear_row(QList<QCheckBox*>& boxes, QHBoxLayout* row, bool with_wrappers) {
    for (QCheckBox* box : boxes) {
        row->removeWidget(box);
        delete box;
    }
    boxes.clear();
    if (with_wrappers) {
        qDeleteAll(wrappers);
        wrappers.clear();
    }
}

void module_io_wnd::rebuild_row(QList<QCheckBox*>& boxes, QHBoxLayout* row, int count, bool with_wrappers) {
    // With an unchanged count the boxes are kept, so the per-tick bit updates do not recreate
    // widgets.
    if (boxes.size() == count)
        return;
    clear_row(boxes, row, with_wrappers);
    for (int i = 0; i < count; ++i) {
        auto* box = new QCheckBox(QStringLiteral("%1").arg(i), ui->IO_port_mode_GpBx);
        box->setObjectName(
            QStringLiteral("IO_port_%1_%2_ChkBx").arg(with_wrappers ? "output" : "input").arg(i));
        // Inserting at index i keeps each box in front of the stretch the constructor added.
        row->insertWidget(i, box);
        boxes.append(box);
        if (with_wrappers) {
            // The wrapper carries the output's index, so output_set_by_user learns which box was
            // clicked.
            auto* wrapper = new checkbox_wrapper(i);
            connect(box, &QCheckBox::clicked, wrapper, &checkbox_wrapper::toggle_callback);
            connect(wrapper, &checkbox_wrapper::execute_cmd, this, &module_io_wnd::output_set_by_user);
            wrappers.append(wrapper);
        }
    }
}

void module_io_wnd::gui_update() {
    if (!header.show(state))
        return;
    // Until the counts are known, the rows keep whatever boxes they already have.
    if (settings_needed == 1)
        return;
    rebuild_row(inputs, ui->IO_port_inputs_LO, input_count, false);
    rebuild_row(outputs, ui->IO_port_outputs_LO, output_count, true);
    for (int i = 0; i < inputs.size(); ++i)
        inputs[i]->setChecked(input_bit(i));
    for (int i = 0; i < outputs.size(); ++i)
        outputs[i]->setChecked(output_bit(i));
}

void module_io_wnd::on_IO_port_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(state));
}

void module_io_wnd::output_set_by_user(int output, bool on) {
    // Example: switching output 3 on sends {3, 1}. Counts are quint8, so every index fits in one
    // byte.
    const quint8 payload[2] = {quint8(output), quint8(on ? 1 : 0)};
    command_data cmd;
    cmd.command = 23;
    cmd.length = 2;
    cmd.data = payload;
    execute_command(cmd);
}
