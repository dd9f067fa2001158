/*
 * Shows the function remapping settings and lets the user edit them. gui_update sizes the three
 * list combos from the counts, names each input and output function by asking the module that owns
 * it, and shows the selected record's fields. Each field combo's index-changed slot writes its
 * value back into the record selected in the matching list combo, so edits go straight into the
 * vectors that the "Установить" button hands to apply_settings. Everything is disabled while the
 * module is off or its settings are still being fetched.
 */
#include "modules/func_remap/module_func_remap_wnd.h"

#include "core/function_names.h"
#include "core/ui/write_back.h"
#include "ui_module_func_remap_wnd.h"

using namespace __zrb_m_func_remap;
using __zrb_module::CZRB_module_base;
using __zrb_module::CZRB_module_interface;

namespace {

// Gives null for no selection (index -1), for an index at or past `count`, or for one past the
// vector. Both bounds are checked because the count and the vector can differ: with a count of 5
// and 3 records, index 4 gives null.
template <class R> R* item_of(std::vector<R>& records, int count, const QComboBox* list) {
    const int i = list->currentIndex();
    return i >= 0 && i < count && size_t(i) < records.size() ? &records[size_t(i)] : nullptr;
}

// Refills a list combo with `count` items when its size differs.
template <class Name> void refill(QComboBox* box, int count, Name name) {
    // An unchanged size leaves the combo alone, so the periodic redraw neither clears it nor
    // resets the user's current item.
    if (box->count() == count)
        return;
    box->clear();
    for (int i = 0; i < count; ++i)
        box->addItem(name(i));
}

} // namespace

module_func_remap_wnd::module_func_remap_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                             quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_func_remap(type_word, context, module_number, owner_data),
      ui(new Ui::module_func_remap_wnd) {
    // setupUi builds the widgets the header takes below, and connects the on_<object>_<signal>
    // slots by name.
    ui->setupUi(this);
    header = on_off_header(ui->Remap_State_Txt, ui->Remap_StateChange_Btn);
}

module_func_remap_wnd::~module_func_remap_wnd() {
    delete ui;
}

const QString& module_func_remap_wnd::function_name(const function_ref& ref, bool input) const {
    // Without a link context or device, no module can be looked up.
    if (!context || !context->device)
        return function_names::unknown();
    const QVector<CZRB_module_interface*>& modules = context->device->modules;
    // The discovery object at the end of the list is not one of the device's modules.
    int count = modules.size();
    if (count > 0 && !dynamic_cast<CZRB_module_base*>(modules.last()))
        --count;
    // Example: five entries whose last is not a module base leave a count of 4, so module number 4
    // is unknown, and so is an empty entry.
    if (ref.module >= count || !modules.at(ref.module))
        return function_names::unknown();
    CZRB_module_interface* owner = modules.at(ref.module);
    // The owning module turns the function code into its own input or output name.
    return input ? owner->input_function_name(ref.code) : owner->output_function_name(ref.code);
}

input_record* module_func_remap_wnd::selected_input() {
    return item_of(inputs, input_count, ui->Remap_InFunc_func_CmbBx);
}

output_record* module_func_remap_wnd::selected_output() {
    return item_of(outputs, output_count, ui->Remap_OutFunc_func_CmbBx);
}

bypass_record* module_func_remap_wnd::selected_bypass() {
    return item_of(bypasses, bypass_count, ui->Remap_Bypass_func_CmbBx);
}

void module_func_remap_wnd::gui_update() {
    // A state of 0 means the module is on.
    const bool on = state == 0;
    ui->Remap_State_Txt->setText(on ? QStringLiteral("Состояние: включен")
                                    : QStringLiteral("Состояние: выключен"));
    ui->Remap_StateChange_Btn->setText(on ? QStringLiteral("Выключить") : QStringLiteral("Включить"));
    // The groups follow the module like the other windows' settings: usable whenever it is on and
    // its settings are loaded (not only once, after the first fill).
    const bool usable = on && settings_needed == 0;
    ui->Remap_InFunc_GrpBx->setEnabled(usable);
    ui->Remap_OutFunc_GrpBx->setEnabled(usable);
    ui->Remap_BypassFunc_GrpBx->setEnabled(usable);
    // While unusable, the combos keep their last items and values.
    if (!usable)
        return;

    // A list entry past the fetched function list shows the unknown name instead of reading past
    // the vector.
    refill(ui->Remap_InFunc_func_CmbBx, input_count, [this](int i) {
        return size_t(i) < input_functions.size() ? function_name(input_functions[size_t(i)], true)
                                                  : function_names::unknown();
    });
    refill(ui->Remap_OutFunc_func_CmbBx, output_count, [this](int i) {
        return size_t(i) < output_functions.size() ? function_name(output_functions[size_t(i)], false)
                                                   : function_names::unknown();
    });
    // Bypasses have no function references, so their combo only gets numbers.
    write_back::numbered(ui->Remap_Bypass_func_CmbBx, bypass_count);

    if (const input_record* r = selected_input()) {
        // Setting a combo fires its slot, which writes into *r. Reading every field from this copy
        // keeps the later combos showing the stored values rather than ones an earlier slot has
        // just written.
        const input_record shown = *r; // each combo's slot writes back into the record
        // Any non-zero state shows as item 1, zero as item 0.
        ui->Remap_InFunc_state_CmbBx->setCurrentIndex(shown.state != 0 ? 1 : 0);
        write_back::combo(ui->Remap_InFunc_src_CmbBx, shown.source);
        write_back::combo(ui->Remap_InFunc_trg_CmbBx, shown.trigger);
        write_back::combo(ui->Remap_InFunc_addr_CmbBx, shown.address);
    }
    if (const output_record* r = selected_output()) {
        const output_record shown = *r;
        ui->Remap_OutFunc_state_CmbBx->setCurrentIndex(shown.state != 0 ? 1 : 0);
        write_back::combo(ui->Remap_OutFunc_dst_CmbBx, shown.destination);
        write_back::combo(ui->Remap_OutFunc_addr_CmbBx, shown.address);
    }
    if (const bypass_record* r = selected_bypass()) {
        const bypass_record shown = *r;
        ui->Remap_Bypass_state_CmbBx->setCurrentIndex(shown.state != 0 ? 1 : 0);
        write_back::combo(ui->Remap_Bypass_src_type_CmbBx, shown.source);
        write_back::combo(ui->Remap_Bypass_src_trg_CmbBx, shown.trigger);
        write_back::combo(ui->Remap_Bypass_src_addr_CmbBx, shown.source_address);
        write_back::combo(ui->Remap_Bypass_dst_type_CmbBx, shown.destination);
        write_back::combo(ui->Remap_Bypass_dst_addr_CmbBx, shown.destination_address);
    }
}

void module_func_remap_wnd::on_Remap_StateChange_Btn_clicked() {
    // Sends the opposite of the current state; gui_update then relabels the text and button from
    // the state.
    set_state(on_off_header::toggled(get_state()));
}

void module_func_remap_wnd::on_Remap_Settings_upd_Btn_clicked() {
    update_settings();
}

void module_func_remap_wnd::on_Remap_Settings_set_Btn_clicked() {
    apply_settings();
}

void module_func_remap_wnd::on_Remap_InFunc_func_CmbBx_currentIndexChanged(int index) {
    // An index at or past the count is moved back to the first item. With a count of 3, index 5
    // becomes 0. A count of 0 leaves the index as it is.
    if (index >= input_count && input_count > 0)
        ui->Remap_InFunc_func_CmbBx->setCurrentIndex(0);
}

void module_func_remap_wnd::on_Remap_InFunc_state_CmbBx_currentIndexChanged(int index) {
    // A cleared combo reports index -1, which must not overwrite the stored state. Any other index
    // stores 1 or 0.
    if (input_record* r = selected_input(); r && index >= 0)
        r->state = index != 0 ? 1 : 0;
}

void module_func_remap_wnd::on_Remap_InFunc_src_CmbBx_currentIndexChanged(int index) {
    // Writes only while an input is selected. The new byte comes from write_back::from_combo,
    // given the index and the field's current value.
    if (input_record* r = selected_input())
        r->source = write_back::from_combo(index, r->source);
}

void module_func_remap_wnd::on_Remap_InFunc_addr_CmbBx_currentIndexChanged(int index) {
    if (input_record* r = selected_input())
        r->address = write_back::from_combo(index, r->address);
}

void module_func_remap_wnd::on_Remap_InFunc_trg_CmbBx_currentIndexChanged(int index) {
    if (input_record* r = selected_input())
        r->trigger = write_back::from_combo(index, r->trigger);
}

void module_func_remap_wnd::on_Remap_OutFunc_func_CmbBx_currentIndexChanged(int index) {
    if (index >= output_count && output_count > 0)
        ui->Remap_OutFunc_func_CmbBx->setCurrentIndex(0);
}

void module_func_remap_wnd::on_Remap_OutFunc_state_CmbBx_currentIndexChanged(int index) {
    if (output_record* r = selected_output(); r && index >= 0)
        r->state = index != 0 ? 1 : 0;
}

void module_func_remap_wnd::on_Remap_OutFunc_dst_CmbBx_currentIndexChanged(int index) {
    if (output_record* r = selected_output())
        r->destination = write_back::from_combo(index, r->destination);
}

void module_func_remap_wnd::on_Remap_OutFunc_addr_CmbBx_currentIndexChanged(int index) {
    if (output_record* r = selected_output())
        r->address = write_back::from_combo(index, r->address);
}

void module_func_remap_wnd::on_Remap_Bypass_func_CmbBx_currentIndexChanged(int index) {
    if (index >= bypass_count && bypass_count > 0)
        ui->Remap_Bypass_func_CmbBx->setCurrentIndex(0);
}

// The state combo of a bypass follows the same rule as the input and output ones: -1 is ignored,
// anything else stores 1 or 0.
void module_func_remap_wnd::on_Remap_Bypass_state_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass(); r && index >= 0)
        r->state = index != 0 ? 1 : 0;
}

void module_func_remap_wnd::on_Remap_Bypass_src_type_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass())
        r->source = write_back::from_combo(index, r->source);
}

void module_func_remap_wnd::on_Remap_Bypass_src_addr_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass())
        r->source_address = write_back::from_combo(index, r->source_address);
}

// The source trigger combo writes the record's single trigger field.
void module_func_remap_wnd::on_Remap_Bypass_src_trg_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass())
        r->trigger = write_back::from_combo(index, r->trigger);
}

void module_func_remap_wnd::on_Remap_Bypass_dst_type_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass())
        r->destination = write_back::from_combo(index, r->destination);
}

// The destination address is stored in its own field, apart from the source address set above.
void module_func_remap_wnd::on_Remap_Bypass_dst_addr_CmbBx_currentIndexChanged(int index) {
    if (bypass_record* r = selected_bypass())
        r->destination_address = write_back::from_combo(index, r->destination_address);
}
