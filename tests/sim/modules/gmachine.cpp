/*
 * Registers gmachine_behaviour under code 7 in the behaviour registry.
 */
#include "tests/sim/modules/gmachine.h"

namespace zrb_sim {

void behaviours_gmachine(behaviour_registry& r) {
    r.add_module<gmachine_behaviour>(7);
}

} // namespace zrb_sim
