// A stream of answer records handed to a module with submodules, interleaved with its ticks:
// the common answer handling, state and mode bookkeeping and the hand-on to the submodules.
#include "core/dummy.h"
#include "core/event_log.h"
#include "core/link_context.h"
#include "core/module_base.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
class fuzz_module : public __zrb_module::CZRB_module_base {
public:
    fuzz_module(link_context* ctx) : CZRB_module_base("fuzz", 0x0A01, 10, ctx, 0, nullptr) {}
    void process_answer(const command_data& a) override { standard_answer(a, block, sizeof block); }
    void periodic_request() override { submodule_tick(); }
    void gui_update() override {}
    quint8 block[17] = {};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static link_context ctx;
    ctx.tx.attach(ctx.tx_bytes, 255, true);
    fuzz_module m(&ctx);
    for (int i = 0; i < 3; ++i)
        m.add_submodule(new __zrb_sm_dummy::CZRB_submodule_dummy(quint16(i), &ctx, 0, nullptr));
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
        m.process_answer(a);
        m.periodic_request();
        ctx.tx.attach(ctx.tx_bytes, 255, true);
        while (event_log::instance().take(e)) {
        }
    }
    return 0;
}
