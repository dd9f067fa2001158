// The first byte is the module version; then answer records for the inputs/outputs model, interleaved with
// its ticks: counts, bit arrays of any length, state changes; every box the window reads is read (one per
// input and output the counts give, whatever length the bit arrays came with).
#include "core/event_log.h"
#include "core/link_context.h"
#include "modules/io/module_io.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>

namespace {
class fuzz_io : public __zrb_m_io::CZRB_io {
public:
    using CZRB_io::CZRB_io;
    void gui_update() override {
        for (int i = 0; i < get_input_count(); ++i)
            seen += int(input_bit(i));
        for (int i = 0; i < get_output_count(); ++i)
            seen += int(output_bit(i));
    }
    int seen = 0;
};

answer_payload payload;
constexpr int max_records = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup_once();
    if (size < 1)
        return 0;
    const quint8 version = data[0];
    static device_structure device;
    static link_context ctx;
    ctx.device = &device;
    ctx.start_request();
    {
        fuzz_io m(quint16(version << 8 | 3), &ctx, 0, nullptr);
        for_each_answer(data, size, 1, payload, max_records, [&](const command_data& a) {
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
