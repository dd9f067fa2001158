#include "submodules/radio_sync/radio_sync.h"

#include "core/pacing.h"

#include <cstring>

namespace __zrb_sm_radio_sync {

namespace {

// Two counters shared by every object of the class: settings pacing and the debug rotation.
using settings_pacer = pacer<CZRB_sm_radio_sync, 0>;
using debug_cycle = class_tick_counter<CZRB_sm_radio_sync, 1>;

constexpr quint8 accepted = 0xF0;
constexpr int wait_limit = 10;

// n little-endian 16-bit values, taken only at exactly 2n bytes.
template <class T> bool take_values(const command_data& answer, int n, int offset, T* out) {
    if (n > max_devices || answer.length != offset + 2 * n || (answer.length > 0 && !answer.data))
        return false;
    if (n > 0)
        std::memcpy(out, answer.data + offset, size_t(2 * n));
    return true;
}

} // namespace

CZRB_sm_radio_sync::CZRB_sm_radio_sync(quint16 type_word, link_context* context, quint8 module_number,
                                       void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Синхро"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = sizeof(radio_sync_settings);
}

int CZRB_sm_radio_sync::list_answer() const {
    return qMin(2 * qMax(max_devices, device_count()), zrb_records::largest_answer(context) - 4);
}

void CZRB_sm_radio_sync::request_settings() {
    // The block is asked for in every phase: a device that never tells its placement limit can
    // still be read. After that read has failed, the limit is asked for once more beside it.
    if (phase == stopped)
        queue(65);
    CZRB_submodule_base::request_settings();
}

void CZRB_sm_radio_sync::process_answer(const command_data& answer) {
    const int n = device_count();
    switch (answer.command) {
    case 60:
        take_values(answer, n, 0, total_errors);
        break;
    case 61:
        take_values(answer, n, 0, series_errors);
        break;
    case 62:
        report_answer(answer, QStringLiteral("счетчики ошибок сброшены"),
                      QStringLiteral("в сбросе счетчиков ошибок отказано"));
        break;
    case 63:
        exchange = answer.length == 1 && answer.data && answer.data[0] == accepted ? fetch_values : idle;
        break;
    case 64:
        if (take_values(answer, n, 4, quality)) {
            quality_kind = answer.data[0];
            std::memcpy(valid_mask, answer.data + 1, sizeof valid_mask);
            if (quality_kind > 1)
                std::memset(valid_mask, 0, sizeof valid_mask);
            exchange = idle;
        }
        break;
    case 65:
        if (answer.length == 1 && answer.data) {
            placement_limit = answer.data[0];
            phase = limit_known;
            limit_resent = false;
        }
        break;
    case 9:
        take_settings(answer, &settings, quint8(sizeof settings));
        break;
    default:
        standard_answer(answer);
        break;
    }
}

void CZRB_sm_radio_sync::periodic_request() {
    if (settings_step() && debug_page_shown)
        debug_step();
}

// The settings phases; false when the tick ends here (waiting for 65, or given up).
bool CZRB_sm_radio_sync::settings_step() {
    if (settings_needed) {
        switch (phase) {
        case start:
            phase = ask_limit;
            break;
        case ask_limit:
            if (queue(65))
                phase = await_limit;
            break;
        case await_limit:
            if (++settings_wait >= wait_limit) {
                // A read: asked once more before the fetch fails.
                phase = limit_resent ? stopped : ask_limit;
                if (phase == stopped)
                    log_fetch_failed();
                limit_resent = true;
                settings_wait = 0;
            }
            return false;
        case limit_known:
            if (settings_pacer::every(4, 0))
                fetch_settings();
            break;
        default:
            return false;
        }
    }
    settings_wait = 0;
    return true;
}

// 63, 60, 61, 64, 60, 61, 63 ... The rotation reads the counter unsigned: it never turns
// negative, so the polling never stalls however long the program runs. It moves on only when the
// tick's request went out: one left out for lack of room is asked again on the next tick.
void CZRB_sm_radio_sync::debug_step() {
    switch (quint32(debug_cycle::value()) % 3) {
    case 1:
        if (queue(60, nullptr, 0, list_answer()))
            debug_cycle::advance();
        break;
    case 2:
        if (queue(61, nullptr, 0, list_answer()))
            debug_cycle::advance();
        break;
    default:
        switch (exchange) {
        case idle: {
            const quint8 kind = quint8((requested_kind + 1) % 2);
            if (!queue(63, &kind, 1))
                break;
            requested_kind = kind;
            exchange = await_kind;
            debug_wait = 0;
            debug_cycle::advance();
            break;
        }
        case await_kind:
            // The rotation waits here: 60 and 61 pause until the answer or the time-out.
            if (++debug_wait >= wait_limit)
                exchange = idle;
            break;
        default:
            // Repeated every third tick until an answer of the right length comes.
            if (!queue(64, nullptr, 0, 4 + list_answer()))
                break;
            debug_wait = 0;
            debug_cycle::advance();
            break;
        }
        break;
    }
}

void CZRB_sm_radio_sync::reset_error_counters() {
    // A user's command: it may take room held for a waiting read; when it cannot go out it is
    // dropped without a line.
    if (queue(62, nullptr, 0, zrb_records::short_answer, link_context::user))
        log(QStringLiteral("запрос обнуления счетчиков ошибок"), 0);
}

} // namespace __zrb_sm_radio_sync
