// Answer records for the inputs/outputs model, interleaved with its ticks: counts, bit arrays of
// any length, state changes; every box a window would read is read.
#include "core/event_log.h"
#include "core/link_context.h"
#include "modules/io/module_io.h"

#include <cstdint>
#include <vector>

namespace {
class fuzz_io : public __zrb_m_io::CZRB_io {
public:
    using CZRB_io::CZRB_io;
    void gui_update() override {
        for (int i = 0; i < 256; ++i)
            seen += int(input_bit(i)) + int(output_bit(i));
    }
    int seen = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static device_structure device;
    static link_context ctx;
    ctx.device = &device;
    ctx.tx.attach(ctx.tx_bytes, 255, true);
    fuzz_io m(quint16(data[0] << 8 | 3), &ctx, 0, nullptr);
    size_t pos = 1;
    event_log_entry e;
    while (pos + 2 <= size) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        a.command = data[pos];
        const size_t len = data[pos + 1];
        pos += 2;
        const size_t take = len <= size - pos ? len : size - pos;
        std::vector<quint8> payload(data + pos, data + pos + take); // exact size: overreads are caught
        pos += take;
        a.length = quint8(take);
        a.data = payload.empty() ? nullptr : payload.data();
        m.process_answer(a);
        m.periodic_request();
        m.gui_update();
        ctx.tx.attach(ctx.tx_bytes, 255, true);
        while (event_log::instance().take(e)) {
        }
    }
    return 0;
}
