/*
 * Gives the four Modbus framings of the Ethernet module one shared page that edits the model's
 * interface block in place. build attaches a designer form of either kind, gathers its editors
 * into one table, hooks up the model and fills the editors from the block. It must run from a
 * concrete window's constructor body, once the model base exists. After that, each editor's slot
 * writes its own field straight into model->settings, and refresh, reached through the windows'
 * gui_update, pushes the block and the error count back into the editors each tick. The buttons
 * become model requests, and the TCP/IP and UDP/IP windows also fill the global problem label.
 */
#include "submodules/ethernet_modbus/submodule_ethernet_modbus_wnd.h"

#include "core/ui/write_back.h"
#include "ui_submodule_ethernet_modbus_ip_wnd.h"
#include "ui_submodule_ethernet_modbus_rtu_wnd.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

using __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus;

namespace {

// The global problem counter's label: on the TCP/IP and UDP/IP forms only.
QLabel* global_label(Ui::submodule_ethernet_modbus_ip_wnd* f) {
    // Only the IP form carries this label, and show_global_problems writes through it.
    return f->Ethernet_FailCntr_Txt;
}
QLabel* global_label(Ui::submodule_ethernet_modbus_rtu_wnd*) {
    // Null means no label, so show_global_problems does nothing on RTU pages.
    return nullptr;
}

// Shows the bytes of an address and takes back what the editors hold.
template <int N> void show_bytes(QSpinBox* const (&boxes)[N], quint8 (&field)[N]) {
    // The returned value replaces the field, so afterwards byte i is whatever editor i holds. N
    // comes from the array type, so the 4-byte address rows and the 6-byte MAC row share one body.
    for (int i = 0; i < N; ++i)
        field[i] = write_back::spin(boxes[i], field[i]);
}

} // namespace

// Builds only the widget: model, form and editors stay null until build. refresh and every slot
// check model first, and show_global_problems checks its label.
submodule_ethernet_modbus_wnd::submodule_ethernet_modbus_wnd(QWidget* parent) : QWidget(parent) {}

// Defined here so that the shared_ptr<void> member frees the form through the deleter it captured
// for the concrete Form type.
submodule_ethernet_modbus_wnd::~submodule_ethernet_modbus_wnd() = default;

template <class Form>
void submodule_ethernet_modbus_wnd::build(Form* f, const char* class_name, CZRB_sm_ethernet_modbus* owner) {
    // A shared_ptr<void> made from a Form* remembers how to delete a Form, so one member can own
    // either form kind and free it as its real type.
    form = std::shared_ptr<void>(f);
    // One form serves two windows: each gets its own class name.
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(class_name));
    // Binds the slots by name; they write nothing until the editors are known.
    f->setupUi(this);
    // Both form kinds name these editors alike, which is what lets this one template compile for
    // both.
    e.device_ip[0] = f->Ethernet_Settings_DeviceIP0_SpnBx;
    e.device_ip[1] = f->Ethernet_Settings_DeviceIP1_SpnBx;
    e.device_ip[2] = f->Ethernet_Settings_DeviceIP2_SpnBx;
    e.device_ip[3] = f->Ethernet_Settings_DeviceIP3_SpnBx;
    e.subnet_mask[0] = f->Ethernet_Settings_SubnetMask0_SpnBx;
    e.subnet_mask[1] = f->Ethernet_Settings_SubnetMask1_SpnBx;
    e.subnet_mask[2] = f->Ethernet_Settings_SubnetMask2_SpnBx;
    e.subnet_mask[3] = f->Ethernet_Settings_SubnetMask3_SpnBx;
    e.gateway_ip[0] = f->Ethernet_Settings_GatewayIP0_SpnBx;
    e.gateway_ip[1] = f->Ethernet_Settings_GatewayIP1_SpnBx;
    e.gateway_ip[2] = f->Ethernet_Settings_GatewayIP2_SpnBx;
    e.gateway_ip[3] = f->Ethernet_Settings_GatewayIP3_SpnBx;
    e.mac_address[0] = f->Ethernet_Settings_MAC0_SpnBx;
    e.mac_address[1] = f->Ethernet_Settings_MAC1_SpnBx;
    e.mac_address[2] = f->Ethernet_Settings_MAC2_SpnBx;
    e.mac_address[3] = f->Ethernet_Settings_MAC3_SpnBx;
    e.mac_address[4] = f->Ethernet_Settings_MAC4_SpnBx;
    e.mac_address[5] = f->Ethernet_Settings_MAC5_SpnBx;
    e.port = f->Ethernet_Settings_Port_SpnBx;
    e.modbus_address = f->Ethernet_Settings_ModbusAddress_SpnBx;
    e.relay = f->Ethernet_Settings_Retransmit_SpnBx;
    e.errors = f->Ethernet_ErrCntr_Txt;
    // The overload is chosen by form type: a label for the IP form, null for the RTU form.
    e.global_problems = global_label(f);
    // The model is assigned last, which is what opens the slots. show_settings below dereferences
    // it without a check, so it must come after this line.
    model = owner;
    // The editors start from the block: the page may be shown before its first refresh (the
    // module on, its mode not yet reported), and "Установить" sends what it shows.
    show_settings();
}

// Does nothing before build has supplied a model. Otherwise it redraws the block's editors, then
// the error counter text.
void submodule_ethernet_modbus_wnd::refresh() {
    if (!model)
        return;
    show_settings();
    write_back::text(e.errors, QStringLiteral("Количество ошибок: %1").arg(model->error_counter));
}

// Assumes model is set: its callers are build, after the assignment, and refresh, after its check.
// Each editor's result is stored back, so after showing, the block holds exactly what the editors
// hold.
void submodule_ethernet_modbus_wnd::show_settings() {
    auto& s = model->settings;
    show_bytes(e.device_ip, s.device_ip);
    show_bytes(e.subnet_mask, s.subnet_mask);
    show_bytes(e.gateway_ip, s.gateway_ip);
    show_bytes(e.mac_address, s.mac_address);
    s.modbus_address = write_back::spin(e.modbus_address, s.modbus_address);
    s.port = write_back::spin(e.port, quint16(s.port));
    // Any value but 0 ticks the box; the byte itself changes only on a click.
    write_back::check(e.relay, s.relay_to_rs485 != 0);
}

// On RTU pages the pointer is null, so this call is a no-op there.
void submodule_ethernet_modbus_wnd::show_global_problems(quint16 count) {
    if (e.global_problems)
        write_back::text(e.global_problems, QStringLiteral("Глобальных ошибок: %1").arg(count));
}

// Only asks for the block; the new values reach the editors on a later refresh.
void submodule_ethernet_modbus_wnd::on_Ethernet_Settings_Upd_Btn_clicked() {
    if (model)
        model->request_settings();
}

// Sends the block as it stands in the model, slot edits included, with its size narrowed to
// quint8.
void submodule_ethernet_modbus_wnd::on_Ethernet_Settings_Set_Btn_clicked() {
    if (model)
        model->set_settings(block_bytes(model->settings), quint8(sizeof model->settings));
}

// Only asks for the counter; refresh shows it in the error label.
void submodule_ethernet_modbus_wnd::on_Ethernet_UpdErrCntr_Btn_clicked() {
    if (model)
        model->request_error_counter();
}

void submodule_ethernet_modbus_wnd::on_Ethernet_ResetErrCntr_Btn_clicked() {
    if (model)
        model->reset_error_counter();
}

// Defines one slot per address byte. Each stores the editor's int, narrowed to quint8, into its
// byte, and only once a model is attached. Example: setting DeviceIP2 to 168 makes
// settings.device_ip[2] 168.
#define ZRB_BYTE_SLOT(slot, field, index)                                                                    \
    void submodule_ethernet_modbus_wnd::slot(int value) {                                                    \
        if (model)                                                                                           \
            model->settings.field[index] = quint8(value);                                                    \
    }
ZRB_BYTE_SLOT(on_Ethernet_Settings_DeviceIP0_SpnBx_valueChanged, device_ip, 0)
ZRB_BYTE_SLOT(on_Ethernet_Settings_DeviceIP1_SpnBx_valueChanged, device_ip, 1)
ZRB_BYTE_SLOT(on_Ethernet_Settings_DeviceIP2_SpnBx_valueChanged, device_ip, 2)
ZRB_BYTE_SLOT(on_Ethernet_Settings_DeviceIP3_SpnBx_valueChanged, device_ip, 3)
ZRB_BYTE_SLOT(on_Ethernet_Settings_SubnetMask0_SpnBx_valueChanged, subnet_mask, 0)
ZRB_BYTE_SLOT(on_Ethernet_Settings_SubnetMask1_SpnBx_valueChanged, subnet_mask, 1)
ZRB_BYTE_SLOT(on_Ethernet_Settings_SubnetMask2_SpnBx_valueChanged, subnet_mask, 2)
ZRB_BYTE_SLOT(on_Ethernet_Settings_SubnetMask3_SpnBx_valueChanged, subnet_mask, 3)
ZRB_BYTE_SLOT(on_Ethernet_Settings_GatewayIP0_SpnBx_valueChanged, gateway_ip, 0)
ZRB_BYTE_SLOT(on_Ethernet_Settings_GatewayIP1_SpnBx_valueChanged, gateway_ip, 1)
ZRB_BYTE_SLOT(on_Ethernet_Settings_GatewayIP2_SpnBx_valueChanged, gateway_ip, 2)
ZRB_BYTE_SLOT(on_Ethernet_Settings_GatewayIP3_SpnBx_valueChanged, gateway_ip, 3)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC0_SpnBx_valueChanged, mac_address, 0)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC1_SpnBx_valueChanged, mac_address, 1)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC2_SpnBx_valueChanged, mac_address, 2)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC3_SpnBx_valueChanged, mac_address, 3)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC4_SpnBx_valueChanged, mac_address, 4)
ZRB_BYTE_SLOT(on_Ethernet_Settings_MAC5_SpnBx_valueChanged, mac_address, 5)
#undef ZRB_BYTE_SLOT

void submodule_ethernet_modbus_wnd::on_Ethernet_Settings_Port_SpnBx_valueChanged(int value) {
    // Narrowed to quint16. Like the byte slots, it writes nothing before build has set the model.
    if (model)
        model->settings.port = quint16(value);
}

// Narrowed to quint8 before it goes into the block.
void submodule_ethernet_modbus_wnd::on_Ethernet_Settings_ModbusAddress_SpnBx_valueChanged(int value) {
    if (model)
        model->settings.modbus_address = quint8(value);
}

// Despite its name, this editor is the relay check box. A click stores exactly 1 or 0, whereas
// show_settings ticks the box for any nonzero byte.
void submodule_ethernet_modbus_wnd::on_Ethernet_Settings_Retransmit_SpnBx_clicked() {
    if (model)
        model->settings.relay_to_rs485 = e.relay->isChecked() ? 1 : 0;
}

// --- the four windows ---------------------------------------------------------------------------

submodule_ethernet_modbus_rtu_tcp_wnd::submodule_ethernet_modbus_rtu_tcp_wnd(
    QWidget* parent, quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : submodule_ethernet_modbus_wnd(parent),
      CZRB_sm_ethernet_modbus_rtu_tcp(type_word, context, module_number, owner_data) {
    // Runs in the body so that the model base already exists, since build's show_settings reads it
    // through `this`. `this` converts to the model part's base pointer. The RTU form has no global
    // label, so gui_update is refresh alone.
    build(new Ui::submodule_ethernet_modbus_rtu_wnd, "submodule_ethernet_modbus_rtu_tcp_wnd", this);
}

submodule_ethernet_modbus_tcp_wnd::submodule_ethernet_modbus_tcp_wnd(QWidget* parent, quint16 type_word,
                                                                     link_context* context,
                                                                     quint8 module_number, void* owner_data)
    : submodule_ethernet_modbus_wnd(parent),
      CZRB_sm_ethernet_modbus_tcp(type_word, context, module_number, owner_data) {
    // The IP form gives build a global problem label, which gui_update fills.
    build(new Ui::submodule_ethernet_modbus_ip_wnd, "submodule_ethernet_modbus_tcp_wnd", this);
}

// The block and the error counter first, then the TCP model's global problem count.
void submodule_ethernet_modbus_tcp_wnd::gui_update() {
    refresh();
    show_global_problems(global_problem_counter);
}

submodule_ethernet_modbus_rtu_udp_wnd::submodule_ethernet_modbus_rtu_udp_wnd(
    QWidget* parent, quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : submodule_ethernet_modbus_wnd(parent),
      CZRB_sm_ethernet_modbus_rtu_udp(type_word, context, module_number, owner_data) {
    // Same as the RTU/TCP window but over the UDP model, again with no global label.
    build(new Ui::submodule_ethernet_modbus_rtu_wnd, "submodule_ethernet_modbus_rtu_udp_wnd", this);
}

submodule_ethernet_modbus_udp_wnd::submodule_ethernet_modbus_udp_wnd(QWidget* parent, quint16 type_word,
                                                                     link_context* context,
                                                                     quint8 module_number, void* owner_data)
    : submodule_ethernet_modbus_wnd(parent),
      CZRB_sm_ethernet_modbus_udp(type_word, context, module_number, owner_data) {
    // The IP form again, so this window also gets the global problem label.
    build(new Ui::submodule_ethernet_modbus_ip_wnd, "submodule_ethernet_modbus_udp_wnd", this);
}

// Same order as the TCP window, using the UDP model's global problem count.
void submodule_ethernet_modbus_udp_wnd::gui_update() {
    refresh();
    show_global_problems(global_problem_counter);
}
