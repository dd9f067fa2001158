/*
 * Builds module and submodule behaviours from factories keyed by type, variant and submodule code;
 * the default hooks of module_behaviour do nothing.
 */
#include "tests/sim/sim_behaviour.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

module_behaviour::~module_behaviour() = default;
void module_behaviour::tick(module_state&) {}
void module_behaviour::installed(device&, module_state&) {}

void behaviour_registry::add_module(quint8 type, factory make, quint32 variant) {
    // A module is keyed with submodule -1, which becomes 0 in the key, so submodule code c is
    // stored as c+1 and cannot clash with it.
    factories.insert(key(type, variant, -1), std::move(make));
}

void behaviour_registry::add_submodule(quint8 type, quint8 submodule_code, factory make, quint32 variant) {
    factories.insert(key(type, variant, submodule_code), std::move(make));
}

std::shared_ptr<module_behaviour> behaviour_registry::make(quint8 type, quint32 variant,
                                                           int submodule) const {
    // The exact variant is tried first, then `any` with the same submodule. A null factory that
    // was registered gives nullptr, just as no entry does.
    auto f = factories.constFind(key(type, variant, submodule));
    if (f == factories.constEnd())
        f = factories.constFind(key(type, any, submodule));
    if (f == factories.constEnd() || !f.value())
        return nullptr;
    return f.value()();
}

std::shared_ptr<module_behaviour> behaviour_registry::make_module(quint8 type, quint32 variant) const {
    return make(type, variant, -1);
}

std::shared_ptr<module_behaviour> behaviour_registry::make_submodule(quint8 type, quint32 variant,
                                                                     quint8 code) const {
    return make(type, variant, code);
}

void install_behaviours(device& d) {
    d.install(standard_behaviours());
}

} // namespace zrb_sim
