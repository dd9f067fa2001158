#pragma once

#include "core/awaited_answer.h"
#include "core/module_base.h"
#include "core/wire.h"
#include "modules/math/formula_compiler.h"
#include "modules/math/math_program.h"

#include <QByteArray>

namespace __zrb_m_math {

ZRB_WIRE_BLOCK(math_program, 232);

// The mathematics module (type 12): fetches how many results the module offers and how many axes
// the device and its synchronisation have (command 22), keeps the program as its settings block
// (commands 7 and 8), compiles formulas into it and, while its tab is shown, polls the selected
// result (command 21) on every tick.
class CZRB_math : public __zrb_module::CZRB_module_base {
public:
    // init_state
    enum { fetch_not_started = 0, fetch_due = 1, fetch_waiting = 2, fetch_done = 3, fetch_failed = 4 };
    static constexpr int fetch_wait_limit = 10;

    CZRB_math(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {}
    // "Обновить": after a failed parameter fetch it starts the fetch again from the parameters.
    void request_settings() override;

    // Writes the program ("Установить") at any time. Once the device's own has been read, its
    // reserved byte goes back as it came; before that the byte is 0.
    void apply_settings();

    // Compiles `text` (Latin-1, ends at its first zero byte) into the program. Only a successful
    // conversion replaces the program and marks the listing for redrawing; a rejected text leaves
    // the program, and what the screen lists of it, as they were.
    bool compile_formula(const QByteArray& text);

    const math_program& get_program() const { return program; }

protected:
    qint32 init_state = fetch_not_started;
    quint16 wait_ticks = 0;
    formula_compiler compiler;
    math_program program; // byte 151 is 0 until the device sends its block
    qint64 result = 0;
    quint16 status = 0;
    quint8 result_count = 0;
    quint8 device_axes = 0;
    quint8 sync_axes = 0;
    quint8 listing_pending = 0;
    quint8 selected_result = 0;
    awaited_answer parameters_wait = awaited_answer::read();
    bool restart_pending = false; // the fetch was started again: its line goes out with its query
};

} // namespace __zrb_m_math
