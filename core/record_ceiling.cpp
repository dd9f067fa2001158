#include "core/record_ceiling.h"

#include "core/link_context.h"
#include "link/link_base.h"

namespace record_ceiling {

int of(const link_base* link) {
    const int request = link ? link->max_request_size() : int(packet_buffer::max_size);
    const int answer = link ? link->max_answer_size() : int(packet_buffer::max_size);
    return qMax(0, qMin(request - request_overhead, answer - answer_overhead));
}

int of(const link_context* context) {
    return of(context ? context->link : nullptr);
}

bool fits(const link_context* context, int size) {
    return size >= 0 && size <= of(context);
}

} // namespace record_ceiling
