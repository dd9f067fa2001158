/*
 * Wraps link_context::queue with the logging that modules and submodules share. Every queueing
 * helper goes through queue_record, which turns a missing context into packet_full and logs
 * requests whose answer can never fit. Each public helper then chooses which outcomes it logs and
 * at what level. The answer helpers judge a one-byte verdict or copy a fixed-size block.
 */
#include "core/record_helpers.h"

#include "core/event_log.h"

#include <cstring>

namespace zrb_records {

void log_named(const QString& name, const QString& text, int level) {
    event_log::instance().write(QStringLiteral("%1:  %2").arg(name, text), level);
}

bool judge_answer(const QString& name, const command_data& answer, const QString& accepted,
                  const QString& refused) {
    // Anything but a single byte with data, an empty answer included, is neither logged nor
    // accepted.
    if (answer.length != 1 || !answer.data)
        return false;
    // 0xF0 is the only accepting byte. Every other single byte logs `refused` at level 3.
    if (answer.data[0] == 0xF0) {
        log_named(name, accepted, 2);
        return true;
    }
    log_named(name, refused, 3);
    return false;
}

int largest_answer(const link_context* context) {
    return record_ceiling::answer_payload(context ? context->link : nullptr);
}

namespace {
link_context::queue_result queue_record(const QString& name, link_context* context, quint8 module,
                                        quint8 command, const quint8* payload, quint8 length, int answer_size,
                                        asker who) {
    // Reporting packet_full here lets callers log a missing context as postponed, just as they log
    // a full packet.
    if (!context)
        return link_context::packet_full;
    const link_context::queue_result result =
        context->queue(module, command, payload, length, answer_size, who);
    // An owner's never-fitting request is logged only when first_never_fits reports true for this
    // module and command. A user's is logged on every attempt.
    if (result == link_context::answer_never_fits &&
        (context->first_never_fits(module, command) || who == link_context::user))
        log_named(name,
                  QStringLiteral(
                      "запрос (команда %1) не отправлен: его ответ (%2 байт) не помещается в пакет связи")
                      .arg(command)
                      .arg(answer_size),
                  3);
    return result;
}
} // namespace

bool queue(const QString& name, link_context* context, quint8 module, quint8 command, const quint8* payload,
           quint8 length, int answer_size, asker who) {
    return queue_record(name, context, module, command, payload, length, answer_size, who) ==
           link_context::queued;
}

bool queue_logged(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  int answer_size, asker who) {
    // Only `queued` logs `action`. Outcomes other than queued, packet_full and request_waits log
    // nothing here.
    switch (queue_record(name, context, module, command, payload, length, answer_size, who)) {
    case link_context::queued:
        log_named(name, action, 0);
        return true;
    case link_context::packet_full:
    case link_context::request_waits:
        log_named(name, postponed, 3);
        return false;
    default:
        // Waiting for answer room (an owner's, logged when it goes out) or never fitting (logged
        // above).
        return false;
    }
}

bool queue_resent(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  bool& postponed_said, asker who, int answer_size) {
    switch (queue_record(name, context, module, command, payload, length, answer_size, who)) {
    case link_context::queued:
        log_named(name, action, 0);
        postponed_said = false;
        return true;
    case link_context::packet_full:
    case link_context::request_waits:
        // The flag keeps repeated resends of one attempt from logging `postponed` twice. A
        // successful queue clears it, so the next attempt may log once more.
        if (!postponed_said)
            log_named(name, postponed, 3);
        postponed_said = true;
        return false;
    default:
        return false;
    }
}

bool queue_user(const QString& name, link_context* context, quint8 module, quint8 command,
                const quint8* payload, quint8 length, const QString& postponed, int answer_size) {
    switch (queue_record(name, context, module, command, payload, length, answer_size, link_context::user)) {
    case link_context::queued:
        return true;
    // Only a full packet is logged here. request_waits and the other outcomes return false
    // silently.
    case link_context::packet_full:
        log_named(name, postponed, 3);
        return false;
    default:
        return false;
    }
}

bool copy_block(const command_data& answer, void* block, quint8 size) {
    // A zero size with a zero-length answer succeeds and touches neither pointer. A nonzero size
    // needs non-null data of exactly that length.
    if (!block || answer.length != size || (size > 0 && !answer.data))
        return false;
    if (size > 0)
        std::memcpy(block, answer.data, size);
    return true;
}

bool is_shown(const link_context* context, quint8 module) {
    return context && context->device && context->device->current_module == module;
}

} // namespace zrb_records
