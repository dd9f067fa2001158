#pragma once

// A fuzz target from a model class in one line: arbitrary answers and ticks handed to one module or
// submodule model as the poll loop would hand them.
//
//   ZRB_FUZZ_MODEL(__zrb_m_io::CZRB_io, 0x0B03, ctx, 0, nullptr)     // the constructor's arguments;
//                                                                     // `ctx` is the link_context*
// or, without writing a file, in tests/fuzz/targets/<name>.cmake:
//   zrb_add_model_fuzzer(fuzz_io HEADER modules/io/io.h CLASS __zrb_m_io::CZRB_io
//                        ARGS "0x0B03, ctx, 0, nullptr" LIBS zrb_mod_io)
//
// Input, step after step: [command][length][payload: length bytes][control]. The answer goes to
// process_answer as an exact-size copy (a read past it is caught); control bits 0-1 give 0 to 3
// ticks (periodic_request, then gui_update), bit 2 leaves only control & 0x38 bytes free in the
// transmit packet before them (the full-packet paths), bit 6 makes the model's module not the
// shown one. The module's number is 0. With actions (ZRB_FUZZ_MODEL_ACTIONS), control bit 7 presses
// one of the window's buttons instead of handing the answer: `act(model, command byte)`.
#include "core/event_log.h"
#include "core/link_context.h"
#include "tests/fuzz/fuzz_support.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zrb_fuzz {

// A model class whose window is not there: its refresh does nothing.
template <class M> class testable final : public M {
public:
    using M::M;
    void gui_update() override {}
};

inline void application() {
    static QApplication* app = [] {
        fuzz_setup_once(); // no time-zone file look-up per log message
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_model";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

template <class M, class Make, class Act>
int run_model(const uint8_t* data, size_t size, Make make, Act act) {
    application();
    link_context ctx;
    device_structure structure;
    ctx.device = &structure;
    ctx.connection_state = link_context::connected;
    ctx.start_request();
    std::unique_ptr<M> model(make(&ctx));
    static const quint8 filler[251] = {};
    event_log_entry e;
    size_t pos = 0;
    int steps = 0;
    while (pos + 2 <= size && steps++ < 4000) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        a.command = data[pos];
        const size_t len = data[pos + 1];
        pos += 2;
        const size_t take = len <= size - pos ? len : size - pos;
        std::vector<quint8> payload(data + pos, data + pos + take);
        pos += take;
        const quint8 control = pos < size ? data[pos++] : 1;
        a.length = quint8(take);
        a.data = payload.empty() ? nullptr : payload.data();
        structure.current_module = (control & 0x40) ? 1 : 0;
        if (control & 0x80)
            act(*model, a.command);
        else
            model->process_answer(a);
        for (int t = 0; t < (control & 3); ++t) {
            ctx.start_request();
            if (control & 4) {
                const int room = int(packet_buffer::max_size) - 1 - (control & 0x38) - 3;
                if (room >= 0)
                    ctx.tx.add_record(255, 255, filler, quint8(room));
            }
            model->periodic_request();
            model->gui_update();
        }
        while (event_log::instance().take(e)) {
        }
    }
    return 0;
}

template <class M, class Make> int run_model(const uint8_t* data, size_t size, Make make) {
    return run_model<M>(data, size, make, [](M&, quint8) {});
}

} // namespace zrb_fuzz

#define ZRB_FUZZ_MODEL(Class, ...)                                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                                \
        return zrb_fuzz::run_model<zrb_fuzz::testable<Class>>(data, size, [](link_context* ctx) {            \
            (void)ctx;                                                                                       \
            return new zrb_fuzz::testable<Class>(__VA_ARGS__);                                               \
        });                                                                                                  \
    }

// As ZRB_FUZZ_MODEL, with the window's buttons: Actions is a callable (Class& m, quint8 which).
#define ZRB_FUZZ_MODEL_ACTIONS(Class, Actions, ...)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                                \
        return zrb_fuzz::run_model<zrb_fuzz::testable<Class>>(                                               \
            data, size,                                                                                      \
            [](link_context* ctx) {                                                                          \
                (void)ctx;                                                                                   \
                return new zrb_fuzz::testable<Class>(__VA_ARGS__);                                           \
            },                                                                                               \
            Actions);                                                                                        \
    }

// The same with one expression of `m` (the model) and `which` (the command byte) for the buttons.
#define ZRB_FUZZ_MODEL_BUTTONS(Class, Press, ...)                                                            \
    ZRB_FUZZ_MODEL_ACTIONS(                                                                                  \
        Class, [](Class& m, quint8 which) { (void)Press; }, __VA_ARGS__)
