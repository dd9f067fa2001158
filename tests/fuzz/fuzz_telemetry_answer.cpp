// Answer records for the telemetry model, interleaved with its ticks: the description fetch in
// any order, counts, texts and values of any length; every text a window would show is made.
#include "core/event_log.h"
#include "core/link_context.h"
#include "modules/telemetry/module_telemetry.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>

namespace {
class fuzz_telemetry : public __zrb_m_telemetry::CZRB_telemetry {
public:
    using CZRB_telemetry::CZRB_telemetry;
    void gui_update() override {
        for (int i = 0; i < channel_count; ++i)
            shown += value_text(values.value(i), decimals.value(i)).size() + names.value(i).size() +
                     units.value(i).size();
    }
    qint64 shown = 0;
};

answer_payload payload;
constexpr int max_records = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup_once();
    static device_structure device;
    static link_context ctx;
    ctx.device = &device;
    ctx.start_request();
    {
        fuzz_telemetry m(0x0A08, &ctx, 0, nullptr);
        for_each_answer(data, size, 0, payload, max_records, [&](const command_data& a) {
            m.process_answer(a);
            m.periodic_request();
            m.gui_update();
            ctx.start_request();
            drain_log();
        });
    }
    release_log();
    return 0;
}
