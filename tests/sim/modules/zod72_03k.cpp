/*
 * Registers both type 13 behaviours: key records under custom id 72031, control under 2.
 */
#include "tests/sim/modules/zod72_03k.h"

namespace zrb_sim {

void behaviours_zod72_03k(behaviour_registry& r) {
    r.add_module<zod72_03k_behaviour>(13, 72031);
    r.add_module<zod72_03k_control_behaviour>(13, 2);
}

} // namespace zrb_sim
