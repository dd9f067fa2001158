/*
 * Drives the mathematics module over the link. periodic_request moves init_state from the
 * parameter query (command 22) to the paced settings fetch. On ticks it does not spend waiting,
 * and while the tab is shown, it polls the selected result (command 21). process_answer stores
 * each answer in the fields the window reads and moves init_state on when the parameters arrive.
 * compile_formula converts into a copy, so only a successful conversion touches the program.
 */
#include "modules/math/math_module.h"

#include "core/pacing.h"
#include "core/wire.h"

namespace __zrb_m_math {

CZRB_math::CZRB_math(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Математический"), type_word, 10, context, module_number, owner_data) {
    // A settings answer is expected to carry the whole block, 232 bytes.
    settings_answer_size = int(sizeof program);
}

void CZRB_math::periodic_request() {
    if (state != 0)
        return;
    if (settings_needed == 1) {
        switch (init_state) {
        case fetch_not_started:
            // The first tick only marks the query due; the query goes out on the next tick.
            init_state = fetch_due;
            break;
        case fetch_due:
            // Turned away for lack of answer room, it stays due and goes out on a later tick.
            if (queue(22, nullptr, 0, 3)) {
                if (restart_pending)
                    log(QStringLiteral("обновление настроек модуля..."), 0);
                restart_pending = false;
                parameters_wait.sent();
                init_state = fetch_waiting;
            }
            break;
        case fetch_done:
            request_settings_paced<CZRB_math>(*this, true, 4, 0);
            break;
        case fetch_failed:
            return;
        default:
            // One lost answer is asked for once more before the fetch fails.
            wait_ticks = quint16(parameters_wait.waited() + 1);
            // Reaching the limit means the fetch failed; an idle wait means the answer was lost,
            // so the query is due again.
            if (parameters_wait.tick(*this))
                init_state = fetch_failed;
            else if (parameters_wait.idle())
                init_state = fetch_due;
            return;
        }
    }
    wait_ticks = 0;
    if (is_shown())
        queue(21, &selected_result, 1, 10);
}

void CZRB_math::request_settings() {
    // Only a failed fetch restarts from the parameters: the wait is cleared, and restart_pending
    // makes the query log its line when it is sent.
    if (init_state != fetch_failed) {
        CZRB_module_base::request_settings();
        return;
    }
    parameters_wait.reset();
    restart_pending = true;
    init_state = fetch_due;
}

void CZRB_math::apply_settings() {
    set_settings(block_bytes(program), sizeof program);
}

void CZRB_math::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        standard_answer(answer);
        break;
    case 7:
        if (take_settings(answer, &program, sizeof program))
            listing_pending = 1;
        break;
    case 21: {
        // The answer is the 8-byte result followed by the 2-byte status, so 8 + 2 = 10 bytes.
        if (answer.length != 10)
            break;
        block_reader r(answer);
        r.le(result);
        r.le(status);
        break;
    }
    case 22:
        // Any answer ends the wait, even a malformed one; a malformed answer only makes the query
        // due again.
        parameters_wait.take();
        if (answer.length == 3 && answer.data) {
            result_count = answer.data[0];
            device_axes = answer.data[1];
            sync_axes = answer.data[2];
            init_state = fetch_done;
            log(QStringLiteral("параметры модуля получены"), 2);
        } else {
            init_state = fetch_due; // asked again on the next tick
        }
        break;
    default:
        break;
    }
}

bool CZRB_math::compile_formula(const QByteArray& text) {
    math_program candidate = program;
    if (!compiler.convert(candidate, text))
        return false;
    program = candidate;
    listing_pending = 1;
    return true;
}

} // namespace __zrb_m_math
