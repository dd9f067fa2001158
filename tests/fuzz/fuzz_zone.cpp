// A stream of answer records and user actions handed to the zones model: the count fetch, the table load and
// write. Each step: [command][length][payload]; command 0xFF presses the write button, 0xFE the read button;
// every step ends with a tick.
#include "core/event_log.h"
#include "core/link_context.h"
#include "modules/zone/zone.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static link_context ctx;
    ctx.tx.attach(ctx.tx_bytes, 255, true);
    __zrb_m_zone::CZRB_zone m(0x0B09, &ctx, 0, nullptr);
    size_t pos = 0;
    event_log_entry e;
    while (pos + 2 <= size) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        a.command = data[pos];
        const size_t len = data[pos + 1];
        pos += 2;
        const size_t take = len <= size - pos ? len : size - pos;
        // an exact-size copy, so a read past the payload is caught
        std::vector<quint8> payload(data + pos, data + pos + take);
        pos += take;
        a.length = quint8(take);
        a.data = payload.empty() ? nullptr : payload.data();
        if (a.command == 0xFF)
            m.apply_settings();
        else if (a.command == 0xFE)
            m.request_settings();
        else
            m.process_answer(a);
        m.periodic_request();
        ctx.tx.attach(ctx.tx_bytes, 255, true);
        while (event_log::instance().take(e)) {
        }
    }
    return 0;
}
