#pragma once

#include "core/module_base.h"

namespace __zrb_submodule {
class CZRB_submodule_interface;
}

namespace __zrb_m_comm {

// What the Ethernet, RS-485 and radio models share: no settings of their own, only the on/off
// state and the protocol submodule that runs (the mode). The common answers 3 to 8 stop here;
// everything else goes to the submodule at the active index, and the submodule gets the tick
// while the module is on and its mode has been reported.
class CZRB_comm_module : public __zrb_module::CZRB_module_base {
public:
    CZRB_comm_module(const QString& name, quint16 type_word, quint8 supported_version, link_context* context,
                     quint8 module_number, void* owner_data)
        : CZRB_module_base(name, type_word, supported_version, context, module_number, owner_data) {}

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // True once answer 5 has named the mode since the module was last switched on.
    bool mode_selected() const { return submodule_selected != 0; }
    // The submodule at the active index; null when the mode names none.
    __zrb_submodule::CZRB_submodule_interface* active_submodule_object() const;
};

} // namespace __zrb_m_comm
