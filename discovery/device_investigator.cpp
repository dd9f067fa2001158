/*
 * Finds out the device's structure with a state machine driven by ticks. Each odd discovery_state
 * sends the query of step (state − 1) / 2, and the even state after it waits for the answer.
 * periodic_request sends queries and counts the ticks spent waiting. process_answer checks each
 * answer's length, stores the field and moves on to the next odd state, or goes back to the same
 * odd state so the query is sent again. Module 0 first gives the device-wide fields and the module
 * count, then the module's type, its submodule count, each submodule type and, for type 13, a
 * custom id, before create_module.
 */
#include "discovery/device_investigator.h"

#include "core/event_log.h"
#include "discovery/module_factory.h"

namespace {
// Little-endian: the bytes {0x34, 0x12} give 0x1234.
quint16 word_at(const quint8* p) {
    return quint16(p[0] | (p[1] << 8));
}

const char* const unknown_text = "неизвестно";

// The query of each odd state, by state / 2, and the longest answer it may bring.
const quint8 query_command[11] = {21, 23, 22, 24, 31, 32, 20, 0, 1, 2, 20};
// This table is indexed like query_command. State 15 is step 7, command 0, with a two-byte type
// word. State 19 is step 9, command 2, with a two-byte submodule type. State 21 is step 10,
// command 20, with a four-byte custom id.
const quint8 query_answer[11] = {2,
                                 2,
                                 2,
                                 device_info::serial_bytes,
                                 device_info::modification_bytes,
                                 3 + device_info::version_text_bytes,
                                 1,
                                 2,
                                 1,
                                 2,
                                 4};

// Answers to the queries about the device as a whole (with the not-supported forms of 31 and 32).
bool is_description_answer(quint8 command) {
    switch (command) {
    case 21:
    case 22:
    case 23:
    case 24:
    case 31:
    case 32:
    case 31 + 0x80:
    case 32 + 0x80:
        return true;
    default:
        return false;
    }
}
} // namespace

Cdevice_invetigator::Cdevice_invetigator(link_context* context, QTabWidget* tabs, void* owner_data)
    : name(QStringLiteral("Исследователь")), owner_data(owner_data), context(context), tabs(tabs) {}

// One static empty string outlives every caller, so the returned reference never dangles, whatever
// the index.
const QString& Cdevice_invetigator::get_submodule_name(quint8) {
    static const QString empty;
    return empty;
}

const QString& Cdevice_invetigator::input_function_name(quint8) {
    return get_submodule_name(0);
}

const QString& Cdevice_invetigator::output_function_name(quint8) {
    return get_submodule_name(0);
}

// Clears the counters and the collected description, then sets state 1 so that the next
// periodic_request sends the model query (21).
void Cdevice_invetigator::start() {
    module_index = 0;
    submodule_index = 0;
    submodule_count = 0;
    module_count = 0;
    info.software_version = 0;
    info.hardware_version = 0;
    info.model_code = 0;
    device_info::set_text(info.serial, "");
    discovery_state = 1;
    log_event(QStringLiteral("Определение структуры устройства.."), 1);
    wait_ticks = 0;
}

device_info Cdevice_invetigator::description() const {
    return info;
}

// Queues the command with an answer size of 1 and ignores whether it went out.
void Cdevice_invetigator::execute_command(const command_data& cmd) {
    execute_command(cmd, 1);
}

bool Cdevice_invetigator::execute_command(const command_data& cmd, int answer_size) {
    // Returns false without a context or when the link refuses the command; periodic_request then
    // stays on the odd state and tries again.
    return context && context->queue(module_index, cmd.command, cmd.data, cmd.length, answer_size) ==
                          link_context::queued;
}

bool Cdevice_invetigator::send_query() {
    command_data query;
    // Example: state 19 gives step 9, which is command 2.
    const int step = (discovery_state - 1) / 2;
    query.command = query_command[step];
    if (discovery_state == 19) { // the submodule type query names the submodule
        query.length = 1;
        // The single data byte names the submodule whose type is asked for.
        query.data = &submodule_index;
    }
    return execute_command(query, query_answer[step]);
}

void Cdevice_invetigator::periodic_request() {
    // State 0 is idle. Every state from 1 to 22 is a query or a wait.
    if (discovery_state <= 0 || discovery_state > 22)
        return;
    if (discovery_state % 2 == 1) {
        // A query that did not go out (no room in this packet) goes out on a later tick.
        if (!send_query())
            return;
        // From here the machine waits for the answer; process_answer is what moves it on.
        ++discovery_state;
        wait_ticks = 0;
    } else if (wait_ticks >= wait_limit) {
        log_event(QStringLiteral("Не удалось получить информацию о модуле %1. Повторная попытка...")
                      .arg(module_index),
                  1);
        --discovery_state;
    } else {
        ++wait_ticks;
    }
}

void Cdevice_invetigator::process_answer(const command_data& a) {
    // Idle before start and after finish: the object is inert.
    if (discovery_state == 0)
        return;
    const quint8* p = a.data;
    const bool has = p != nullptr;
    // The device description belongs to module 0: the same codes from another module are not
    // an answer to any query of discovery.
    if (module_index != 0 && is_description_answer(a.command))
        return;
    // A good answer sets the next query's odd state. A wrong length or missing data sets the same
    // query's odd state, so it is repeated.
    switch (a.command) {
    case 21:
        if (has && a.length == 2) {
            info.model_code = word_at(p);
            discovery_state = 3;
        } else {
            discovery_state = 1;
        }
        break;
    case 23:
        if (has && a.length == 2) {
            info.software_version = word_at(p);
            discovery_state = 5;
        } else {
            discovery_state = 3;
        }
        break;
    case 22:
        if (has && a.length == 2) {
            info.hardware_version = word_at(p);
            discovery_state = 7;
        } else {
            discovery_state = 5;
        }
        break;
    case 24:
        if (has && a.length == device_info::serial_bytes) {
            device_info::set_text(info.serial, p, a.length);
            discovery_state = 9;
        } else {
            discovery_state = 7;
        }
        break;
    case 31:
        if (has && a.length == device_info::modification_bytes) {
            device_info::set_text(info.modification, p, a.length);
            discovery_state = 11;
        } else {
            discovery_state = 9;
        }
        break;
    // The not-supported form records the text as unknown and goes on, so a device without this
    // query still gets past state 9.
    case 31 + 0x80:
        device_info::set_text(info.modification, unknown_text);
        discovery_state = 11;
        break;
    case 32:
        if (has && a.length == 3 + device_info::version_text_bytes) {
            info.version[0] = p[0];
            info.version[1] = p[1];
            info.version[2] = p[2];
            device_info::set_text(info.version_text, p + 3, device_info::version_text_bytes);
            discovery_state = 13;
        } else {
            discovery_state = 11;
        }
        break;
    case 32 + 0x80:
        info.version[0] = info.version[1] = info.version[2] = 0;
        device_info::set_text(info.version_text, unknown_text);
        discovery_state = 13;
        break;
    case 20: {
        // Module 0 answers 20 with the module count, a customer-specific module with its custom id.
        // Only a type-13 module whose id is due is asked for one; a customer-specific module 0 may
        // answer it with the one-byte count, which then means it has no id.
        const bool id_due = (type_word & 0xFF) == 13 && (discovery_state == 21 || discovery_state == 22);
        // The custom id is four little-endian bytes.
        if (id_due && has && a.length == 4) {
            custom_id = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
            create_module();
        } else if (id_due && module_index == 0 && discovery_state == 22 && has && a.length == 1) {
            custom_id = 0;
            create_module();
        } else if (module_index == 0 && !(id_due && discovery_state == 22)) {
            if (has && a.length == 1) {
                module_count = p[0];
                log_event(QStringLiteral("Устройство имеет %1 модулей").arg(module_count), 1);
                log_event(QStringLiteral("Определение типа модулей..."), 1);
                // A device with no modules finishes at once, and no module query is sent.
                if (module_count == 0)
                    finish();
                else
                    discovery_state = 15;
            } else {
                discovery_state = 13;
            }
        } else if (id_due) {
            // The id was due but the answer was unusable, so state 21 asks for it again.
            discovery_state = 21;
        }
        break;
    }
    case 0:
        if (has && a.length == 2) {
            // The low byte of type_word is the module type. Type 13 also needs a custom id.
            type_word = word_at(p);
            discovery_state = 17;
        } else {
            discovery_state = 15;
        }
        break;
    case 1:
        if (has && a.length == 1) {
            submodule_count = p[0];
            if (submodule_count > 0) {
                // The vector is sized to the count, so that each command-2 answer is stored at
                // submodule_index.
                submodule_types = QVector<quint16>(submodule_count, 0);
                submodule_index = 0;
                discovery_state = 19;
            } else {
                submodule_types.clear();
                if ((type_word & 0xFF) == 13)
                    discovery_state = 21;
                else
                    create_module();
            }
        } else {
            discovery_state = 17;
        }
        break;
    case 2:
        // Only while a submodule type is outstanding for the current module.
        if (submodule_index >= submodule_count || submodule_index >= submodule_types.size())
            break;
        if (has && a.length == 2) {
            submodule_types[submodule_index] = word_at(p);
            // After the last submodule's type comes the custom id for type 13; any other type is
            // created at once.
            if (submodule_index == submodule_count - 1) {
                if ((type_word & 0xFF) == 13)
                    discovery_state = 21;
                else
                    create_module();
            } else {
                // The next submodule's type is asked for with the next index.
                ++submodule_index;
                discovery_state = 19;
            }
        } else {
            discovery_state = 19;
        }
        break;
    default:
        break;
    }
}

void Cdevice_invetigator::finish() {
    log_event(QStringLiteral("Структура устройства определена"), 1);
    // State 0 makes both periodic_request and process_answer do nothing until start is called
    // again.
    discovery_state = 0;
    if (context && context->device && !context->device->modules.isEmpty())
        show_device_info(context->device->modules.first());
}

Cdevice_invetigator::found_module Cdevice_invetigator::found() const {
    // Taking the smaller of the two never hands out more types than were allocated.
    const int count = qMin(int(submodule_count), submodule_types.size());
    return {type_word, module_index, info.model_code, custom_id, submodule_types.mid(0, count),
            context,   owner_data};
}
