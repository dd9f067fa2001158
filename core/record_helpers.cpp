#include "core/record_helpers.h"

#include "core/event_log.h"

#include <cstring>

namespace zrb_records {

void log_named(const QString& name, const QString& text, int level) {
    event_log::instance().write(QStringLiteral("%1:  %2").arg(name, text), level);
}

bool judge_answer(const QString& name, const command_data& answer, const QString& accepted,
                  const QString& refused) {
    if (answer.length != 1 || !answer.data)
        return false;
    if (answer.data[0] == 0xF0) {
        log_named(name, accepted, 2);
        return true;
    }
    log_named(name, refused, 3);
    return false;
}

int largest_answer(const link_context* context) {
    return context ? qMax(0, context->answer_capacity() - 3) : packet_buffer::max_size - 4;
}

namespace {
link_context::queue_result queue_record(const QString& name, link_context* context, quint8 module,
                                        quint8 command, const quint8* payload, quint8 length, int answer_size,
                                        bool one_shot = false) {
    if (!context)
        return link_context::packet_full;
    const link_context::queue_result result =
        context->queue(module, command, payload, length, answer_size, one_shot);
    if (result == link_context::answer_never_fits && context->first_never_fits(module, command))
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
           quint8 length, int answer_size) {
    return queue_record(name, context, module, command, payload, length, answer_size) == link_context::queued;
}

bool queue_logged(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  int answer_size) {
    // A logged request with a one-byte verdict is a user's write or command, asked for once.
    switch (queue_record(name, context, module, command, payload, length, answer_size,
                         answer_size <= short_answer)) {
    case link_context::queued:
        log_named(name, action, 0);
        return true;
    case link_context::packet_full:
        log_named(name, postponed, 3);
        return false;
    case link_context::answer_waits:
        // A fetch is asked again by its owner and logged when it goes out; a write or a command
        // (a one-byte verdict) is asked once, by the user, so its deferral must be seen (the answer
        // packet is full to its last byte).
        if (answer_size <= short_answer)
            log_named(name, postponed, 3);
        return false;
    default:
        return false;
    }
}

bool copy_block(const command_data& answer, void* block, quint8 size) {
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
