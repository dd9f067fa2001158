// A stream of answer records handed to a module with submodules, interleaved with its ticks:
// the common answer handling, state and mode bookkeeping and the hand-on to the submodules.
// An input holds at most `max_records` records (the rest is ignored): every state of the module
// is reached in a few, and a bounded input keeps each run short.
#include "core/dummy.h"
#include "core/event_log.h"
#include "core/link_context.h"
#include "core/module_base.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>

namespace {
class fuzz_module : public __zrb_module::CZRB_module_base {
public:
    explicit fuzz_module(link_context* ctx) : CZRB_module_base(name_text(), 0x0A01, 10, ctx, 0, nullptr) {}
    static const QString& name_text() {
        static const QString text = QStringLiteral("fuzz");
        return text;
    }
    void process_answer(const command_data& a) override { standard_answer(a, block, sizeof block); }
    void periodic_request() override { submodule_tick(); }
    void gui_update() override {}
    quint8 block[17] = {};
};

answer_payload payload;
constexpr int max_records = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup_once();
    static link_context ctx;
    ctx.start_request();
    {
        fuzz_module m(&ctx);
        for (int i = 0; i < 3; ++i)
            m.add_submodule(new __zrb_sm_dummy::CZRB_submodule_dummy(quint16(i), &ctx, 0, nullptr));
        for_each_answer(data, size, 0, payload, max_records, [&](const command_data& a) {
            m.process_answer(a);
            m.periodic_request();
            ctx.start_request();
            drain_log();
        });
    }
    release_log();
    return 0;
}
