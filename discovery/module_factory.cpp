// The module factory: the one place where module and submodule objects come into being.
// A type, customer id or submodule code it does not know gets a model without a window that
// answers the common requests.

#include "discovery/module_factory.h"

#include "core/dummy.h"
#include "core/event_log.h"
#include "discovery/device_investigator.h"
#include "discovery/module_page.h"
#include "modules/ethernet/module_ethernet_wnd.h"
#include "modules/func_remap/module_func_remap_wnd.h"
#include "modules/gmachine/module_g_code_wnd.h"
#include "modules/gui_zod41m/module_gui_zod41m_wnd.h"
#include "modules/gui_zod72_03/module_gui_zod72_03_wnd.h"
#include "modules/io/module_io_wnd.h"
#include "modules/math/module_math_wnd.h"
#include "modules/positioner/module_positioner_wnd.h"
#include "modules/radio/module_radio_wnd.h"
#include "modules/rs485/module_rs485_wnd.h"
#include "modules/sensor/module_sensor_wnd.h"
#include "modules/system/module_system_wnd.h"
#include "modules/telemetry/module_telemetry_wnd.h"
#include "modules/tessaron/module_tessaron_wnd.h"
#include "modules/virtual_io/module_virtual_io_wnd.h"
#include "modules/virtual_sensor/module_virtual_sensor_wnd.h"
#include "modules/zod33p_stand/module_custom_zod33p_stand_wnd.h"
#include "modules/zod72_03k/module_custom_zod72_03k_wnd.h"
#include "modules/zod72_03k_control/module_custom_zod72_03k_control_wnd.h"
#include "modules/zone/module_zone_wnd.h"
#include "submodules/ethernet_modbus/submodule_ethernet_modbus_wnd.h"
#include "submodules/positioner_discrete/submodule_positioner_discrete_wnd.h"
#include "submodules/radio_sync/submodule_radio_sync_wnd.h"
#include "submodules/radio_zhva_link/submodule_radio_zhva_link_wnd.h"
#include "submodules/rs485_18_2/submodule_rs485_zod18_2_wnd.h"
#include "submodules/rs485_modbus/submodule_rs485_modbus_wnd.h"
#include "submodules/rs485_tlvp/submodule_rs485_tlvp_wnd.h"
#include "submodules/sensor_analog/submodule_sensor_analog_wnd.h"
#include "submodules/sensor_biss_b/submodule_sensor_biss_b_wnd.h"
#include "submodules/sensor_biss_c/submodule_sensor_biss_c_wnd.h"
#include "submodules/sensor_inc/submodule_sensor_inc_wnd.h"
#include "submodules/sensor_ssi/submodule_sensor_ssi_wnd.h"

#include <QTabWidget>

using __zrb_module::CZRB_module_interface;
using __zrb_submodule::CZRB_submodule_interface;

namespace {

// Arguments common to every module constructor. `info` points at the description copy that
// create_module keeps on its stack, so it is valid only for the duration of that call.
struct module_args {
    QWidget* parent;
    quint16 type_word;
    link_context* context;
    quint8 number;
    void* owner_data;
    const device_info* info;
};

// The module object and, when it is a window, the same object seen as a widget.
struct made_module {
    CZRB_module_interface* module = nullptr;
    QWidget* window = nullptr; // null: no tab
};

// Which submodules a module gets.
enum class submodule_table { none, unknown, sensor, rs485, positioner, ethernet, radio };

// `submodules` picks the table that choose_submodule reads. With none, create_module adds no
// submodules at all. With unknown, each reported submodule still gets a dummy object.
struct module_choice {
    made_module made;
    submodule_table submodules;
};

// A module window class with the usual constructor (parent, type word, context, number, owner data).
template <class W> made_module window(const module_args& a) {
    // One object serves as both module and window, so W must derive from the module interface and
    // from QWidget. Its parent is the tab widget passed in by create_module.
    auto* w = new W(a.parent, a.type_word, a.context, a.number, a.owner_data);
    return {w, w};
}

// A dummy module with no window, so create_module adds no tab for it.
made_module no_window(const module_args& a) {
    return {new __zrb_m_dummy::CZRB_dummy(a.type_word, a.context, a.number, a.owner_data), nullptr};
}

// The system module's window; it alone also takes the device description.
made_module system_window(const module_args& a) {
    // Uses the same argument order as window<W>, with the description pointer inserted before
    // owner data.
    auto* w = new module_system_wnd(a.parent, a.type_word, a.context, a.number, a.info, a.owner_data);
    return {w, w};
}

// Indicator GUI module (type 11), by the device's model code.
module_choice gui_module(const module_args& a, quint16 model_code) {
    // Type 11 has no submodule table of its own; the device model code picks the window. For
    // example, model code 2072 gives the zod72_03 window, and any other unlisted code gives a
    // windowless dummy.
    switch (model_code) {
    case 41:
        return {window<module_gui_zod41m_wnd>(a), submodule_table::none};
    case 2072:
        return {window<module_gui_zod72_03_wnd>(a), submodule_table::none};
    default:
        return {no_window(a), submodule_table::none};
    }
}

// Customer-specific module (type 13), by its custom id.
module_choice custom_module(const module_args& a, quint32 custom_id) {
    // An unlisted custom id gives a dummy with the unknown table, so the submodules that discovery
    // reported still get dummy objects instead of being dropped.
    switch (custom_id) {
    case 1:
        return {window<module_tessaron_wnd>(a), submodule_table::none};
    case 2:
        return {window<module_custom_zod72_03k_control_wnd>(a), submodule_table::none};
    case 3:
        return {window<module_custom_zod33p_stand_wnd>(a), submodule_table::none};
    case 72031:
        return {window<module_custom_zod72_03k_wnd>(a), submodule_table::none};
    default:
        return {no_window(a), submodule_table::unknown};
    }
}

// Module objects by module type code.
module_choice choose_module(const module_args& a, quint16 model_code, quint32 custom_id) {
    // Only the low byte of the type word selects the module; the full word still goes to the
    // constructor. For example, 0x0301 gives code 1, which is a sensor window with the sensor
    // table.
    switch (quint8(a.type_word & 0xFF)) {
    case 0:
        // Every submodule that the system module reports becomes a dummy, because no table lists
        // codes for it.
        return {system_window(a), submodule_table::unknown};
    case 1:
        return {window<module_sensor_wnd>(a), submodule_table::sensor};
    case 2:
        return {window<module_rs485_wnd>(a), submodule_table::rs485};
    case 3:
        return {window<module_io_wnd>(a), submodule_table::none};
    case 4:
        return {window<module_virtual_io_wnd>(a), submodule_table::none};
    case 5:
        return {window<module_func_remap_wnd>(a), submodule_table::none};
    case 6:
        return {window<module_positioner_wnd>(a), submodule_table::positioner};
    case 7:
        return {window<module_g_code_wnd>(a), submodule_table::none};
    case 8:
        return {window<module_telemetry_wnd>(a), submodule_table::none};
    case 9:
        return {window<module_zone_wnd>(a), submodule_table::none};
    case 10:
        return {window<module_ethernet_wnd>(a), submodule_table::ethernet};
    case 11:
        return gui_module(a, model_code);
    case 12:
        return {window<module_math_wnd>(a), submodule_table::none};
    case 13:
        return custom_module(a, custom_id);
    case 14:
        return {window<module_radio_wnd>(a), submodule_table::radio};
    case 15:
        return {window<module_virtual_sensor_wnd>(a), submodule_table::none};
    default:
        return {no_window(a), submodule_table::unknown};
    }
}

// No submodule index is passed, so each submodule object is told only its parent's module number.
struct submodule_args {
    quint16 type_word;
    link_context* context;
    quint8 module_number; // the parent's
    void* owner_data;
};

// A submodule window class with the usual constructor (parent none, type word, context, number, owner data).
template <class W> CZRB_submodule_interface* submodule_window(const submodule_args& a) {
    // The window is created with no parent widget; placing it is left to the module's
    // add_submodule.
    return new W(nullptr, a.type_word, a.context, a.module_number, a.owner_data);
}

CZRB_submodule_interface* unknown_submodule(const submodule_args& a) {
    return new __zrb_sm_dummy::CZRB_submodule_dummy(a.type_word, a.context, a.module_number, a.owner_data);
}

// Submodule objects by module and submodule type code; every code not listed is unknown.
CZRB_submodule_interface* choose_submodule(submodule_table table, const submodule_args& a) {
    // As with modules, only the low byte counts. For example, 0x0102 under the rs485 table gives
    // code 2, which is the zod18_2 window.
    const quint8 code = quint8(a.type_word & 0xFF);
    switch (table) {
    case submodule_table::sensor:
        switch (code) {
        case 0:
            return submodule_window<submodule_sensor_inc_wnd>(a);
        case 1:
            return submodule_window<submodule_sensor_ssi_wnd>(a);
        case 2:
            return submodule_window<submodule_sensor_biss_c_wnd>(a);
        case 3:
            return submodule_window<submodule_sensor_analog_wnd>(a);
        case 4:
            return submodule_window<submodule_sensor_biss_b_wnd>(a);
        }
        // An unlisted code leaves the inner switch and falls through to the dummy below.
        break;
    case submodule_table::rs485:
        switch (code) {
        case 0:
            return submodule_window<submodule_rs485_modbus_wnd>(a);
        case 1:
            return submodule_window<submodule_rs485_tlvp_wnd>(a);
        case 2:
            return submodule_window<submodule_rs485_zod18_2_wnd>(a);
        }
        break;
    case submodule_table::positioner:
        if (code == 0)
            return submodule_window<submodule_positioner_discrete_wnd>(a);
        break;
    case submodule_table::ethernet:
        switch (code) {
        case 0:
            return submodule_window<submodule_ethernet_modbus_rtu_tcp_wnd>(a);
        case 1:
            return submodule_window<submodule_ethernet_modbus_tcp_wnd>(a);
        case 2:
            return submodule_window<submodule_ethernet_modbus_rtu_udp_wnd>(a);
        case 3:
            return submodule_window<submodule_ethernet_modbus_udp_wnd>(a);
        }
        break;
    case submodule_table::radio:
        switch (code) {
        case 0:
            return submodule_window<submodule_radio_sync_wnd>(a);
        case 1:
            return submodule_window<submodule_radio_zhva_link_wnd>(a);
        }
        break;
    case submodule_table::none:
    case submodule_table::unknown:
        break;
    }
    // Every path that does not return a window ends here, so choose_submodule never returns null.
    return unknown_submodule(a);
}

} // namespace

bool show_device_info(CZRB_module_interface* module) {
    // The module interface alone cannot show the description. Only an object that is really the
    // system window passes this cast.
    auto* system = dynamic_cast<module_system_wnd*>(module);
    if (!system)
        return false;
    system->show_device_info();
    return true;
}

// Runs after the last answer for the current module, then advances discovery to the next module or
// ends it.
void Cdevice_invetigator::create_module() {
    // Without a device nothing is built, but the index below still advances, so discovery still
    // reaches finish.
    if (context && context->device) {
        const device_info description = info;
        const module_args args{tabs, type_word, context, module_index, owner_data, &description};
        // A model builder gets found(), which already holds the submodule types. Choosing the none
        // table keeps this function from adding any submodules on top of the model's own.
        const module_choice choice =
            build_model ? module_choice{{build_model(found()), nullptr}, submodule_table::none}
                        : choose_module(args, info.model_code, custom_id);
        CZRB_module_interface* module = choice.made.module;

        // A tab appears only when there is both a window and a tab widget. Its title is the name
        // the module reports once it is built.
        if (choice.made.window && tabs)
            add_module_tab(tabs, choice.made.window, module->get_name());
        // The module joins the device before its submodules are added.
        context->device->add_module(module);
        if (choice.submodules != submodule_table::none) {
            // Only submodules whose type was actually received are built. For example, a reported
            // count of 3 with only 2 types gathered adds 2.
            const int count = qMin(int(submodule_count), submodule_types.size());
            for (int i = 0; i < count; ++i) {
                const submodule_args sub{submodule_types[i], context, module_index, owner_data};
                module->add_submodule(choose_submodule(choice.submodules, sub));
            }
        }
        // The message reads "Module found: <name>".
        log_event(QStringLiteral("Обнаружен модуль: %1").arg(module->get_name()), 1);
    }
    // Emptied and shrunk so that the next module starts with no leftover submodule types.
    submodule_types.clear();
    submodule_types.squeeze();

    ++module_index;
    // The count is compared after the increment. For example, with a count of 3, index values 0, 1
    // and 2 are modules, and the increment to 3 finishes discovery.
    if (module_index == module_count) {
        finish();
    } else {
        // The per-module counters and the wait are reset so that the next module's first query
        // goes out on the next tick.
        submodule_index = 0;
        submodule_count = 0;
        wait_ticks = 0;
        // 15 is odd, so under the header's state rule a query is due rather than awaited.
        discovery_state = 15;
    }
}
