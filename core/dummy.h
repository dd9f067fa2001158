#pragma once

#include "core/module_base.h"
#include "core/submodule_base.h"

// Placeholders for module and submodule types that have no model: named "Неизвестный", they take
// part in the poll loop but ignore ticks and answers. Neither is a widget; a module releases its
// placeholder submodules with itself (CZRB_module_base).

namespace __zrb_m_dummy {

class CZRB_dummy : public __zrb_module::CZRB_module_base {
public:
    CZRB_dummy(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
};

} // namespace __zrb_m_dummy

namespace __zrb_sm_dummy {

class CZRB_submodule_dummy : public __zrb_submodule::CZRB_submodule_base {
public:
    CZRB_submodule_dummy(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
};

} // namespace __zrb_sm_dummy
