#include "modules/comm/comm_module.h"

namespace __zrb_m_comm {

void CZRB_comm_module::process_answer(const command_data& answer) {
    // 3 to 8 are the module's (7 and 8 included: no submodule takes them), the rest the submodule's.
    standard_answer(answer);
}

void CZRB_comm_module::periodic_request() {
    submodule_tick();
}

__zrb_submodule::CZRB_submodule_interface* CZRB_comm_module::active_submodule_object() const {
    return active_submodule < submodules.size() ? submodules[active_submodule] : nullptr;
}

} // namespace __zrb_m_comm
