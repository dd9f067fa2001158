/*
 * Turns a link's request and answer ceilings into the most payload one record carries each way. A
 * null link or context counts as the full packet buffer. Each fits check rejects a negative size.
 */
#include "core/record_ceiling.h"

#include "core/link_context.h"
#include "link/link_base.h"

namespace record_ceiling {

namespace {
int payload(int ceiling) {
    // Example: a ceiling of 2 is bounded to 2, and 2 minus the 4 overhead bytes is -2, which qMax
    // raises to 0. A ceiling above the buffer counts as the buffer.
    return qMax(0, qBound(1, ceiling, int(packet_buffer::max_size)) - record_overhead);
}
} // namespace

int request_payload(const link_base* link) {
    return payload(link ? link->max_request_size() : int(packet_buffer::max_size));
}

int answer_payload(const link_base* link) {
    return payload(link ? link->max_answer_size() : int(packet_buffer::max_size));
}

int of(const link_base* link) {
    return qMin(request_payload(link), answer_payload(link));
}

int of(const link_context* context) {
    return of(context ? context->link : nullptr);
}

bool fits(const link_context* context, int size) {
    return size >= 0 && size <= of(context);
}

bool fits_request(const link_context* context, int size) {
    return size >= 0 && size <= request_payload(context ? context->link : nullptr);
}

bool fits_answer(const link_context* context, int size) {
    return size >= 0 && size <= answer_payload(context ? context->link : nullptr);
}

} // namespace record_ceiling
