#include "modules/gui_zod72_03/gui_zod72_03.h"

#include "core/function_names.h"

namespace __zrb_m_gui {

quint32 CZRB_gui_zod72_03::screen_poll_toggle = 0;

namespace {
constexpr quint8 geometry_command = 20;
constexpr quint8 screen_command = 21;
} // namespace

CZRB_gui_zod72_03::CZRB_gui_zod72_03(quint16 type_word, link_context* context, quint8 module_number,
                                     void* owner_data)
    : CZRB_module_base(QStringLiteral("Графический интерфейс"), type_word, 10, context, module_number,
                       owner_data) {}

const QString& CZRB_gui_zod72_03::input_function_name(quint8) {
    return function_names::unknown();
}

void CZRB_gui_zod72_03::give_up() {
    param_state = 4;
    resent = false;
    log_fetch_failed();
}

void CZRB_gui_zod72_03::periodic_request() {
    if (state != 0)
        return;
    if (settings_needed) {
        switch (param_state) {
        case 0:
            param_state = 1;
            return;
        case 1:
            // Awaited only once it has gone out.
            if (queue(geometry_command, nullptr, 0, int(sizeof(screen_geometry))))
                param_state = 2;
            break;
        case 2:
            if (wait_counter == wait_limit) {
                if (!resent) {
                    // One late answer is no reason to give up: asked once more, unlogged.
                    resent = true;
                    param_state = 1;
                    wait_counter = 0;
                    return;
                }
                give_up();
                return;
            }
            ++wait_counter;
            return;
        case 3:
            // Nothing else to fetch: the geometry is asked once per module object.
            settings_needed = 0;
            break;
        default:
            return;
        }
    }
    wait_counter = 0;
    if (panel_open) {
        // A chunk turned away for room is asked on the next tick instead of waiting a turn.
        if ((screen_poll_toggle & 1u) != 0 && mirror.ready()) {
            const QByteArray chunk = mirror.request();
            if (!queue(screen_command, reinterpret_cast<const quint8*>(chunk.constData()),
                       quint8(chunk.size()), screen_mirror::chunk_size))
                return;
        }
        ++screen_poll_toggle;
    }
}

void CZRB_gui_zod72_03::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 3:
        if (answer.length >= 1 && answer.data) {
            const quint8 before = state;
            update_state(answer.data[0]);
            // Switched on again after a failed geometry fetch: it starts over (the tab has no
            // "Обновить").
            if (before != 0 && state == 0 && param_state == 4) {
                param_state = 1;
                resent = false;
                wait_counter = 0;
            }
        }
        break;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 5:
        if (answer.length >= 1 && answer.data)
            select_submodule(answer.data[0]);
        break;
    case 6:
        report_answer(answer, QStringLiteral("режим изменен"), QStringLiteral("в изменении режима отказано"));
        break;
    case geometry_command:
        take_geometry(answer);
        break;
    case screen_command:
        mirror.take_chunk(answer);
        break;
    default:
        break;
    }
}

void CZRB_gui_zod72_03::take_geometry(const command_data& answer) {
    // Only the answer waited for: a second one would reallocate under the screen stream.
    if (param_state != 2)
        return;
    resent = false;
    switch (mirror.take_geometry(answer)) {
    case screen_mirror::geometry_answer::wrong_length:
        param_state = 1;
        break;
    case screen_mirror::geometry_answer::refused:
        give_up();
        break;
    case screen_mirror::geometry_answer::taken:
        param_state = 3;
        break;
    }
}

} // namespace __zrb_m_gui
