/*
 * Shared core of every module model. It wraps the module's name, number and link context around
 * the zrb_records helpers, so each common request becomes a queued record, logged for user
 * actions. Answers arrive from the derived module's process_answer into standard_answer. There
 * they update the shared fields state, active_submodule, submodule_selected and settings_needed,
 * or log acceptance, and any other code goes on to the active submodule. update_state and
 * select_submodule drive the submodules' activate and deactivate calls from submodule_selected.
 * add_submodule settles ownership when a submodule is inserted, and the destructor deletes only
 * what it recorded.
 */
#include "core/module_base.h"

#include "core/record_helpers.h"
#include "core/submodule_interface.h"

#include <QObject>

namespace __zrb_module {

// A function-local static is built on first use and lives until program exit, so the reference
// handed out by get_submodule_name for a missing index never dangles.
const QString& CZRB_module_base::empty_text() {
    static const QString text;
    return text;
}

CZRB_module_base::CZRB_module_base(const QString& name, quint16 type_word, quint8 supported_version,
                                   link_context* context, quint8 module_number, void* owner_data)
    : type_word(type_word), module_number(module_number), supported_version(supported_version),
      context(context), owner_data(owner_data), name(name) {
    // Only the high byte of type_word is compared. For example, type_word 0x0305 gives 3, and with
    // supported_version 2 both level-3 warnings are logged. name is already initialised here,
    // because the body runs after every member initialiser.
    if ((type_word >> 8) > supported_version) {
        log(QStringLiteral("модуль имеет более новую версию, чем поддерживает программа"), 3);
        log(QStringLiteral("рекомендуется обновить программу"), 3);
    }
}

CZRB_module_base::~CZRB_module_base() {
    // Only what was recorded as ours when it was added: a window's pages may be gone already
    // (a window whose QWidget part is destroyed before this one has deleted them).
    submodules.clear();
    // Each pointer is in owned_submodules at most once, because add_submodule checks contains
    // before appending, so none is deleted twice.
    qDeleteAll(owned_submodules);
    owned_submodules.clear();
}

void CZRB_module_base::log(const QString& text, int level) {
    zrb_records::log_named(name, text, level);
}

bool CZRB_module_base::report_answer(const command_data& answer, const QString& accepted,
                                     const QString& refused) {
    return zrb_records::judge_answer(name, answer, accepted, refused);
}

void CZRB_module_base::update_state(quint8 new_state) {
    // A repeated answer 3 with the same value changes nothing: the selection is not reset and the
    // submodule is not deactivated a second time.
    if (new_state == state)
        return;
    // Entering state 0 marks the settings as awaited again, so the paced fetch resumes. It also
    // drops the selection, so submodule_tick stays silent until an answer 5 reports one.
    if (new_state == 0) {
        settings_needed = 1;
        submodule_selected = 0;
    } else {
        settings_needed = 0;
        // Leaving state 0 deactivates the active submodule only if a selection was reported and
        // its index is in range. submodule_selected itself stays 1.
        if (submodule_selected == 1 && active_submodule < submodules.size())
            submodules[active_submodule]->deactivate();
    }
    state = new_state;
}

void CZRB_module_base::select_submodule(quint8 index) {
    // Reselecting the current submodule returns early, so it does not get a deactivate/activate
    // pair.
    if (submodule_selected == 1 && index == active_submodule)
        return;
    if (submodule_selected == 1 && active_submodule < submodules.size())
        submodules[active_submodule]->deactivate();
    // The index is stored even when out of range. For example, with two submodules an answer 5 of
    // 2 deactivates submodule 0 and activates nothing, and pass_to_submodule then drops later
    // answers.
    active_submodule = index;
    if (index < submodules.size())
        submodules[index]->activate();
    submodule_selected = 1;
}

bool CZRB_module_base::queue(quint8 command, const quint8* payload, quint8 length, int answer_size,
                             zrb_records::asker who) {
    // The header's defaults make a bare queue call an owner request with a short answer.
    return zrb_records::queue(name, context, module_number, command, payload, length, answer_size, who);
}

bool CZRB_module_base::queue_resent(quint8 command, const quint8* payload, quint8 length,
                                    const QString& action, const QString& postponed, bool& postponed_said,
                                    zrb_records::asker who, int answer_size) {
    return zrb_records::queue_resent(name, context, module_number, command, payload, length, action,
                                     postponed, postponed_said, who, answer_size);
}

bool CZRB_module_base::queue_user(quint8 command, const quint8* payload, quint8 length,
                                  const QString& postponed, int answer_size) {
    return zrb_records::queue_user(name, context, module_number, command, payload, length, postponed,
                                   answer_size);
}

bool CZRB_module_base::queue_logged(quint8 command, const quint8* payload, quint8 length,
                                    const QString& action, const QString& postponed, int answer_size,
                                    zrb_records::asker who) {
    return zrb_records::queue_logged(name, context, module_number, command, payload, length, action,
                                     postponed, answer_size, who);
}

void CZRB_module_base::request_settings() {
    // The same command 7 record counts as the owner's fetch or as a user's action, depending on
    // fetching, which only fetch_settings sets around this call.
    queue_logged(7, nullptr, 0, QStringLiteral("обновление настроек модуля..."),
                 QStringLiteral("обновление настроек отложено, т.к. буфер связи переполнен"),
                 settings_answer(), settings_asker());
}

void CZRB_module_base::load_settings() {
    queue_logged(12, nullptr, 0, QStringLiteral("загрузка настроек модуля из энергонезависимой памяти..."),
                 QStringLiteral("загрузка настроек модуля отложена, т.к. буфер связи переполнен"));
}

void CZRB_module_base::save_settings() {
    queue_logged(11, nullptr, 0, QStringLiteral("сохранение настроек модуля в энергонезависимую память..."),
                 QStringLiteral("сохранение настроек модуля отложено, т.к. буфер связи переполнен"));
}

void CZRB_module_base::set_state(quint8 new_state) {
    // The payload is the address of the by-value parameter, so it exists only for the duration of
    // this call.
    queue_logged(4, &new_state, 1, QStringLiteral("изменение состояния модуля..."),
                 QStringLiteral("изменение состояние модуля отложено, т.к. буфер связи переполнен"));
}

void CZRB_module_base::set_mode(quint8 mode) {
    queue_logged(6, &mode, 1, QStringLiteral("изменение режима модуля..."),
                 QStringLiteral("изменение режима модуля отложено, т.к. буфер связи переполнен"));
}

void CZRB_module_base::set_settings(const quint8* block, quint8 length) {
    queue_logged(8, block, length, QStringLiteral("изменение настроек модуля..."),
                 QStringLiteral("изменение настроек модуля отложено, т.к. буфер связи переполнен"));
}

void CZRB_module_base::execute_command(const command_data& cmd) {
    // The record is built from cmd.command, cmd.data and cmd.length; cmd.kind plays no part.
    queue_logged(cmd.command, cmd.data, cmd.length, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"));
}

quint16 CZRB_module_base::get_submodule_version(quint8 index) {
    // An out-of-range index gives version 0 here and the empty text in get_submodule_name.
    return index < submodules.size() ? submodules[index]->get_version() : 0;
}

const QString& CZRB_module_base::get_submodule_name(quint8 index) {
    return index < submodules.size() ? submodules[index]->get_name() : empty_text();
}

void CZRB_module_base::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    if (!submodule)
        return;
    // The submodule is listed whatever its owner turns out to be, so it counts in
    // get_submodule_count and can be selected.
    submodules.append(submodule);
    // Decided now, while every pointer is valid: a submodule that already has a Qt parent belongs
    // to it, a widget submodule of a module window becomes one of the window's pages (owned by
    // Qt); everything else (placeholders, plain models) goes with this module.
    const auto* object = dynamic_cast<QObject*>(submodule);
    if (object && object->parent())
        return;
    // This cast succeeds only for a module that is itself also a QObject, such as a window
    // deriving from a widget class.
    const auto* window = dynamic_cast<QObject*>(this);
    if (object && object->isWidgetType() && window && window->isWidgetType())
        return;
    if (!owned_submodules.contains(submodule))
        owned_submodules.append(submodule);
}

// The code is ignored: the base gives the same text for every code unless a derived module
// overrides it.
const QString& CZRB_module_base::input_function_name(quint8) {
    static const QString text = QStringLiteral("Неизвестный");
    return text;
}

const QString& CZRB_module_base::output_function_name(quint8) {
    static const QString text = QStringLiteral("Неизвестный");
    return text;
}

bool CZRB_module_base::standard_answer(const command_data& answer, void* settings_block,
                                       quint8 settings_size) {
    switch (answer.command) {
    case 3:
        // Answers 3 and 5 are applied only when they carry exactly one byte with data, yet every
        // length still counts as taken and returns true.
        if (answer.length == 1 && answer.data)
            update_state(answer.data[0]);
        return true;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        return true;
    case 5:
        if (answer.length == 1 && answer.data)
            select_submodule(answer.data[0]);
        return true;
    case 6:
        report_answer(answer, QStringLiteral("режим изменен"), QStringLiteral("в изменении режима отказано"));
        return true;
    case 7:
        // Without a block, the answer is consumed but nothing is stored, and settings_needed stays
        // set.
        if (settings_block)
            take_settings(answer, settings_block, settings_size);
        return true;
    case 8:
        report_answer(answer, QStringLiteral("настройки изменены"),
                      QStringLiteral("в изменении настроек отказано"));
        return true;
    default:
        // This returns false even when a submodule received the answer, so a caller cannot tell
        // delivery from dropping.
        pass_to_submodule(answer);
        return false;
    }
}

bool CZRB_module_base::pass_to_submodule(const command_data& answer) {
    // active_submodule can be out of range because select_submodule stores any index.
    if (active_submodule >= submodules.size())
        return false;
    submodules[active_submodule]->process_answer(answer);
    return true;
}

void CZRB_module_base::submodule_tick() {
    // Submodules are polled only while the module is in state 0 and after an answer 5 has reported
    // a selection.
    if (state == 0 && submodule_selected == 1 && active_submodule < submodules.size())
        submodules[active_submodule]->periodic_request();
}

bool CZRB_module_base::take_settings(const command_data& answer, void* block, quint8 size) {
    if (!zrb_records::copy_block(answer, block, size))
        return false;
    // settings_needed is cleared only after a whole block is copied, so the paced fetch keeps
    // asking until a well-sized answer 7 arrives.
    settings_needed = 0;
    log(QStringLiteral("настройки модуля обновлены"), 2);
    return true;
}

bool CZRB_module_base::is_shown() const {
    return zrb_records::is_shown(context, module_number);
}

void CZRB_module_base::log_fetch_failed() {
    log(QStringLiteral("не удалось получить параметры модуля"), 3);
}

bool CZRB_module_base::parameters_ready() {
    // This inverts write_refused, so true means the settings have arrived and a write may go
    // ahead.
    return !write_refused(settings_needed != 0);
}

bool CZRB_module_base::write_refused(bool missing) {
    if (missing)
        log(QStringLiteral("необходимо дождаться получения всех параметров модуля"), 3);
    // missing is returned unchanged, so a caller can write `if (write_refused(x)) return;`.
    return missing;
}

} // namespace __zrb_module
