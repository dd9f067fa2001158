// Discovery fed arbitrary answers tick by tick, as the poll loop hands them over: device texts,
// counts, type words and custom ids from the device. The modules it finds are built as models
// without windows (the state machine is what is fuzzed here; the module windows are built by the
// soak test's discoveries), so that each input costs microseconds. Those models, placeholders
// that are off, queue nothing on their ticks: only discovery is ticked.
#include "core/dummy.h"
#include "core/event_log.h"
#include "core/link_context.h"
#include "discovery/device_investigator.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdint>

namespace {

__zrb_module::CZRB_module_interface* model_of(const Cdevice_invetigator::found_module& m) {
    auto* module = new __zrb_m_dummy::CZRB_dummy(m.type_word, m.context, m.number, m.owner_data);
    for (quint16 t : m.submodule_types)
        module->add_submodule(new __zrb_sm_dummy::CZRB_submodule_dummy(t, m.context, m.number, m.owner_data));
    return module;
}

answer_payload payload;
// Enough for a device of about a hundred modules; the rest of a longer input is ignored, so that
// each run stays short.
constexpr int max_steps = 400;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup_once();

    link_context ctx;
    device_structure structure;
    ctx.device = &structure;
    ctx.start_request();
    auto* discovery = new Cdevice_invetigator(&ctx, nullptr, &structure.reserved);
    discovery->set_model_builder(model_of);
    structure.add_module(discovery);
    discovery->start();

    // Each step: [module number][command][length][payload...], then a tick.
    size_t pos = 0;
    int steps = 0;
    while (pos + 3 <= size && steps++ < max_steps) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        const quint8 module = data[pos];
        a.command = data[pos + 1];
        const size_t len = data[pos + 2];
        pos += 3;
        const size_t take = len <= size - pos ? len : size - pos;
        a.data = payload.set(data + pos, take);
        a.length = quint8(take);
        pos += take;
        // Read-only access: the list grows inside the calls, so it is looked up each time.
        const QVector<__zrb_module::CZRB_module_interface*>& modules = structure.modules;
        if (module < modules.size() && modules.at(module))
            modules.at(module)->process_answer(a);
        ctx.start_request();
        discovery->periodic_request(); // always the last entry
        drain_log();
    }
    structure.delete_modules();
    release_log();
    return 0;
}
