/*
 * Gives every submodule the shared behaviour by forwarding to the zrb_records helpers, using the
 * parent module's number and the submodule's own log name. Settings are read with command 9 and
 * written with 10. request_settings sizes the answer by settings_answer and tags it with
 * settings_asker. standard_answer routes answers 9 and 10. take_settings clears settings_needed
 * only when a block of the exact size arrives, so the paced fetch keeps asking until then.
 */
#include "core/submodule_base.h"

#include "core/record_helpers.h"

namespace __zrb_submodule {

CZRB_submodule_base::CZRB_submodule_base(const QString& name, quint16 type_word, quint8 supported_version,
                                         link_context* context, quint8 module_number, void* owner_data)
    : supported_version(supported_version), type_word(type_word), module_number(module_number),
      context(context), owner_data(owner_data), name(name) {
    // The high byte of type_word is taken as the submodule's version. For example, 0x0305 against
    // a supported version of 2 gives 3 > 2, which logs two warnings, and construction continues.
    if ((type_word >> 8) > supported_version) {
        log(QStringLiteral("подмодуль имеет более новую версию, чем поддерживает программа"), 3);
        log(QStringLiteral("рекомендуется обновить программу"), 3);
    }
}

void CZRB_submodule_base::log(const QString& text, int level) {
    zrb_records::log_named(name, text, level);
}

bool CZRB_submodule_base::report_answer(const command_data& answer, const QString& accepted,
                                        const QString& refused) {
    return zrb_records::judge_answer(name, answer, accepted, refused);
}

bool CZRB_submodule_base::queue(quint8 command, const quint8* payload, quint8 length, int answer_size,
                                zrb_records::asker who) {
    return zrb_records::queue(name, context, module_number, command, payload, length, answer_size, who);
}

bool CZRB_submodule_base::queue_resent(quint8 command, const quint8* payload, quint8 length,
                                       const QString& action, const QString& postponed, bool& postponed_said,
                                       zrb_records::asker who, int answer_size) {
    return zrb_records::queue_resent(name, context, module_number, command, payload, length, action,
                                     postponed, postponed_said, who, answer_size);
}

bool CZRB_submodule_base::queue_user(quint8 command, const quint8* payload, quint8 length,
                                     const QString& postponed, int answer_size) {
    return zrb_records::queue_user(name, context, module_number, command, payload, length, postponed,
                                   answer_size);
}

bool CZRB_submodule_base::queue_logged(quint8 command, const quint8* payload, quint8 length,
                                       const QString& action, const QString& postponed, int answer_size,
                                       zrb_records::asker who) {
    return zrb_records::queue_logged(name, context, module_number, command, payload, length, action,
                                     postponed, answer_size, who);
}

void CZRB_submodule_base::request_settings() {
    // settings_asker makes this an owner's request inside fetch_settings and a user's request
    // otherwise, which link_context::queue treats differently when the answer must wait for room.
    queue_logged(9, nullptr, 0, QStringLiteral("обновление настроек подмодуля..."),
                 QStringLiteral("обновление настроек подмодуля отложено, т.к. буфер связи переполнен"),
                 settings_answer(), settings_asker());
}

void CZRB_submodule_base::set_settings(const quint8* block, quint8 length) {
    // The write keeps the default one-byte answer size and a user asker, since answer 10 is judged
    // as a single verdict byte.
    queue_logged(10, block, length, QStringLiteral("изменение настроек подмодуля..."),
                 QStringLiteral("изменение настроек подмодуля отложено, т.к. буфер связи переполнен"));
}

void CZRB_submodule_base::execute_command(const command_data& cmd) {
    // The caller's command code and payload go out unchanged, with room for a one-byte answer.
    queue_logged(cmd.command, cmd.data, cmd.length, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"));
}

bool CZRB_submodule_base::standard_answer(const command_data& answer, void* settings_block,
                                          quint8 settings_size, const char* accepted) {
    switch (answer.command) {
    case 9:
        // Without a block, answer 9 still counts as handled but is dropped, and settings_needed
        // keeps its value.
        if (settings_block)
            take_settings(answer, settings_block, settings_size);
        return true;
    case 10:
        // report_answer logs only a one-byte answer, and its result is ignored, so 10 counts as
        // handled either way.
        report_answer(answer, QString::fromUtf8(accepted), QStringLiteral("в изменении настроек отказано"));
        return true;
    default:
        return false;
    }
}

bool CZRB_submodule_base::take_settings(const command_data& answer, void* block, quint8 size) {
    // On a length mismatch settings_needed stays set, so the next paced fetch asks again.
    if (!zrb_records::copy_block(answer, block, size))
        return false;
    settings_needed = 0;
    log(QStringLiteral("настройки подмодуля обновлены"), 2);
    return true;
}

bool CZRB_submodule_base::is_shown() const {
    return zrb_records::is_shown(context, module_number);
}

void CZRB_submodule_base::log_fetch_failed() {
    log(QStringLiteral("не удалось получить параметры подмодуля"), 3);
}

} // namespace __zrb_submodule
