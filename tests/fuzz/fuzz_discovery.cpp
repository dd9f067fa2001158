// Discovery fed arbitrary answers tick by tick, as the poll loop hands them over: device texts,
// counts and type words from the device, the factory building whatever they describe.
#include "core/discovery/device_investigator.h"
#include "core/event_log.h"
#include "core/link_context.h"

#include <QApplication>
#include <QTabWidget>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_discovery";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;

    link_context ctx;
    device_structure structure;
    ctx.device = &structure;
    QTabWidget tabs;
    auto* discovery = new Cdevice_invetigator(&ctx, &tabs, &structure.reserved);
    structure.add_module(discovery);
    discovery->start();

    // Each step: [module number][command][length][payload...], then one tick of every module.
    size_t pos = 0;
    event_log_entry e;
    int steps = 0;
    while (pos + 3 <= size && steps++ < 2000) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        const quint8 module = data[pos];
        a.command = data[pos + 1];
        const size_t len = data[pos + 2];
        pos += 3;
        const size_t take = len <= size - pos ? len : size - pos;
        std::vector<quint8> payload(data + pos, data + pos + take); // exact size: over-reads are caught
        pos += take;
        a.length = quint8(take);
        a.data = payload.empty() ? nullptr : payload.data();
        if (module < structure.modules.size() && structure.modules[module])
            structure.modules[module]->process_answer(a);
        ctx.tx.attach(ctx.tx_bytes, 255, true);
        for (int i = 0; i < structure.modules.size(); ++i)
            structure.modules[i]->periodic_request();
        while (event_log::instance().take(e)) {
        }
    }
    structure.delete_modules();
    return 0;
}
