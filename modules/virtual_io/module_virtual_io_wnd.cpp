/*
 * Connects the virtual I/O tab's editors to the virtual I/O model it inherits. Combos pick a group
 * and bit for the input and output masks, and an entry among logical inputs, timers and logical
 * outputs; each editor's slot writes its value at once into the model's masks or the selected
 * record, and the Upd and Set buttons call update_settings and apply_settings. On each tick
 * gui_update renumbers the entry combos from the counts and refreshes only the page the stacked
 * widget shows. The selection helpers answer null or −1 for a choice the counts don't cover, and
 * the bound helpers and index slots pull such a choice back to the last valid one.
 */
#include "modules/virtual_io/module_virtual_io_wnd.h"

#include "core/ui/frame_pacer.h"
#include "core/ui/write_back.h"
#include "ui_module_virtual_io_wnd.h"

using namespace __zrb_m_virtual_io;

namespace {

// Sets or clears one bit; callers pass only bits 0..31, so the shift stays within the 32-bit word.
void set_bit(quint32& word, int bit, bool on) {
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
}

// Reads one bit; every call here passes a bit already checked to be 0..31.
bool has_bit(quint32 word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

// Always 32 characters: the word in base 2, padded on the left with zeros.
QString binary32(quint32 word) {
    return QStringLiteral("%1").arg(word, 32, 2, QLatin1Char('0'));
}

} // namespace

module_virtual_io_wnd::module_virtual_io_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                             quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_virtual_io(type_word, context, module_number, owner_data),
      ui(new Ui::module_virtual_io_wnd) {
    ui->setupUi(this);
    header = on_off_header(
        ui->VirtualIO_State_Txt, ui->VirtualIO_StateChange_Btn,
        {ui->VirtualIO_GroupFieldName_GpBx, ui->VirtualIO_SettingsSet_Btn, ui->VirtualIO_SettingsUpd_Btn});
    // The states change on every answer; labels of one size make no layout pass of the tab.
    const QVector<QLabel*> labels = status_labels();
    // Each status label is fixed to a size that fits its row's text with all bits clear and with
    // all set, so redrawing the bits does not resize it.
    for (int i = 0; i < labels.size(); ++i)
        frame_pacer::fix_label_size(labels[i], {status_text(i, 0), status_text(i, ~0u)});
}

module_virtual_io_wnd::~module_virtual_io_wnd() {
    delete ui;
}

// --- selections -----------------------------------------------------------------------------------

logical_input_record* module_virtual_io_wnd::selected_logical_input() {
    // Null when the combo has no current item (−1) or points past the records held.
    const int i = ui->VirtualIO_log_inputs_addr_CmbBx->currentIndex();
    return i >= 0 && i < logical_inputs.size() ? &logical_inputs[i] : nullptr;
}

timer_record* module_virtual_io_wnd::selected_timer() {
    const int i = ui->VirtualIO_timers_addr_CmbBx->currentIndex();
    return i >= 0 && i < timers.size() ? &timers[i] : nullptr;
}

logical_output_record* module_virtual_io_wnd::selected_logical_output() {
    const int i = ui->VirtualIO_log_outputs_addr_CmbBx->currentIndex();
    return i >= 0 && i < logical_outputs.size() ? &logical_outputs[i] : nullptr;
}

// Both combos must be in range, four input groups and 32 bits per mask; in the logical-inputs and
// timers groups the bit must also be under the count, so with 5 logical inputs bit 7 gives −1.
int module_virtual_io_wnd::selected_input_bit() const {
    const int group = ui->VirtualIO_inputs_type_CmbBx->currentIndex();
    const int bit = ui->VirtualIO_inputs_addr_CmbBx->currentIndex();
    if (group < 0 || group > 3 || bit < 0 || bit > 31)
        return -1;
    if ((group == logical_inputs_group && bit >= logical_input_count) ||
        (group == timers_group && bit >= timer_count))
        return -1;
    return bit;
}

// As for inputs, with three output groups and only the logical-outputs group limited by its count.
int module_virtual_io_wnd::selected_output_bit() const {
    const int group = ui->VirtualIO_outputs_type_CmbBx->currentIndex();
    const int bit = ui->VirtualIO_outputs_addr_CmbBx->currentIndex();
    if (group < 0 || group > 2 || bit < 0 || bit > 31)
        return -1;
    if (group == logical_outputs_group && bit >= logical_output_count)
        return -1;
    return bit;
}

void module_virtual_io_wnd::bound_input_bit() {
    QComboBox* addr = ui->VirtualIO_inputs_addr_CmbBx;
    const int group = ui->VirtualIO_inputs_type_CmbBx->currentIndex();
    // Only the logical-inputs and timers groups have a count; −1 leaves the other groups limited
    // by the combo's own items.
    const int count = group == logical_inputs_group ? logical_input_count
                      : group == timers_group       ? timer_count
                                                    : -1;
    if (count >= 0 && addr->currentIndex() >= count)
        addr->setCurrentIndex(count - 1);
}

void module_virtual_io_wnd::bound_output_bit() {
    QComboBox* addr = ui->VirtualIO_outputs_addr_CmbBx;
    // Limits the address only in the logical-outputs group.
    if (ui->VirtualIO_outputs_type_CmbBx->currentIndex() == logical_outputs_group &&
        addr->currentIndex() >= logical_output_count)
        addr->setCurrentIndex(logical_output_count - 1);
}

// --- slots ----------------------------------------------------------------------------------------

void module_virtual_io_wnd::on_VirtualIO_timers_addr_CmbBx_currentIndexChanged(int index) {
    // Moving the combo here fires this slot again with an index in range, which then changes
    // nothing.
    if (index >= timer_count)
        ui->VirtualIO_timers_addr_CmbBx->setCurrentIndex(timer_count - 1);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_addr_CmbBx_currentIndexChanged(int index) {
    if (index >= logical_input_count)
        ui->VirtualIO_log_inputs_addr_CmbBx->setCurrentIndex(logical_input_count - 1);
}

void module_virtual_io_wnd::on_VirtualIO_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(state));
}

void module_virtual_io_wnd::on_VirtualIO_inputs_type_CmbBx_currentIndexChanged(int) {
    ui->VirtualIO_inputs_addr_CmbBx->setCurrentIndex(0);
    // Already on item 0 no signal comes: the group's count still applies.
    bound_input_bit();
}

void module_virtual_io_wnd::on_VirtualIO_inputs_addr_CmbBx_currentIndexChanged(int) {
    bound_input_bit();
}

// The bit changes only for a valid selection, which also keeps group within 0..3 before it indexes
// input_masks; item 0 clears the bit, any other item sets it.
void module_virtual_io_wnd::on_VirtualIO_inputs_trigger_CmbBx_currentIndexChanged(int index) {
    const int group = ui->VirtualIO_inputs_type_CmbBx->currentIndex();
    const int bit = selected_input_bit();
    if (index >= 0 && bit >= 0)
        set_bit(input_masks[group].trigger_mask, bit, index != 0);
}

void module_virtual_io_wnd::on_VirtualIO_inputs_inv_CmbBx_currentIndexChanged(int index) {
    const int group = ui->VirtualIO_inputs_type_CmbBx->currentIndex();
    const int bit = selected_input_bit();
    if (index >= 0 && bit >= 0)
        set_bit(input_masks[group].invert_mask, bit, index != 0);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_state_CmbBx_currentIndexChanged(int index) {
    // Item 0 stores 0, any later item 1; with no item (−1) the record is left as is.
    if (auto* r = selected_logical_input(); r && index >= 0)
        r->state = index != 0 ? 1 : 0;
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src_type_CmbBx_currentIndexChanged(int index) {
    // Each record slot passes the new index with the field's current value to
    // write_back::from_combo and stores the result; with no record selected it does nothing.
    if (auto* r = selected_logical_input())
        r->source1_type = write_back::from_combo(index, r->source1_type);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src1_trigger_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->source1_trigger = write_back::from_combo(index, r->source1_trigger);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src2_type_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->source2_type = write_back::from_combo(index, r->source2_type);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src2_addr_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->source2_address = write_back::from_combo(index, r->source2_address);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src2_trigger_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->source2_trigger = write_back::from_combo(index, r->source2_trigger);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_operation_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->operation = write_back::from_combo(index, r->operation);
}

// Resets the address to bit 0 and applies the group's limit, as for inputs.
void module_virtual_io_wnd::on_VirtualIO_outputs_type_CmbBx_currentIndexChanged(int) {
    ui->VirtualIO_outputs_addr_CmbBx->setCurrentIndex(0);
    bound_output_bit();
}

void module_virtual_io_wnd::on_VirtualIO_outputs_addr_CmbBx_currentIndexChanged(int) {
    bound_output_bit();
}

void module_virtual_io_wnd::on_VirtualIO_outputs_Inv_CmbBx_currentIndexChanged(int index) {
    const int group = ui->VirtualIO_outputs_type_CmbBx->currentIndex();
    const int bit = selected_output_bit();
    // selected_output_bit has checked group to be 0..2 before it indexes output_invert_masks.
    if (index >= 0 && bit >= 0)
        set_bit(output_invert_masks[group], bit, index != 0);
}

void module_virtual_io_wnd::on_VirtualIO_timers_time_SpnBx_valueChanged(int value) {
    if (auto* t = selected_timer())
        t->divider = value;
}

void module_virtual_io_wnd::on_VirtualIO_log_outputs_addr_CmbBx_currentIndexChanged(int index) {
    if (index >= logical_output_count)
        ui->VirtualIO_log_outputs_addr_CmbBx->setCurrentIndex(logical_output_count - 1);
}

void module_virtual_io_wnd::on_VirtualIO_log_outputs_state_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_output(); r && index >= 0)
        r->state = index != 0 ? 1 : 0;
}

void module_virtual_io_wnd::on_VirtualIO_log_outputs_dst_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_output())
        r->destination = write_back::from_combo(index, r->destination);
}

void module_virtual_io_wnd::on_VirtualIO_log_outputs_op_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_output())
        r->operation = write_back::from_combo(index, r->operation);
}

void module_virtual_io_wnd::on_VirtualIO_GroupField_Switch_Btn_clicked() {
    QStackedWidget* pages = ui->VirtualIO_GroupField_StcWdg;
    // Steps to the next page, after the last back to the first; gui_update fills the new page on
    // its next tick.
    pages->setCurrentIndex((pages->currentIndex() + 1) % pages->count());
}

void module_virtual_io_wnd::on_VirtualIO_log_outputs_dst_addr_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_output())
        r->address = write_back::from_combo(index, r->address);
}

void module_virtual_io_wnd::on_VirtualIO_log_inputs_src1_addr_CmbBx_currentIndexChanged(int index) {
    if (auto* r = selected_logical_input())
        r->source1_address = write_back::from_combo(index, r->source1_address);
}

void module_virtual_io_wnd::on_VirtualIO_timers_pulse_SpnBx_currentIndexChanged(int index) {
    // Any item other than 0 sets mode 1; with no item the timer is left as is.
    if (auto* t = selected_timer(); t && index >= 0)
        t->mode = index != 0 ? 1 : 0;
}

void module_virtual_io_wnd::on_VirtualIO_SettingsUpd_Btn_clicked() {
    update_settings();
}

void module_virtual_io_wnd::on_VirtualIO_SettingsSet_Btn_clicked() {
    apply_settings();
}

// --- refresh --------------------------------------------------------------------------------------

void module_virtual_io_wnd::gui_update() {
    // Nothing is refreshed while the header hides the module for its state or its settings are
    // still awaited.
    if (!header.show(state) || settings_needed)
        return;

    // The entry combos are renumbered from the counts on every tick, so the selection helpers
    // index lists that match the model.
    write_back::numbered(ui->VirtualIO_log_inputs_addr_CmbBx, logical_input_count);
    write_back::numbered(ui->VirtualIO_timers_addr_CmbBx, timer_count);
    write_back::numbered(ui->VirtualIO_log_outputs_addr_CmbBx, logical_output_count);

    // Only the page in view is refreshed; any other stack index refreshes nothing.
    switch (ui->VirtualIO_GroupField_StcWdg->currentIndex()) {
    case 0:
        show_inputs_page();
        break;
    case 1:
        show_outputs_page();
        break;
    case 2:
        show_status_page();
        break;
    default:
        break;
    }
}

void module_virtual_io_wnd::show_inputs_page() {
    ui->VirtualIO_GroupFieldName_GpBx->setTitle(QStringLiteral("Входы"));
    const int group = ui->VirtualIO_inputs_type_CmbBx->currentIndex();
    // The mask combos follow only a valid selection; otherwise they keep what they show.
    if (const int bit = selected_input_bit(); bit >= 0) {
        ui->VirtualIO_inputs_inv_CmbBx->setCurrentIndex(has_bit(input_masks[group].invert_mask, bit) ? 1 : 0);
        ui->VirtualIO_inputs_trigger_CmbBx->setCurrentIndex(
            has_bit(input_masks[group].trigger_mask, bit) ? 1 : 0);
    }
    if (const logical_input_record* r = selected_logical_input()) {
        // Each combo's slot writes what it shows back into the record: take a copy first.
        const logical_input_record shown = *r;
        ui->VirtualIO_log_inputs_state_CmbBx->setCurrentIndex(shown.state != 0 ? 1 : 0);
        write_back::combo(ui->VirtualIO_log_inputs_operation_CmbBx, shown.operation);
        write_back::combo(ui->VirtualIO_log_inputs_src1_addr_CmbBx, shown.source1_address);
        write_back::combo(ui->VirtualIO_log_inputs_src1_trigger_CmbBx, shown.source1_trigger);
        write_back::combo(ui->VirtualIO_log_inputs_src_type_CmbBx, shown.source1_type);
        write_back::combo(ui->VirtualIO_log_inputs_src2_addr_CmbBx, shown.source2_address);
        write_back::combo(ui->VirtualIO_log_inputs_src2_trigger_CmbBx, shown.source2_trigger);
        write_back::combo(ui->VirtualIO_log_inputs_src2_type_CmbBx, shown.source2_type);
    }
    if (timer_record* t = selected_timer()) {
        const timer_record shown = *t;
        // The divider is replaced by what write_back::spin returns for the spin box, so the model
        // follows the editor, while the mode is shown from the copy taken before.
        t->divider = write_back::spin(ui->VirtualIO_timers_time_SpnBx, t->divider);
        ui->VirtualIO_timers_pulse_SpnBx->setCurrentIndex(shown.mode != 0 ? 1 : 0);
    }
}

void module_virtual_io_wnd::show_outputs_page() {
    ui->VirtualIO_GroupFieldName_GpBx->setTitle(QStringLiteral("Выходы"));
    const int group = ui->VirtualIO_outputs_type_CmbBx->currentIndex();
    if (const int bit = selected_output_bit(); bit >= 0)
        ui->VirtualIO_outputs_Inv_CmbBx->setCurrentIndex(has_bit(output_invert_masks[group], bit) ? 1 : 0);
    // Same copy-first order as for logical inputs, since the combos' slots write back into the
    // selected record.
    if (const logical_output_record* r = selected_logical_output()) {
        const logical_output_record shown = *r;
        ui->VirtualIO_log_outputs_state_CmbBx->setCurrentIndex(shown.state != 0 ? 1 : 0);
        write_back::combo(ui->VirtualIO_log_outputs_dst_CmbBx, shown.destination);
        write_back::combo(ui->VirtualIO_log_outputs_op_CmbBx, shown.operation);
        write_back::combo(ui->VirtualIO_log_outputs_dst_addr_CmbBx, shown.address);
    }
}

void module_virtual_io_wnd::show_status_page() {
    // The states follow the device on every answer; the labels are drawn at a pace a person can read.
    ui->VirtualIO_GroupFieldName_GpBx->setTitle(QStringLiteral("Состояние"));
    // Order matches status_labels: three input rows, then three output rows.
    const quint32 states[] = {input_states[0],  input_states[1],  input_states[2],
                              output_states[0], output_states[1], output_states[2]};
    const QVector<QLabel*> labels = status_labels();
    for (int i = 0; i < labels.size(); ++i)
        frame_pacer::label(labels[i], status_text(i, states[i]));
}

// Six labels, in the row order status_text names them.
QVector<QLabel*> module_virtual_io_wnd::status_labels() const {
    return {ui->VirtualIO_Status_SelfInputs_Txt, ui->VirtualIO_Status_ExtInputs_Txt,
            ui->VirtualIO_Status_LogInputs_Txt,  ui->VirtualIO_Status_SelfOutputs_Txt,
            ui->VirtualIO_Status_ExtOutputs_Txt, ui->VirtualIO_Status_LogOutputs_Txt};
}

// row must be 0 to 5; the state prints as 32 binary digits, so 5 shows as 29 zeros followed by
// 101.
QString module_virtual_io_wnd::status_text(int row, quint32 state) {
    static const char* const names[] = {"Входы1: \t\t\t", "Входы2: \t\t\t", "Логические входы: \t",
                                        "Выходы1: \t\t",  "Выходы2: \t\t",  "Логические выходы: \t"};
    return QString::fromUtf8(names[row]) + binary32(state);
}
