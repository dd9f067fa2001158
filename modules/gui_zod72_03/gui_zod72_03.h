#pragma once

#include "core/module_base.h"
#include "modules/gui_zod41m/screen_mirror.h"

namespace __zrb_m_gui {

// The GUI module of the console with a 128 x 64 screen (model code 2072): it asks the screen
// geometry once, then, while the console dialog is open, streams the screen (21) on every second
// tick. No settings, layout or strings.
class CZRB_gui_zod72_03 : public __zrb_module::CZRB_module_base {
public:
    static constexpr int wait_limit = 10;

    CZRB_gui_zod72_03(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;

    // 0 start, 1 geometry to ask, 2 waiting for it, 3 geometry known, 4 fetch failed (until the
    // module is switched on again).
    qint32 param_state = 0;
    quint16 wait_counter = 0;
    screen_mirror mirror;
    quint8 panel_open = 0;

    // Paces the screen requests of every object of this class (ticks with an open dialog only).
    static quint32 screen_poll_toggle;

private:
    void take_geometry(const command_data& answer);
    void give_up();

    bool resent = false; // the geometry query awaited now has been sent a second time
};

} // namespace __zrb_m_gui
