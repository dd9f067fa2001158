// The mathematics model fed a stream of answer records, poll ticks and formula conversions: answer
// lengths the device chooses, the parameter fetch and the compiler's copy-on-success.
#include "core/event_log.h"
#include "core/link_context.h"
#include "modules/math/math_module.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static link_context ctx;
    static device_structure structure;
    ctx.device = &structure;
    ctx.start_request();
    structure.current_module = 0;
    __zrb_m_math::CZRB_math m(0x0A0C, &ctx, 0, nullptr);
    size_t pos = 0;
    event_log_entry e;
    // [what][command][length][payload]: what 0 an answer, 1 a formula, 2 to 3 ticks
    while (pos + 3 <= size) {
        const quint8 what = data[pos] % 4;
        const quint8 command = data[pos + 1];
        const size_t len = data[pos + 2];
        pos += 3;
        const size_t take = len <= size - pos ? len : size - pos;
        // an exact-size copy, so a read past the payload is caught
        std::vector<quint8> payload(data + pos, data + pos + take);
        pos += take;
        if (what == 0) {
            command_data a;
            a.kind = packet_buffer::answer_kind;
            a.command = command;
            a.length = quint8(take);
            a.data = payload.empty() ? nullptr : payload.data();
            m.process_answer(a);
        } else if (what == 1) {
            const __zrb_m_math::math_program before = m.get_program();
            const bool ok = m.compile_formula(
                QByteArray(reinterpret_cast<const char*>(payload.data()), int(payload.size())));
            if (!ok && std::memcmp(&before, &m.get_program(), sizeof before) != 0)
                __builtin_trap(); // a rejected formula must leave the program as it was
        } else {
            m.periodic_request();
            ctx.start_request();
        }
        while (event_log::instance().take(e)) {
        }
    }
    return 0;
}
