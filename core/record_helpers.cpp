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

bool queue(link_context* context, quint8 module, quint8 command, const quint8* payload, quint8 length) {
    return context && context->tx.add_record(module, command, payload, length);
}

bool queue_logged(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed) {
    const bool queued = queue(context, module, command, payload, length);
    log_named(name, queued ? action : postponed, queued ? 0 : 3);
    return queued;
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
