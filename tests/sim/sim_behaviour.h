#pragma once

#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>

// How the simulated device plays each module: one behaviour object per module (and per submodule),
// holding that module's own typed state, made from a registry keyed by
// {module type code, model code or custom id, submodule code}.
namespace zrb_sim {

struct module_state;
struct request_record;
class device;

// Device side of one module's (or submodule's) own commands. handle() sees every record addressed
// to the module before the common handling (commands 3 to 12) and before the profile's canned
// answers; it gives true when it has answered (the answer carries the request's command code).
// A submodule's behaviour sees, while its submodule is the active one (the module's mode), the
// records its module's behaviour did not take; `module.mode` is its index.
class module_behaviour {
public:
    virtual ~module_behaviour();
    virtual bool handle(module_state& module, const request_record& request, QByteArray& answer_payload) = 0;
    // Once per request packet, before its records are handled (a submodule's only while active).
    virtual void tick(module_state& module);
    // Once every module of the device has its behaviour: for behaviours whose answers depend on the
    // other modules (the function remapping module lists their functions).
    virtual void installed(device& d, module_state& module);
};

class behaviour_registry {
public:
    static constexpr quint32 any = 0xFFFFFFFFu;
    using factory = std::function<std::shared_ptr<module_behaviour>()>;

    // `variant`: the device's model code for type 11, the custom id for type 13, `any` otherwise.
    void add_module(quint8 type, factory make, quint32 variant = any);
    void add_submodule(quint8 type, quint8 submodule_code, factory make, quint32 variant = any);
    template <class B> void add_module(quint8 type, quint32 variant = any) {
        add_module(
            type, [] { return std::make_shared<B>(); }, variant);
    }
    template <class B> void add_submodule(quint8 type, quint8 submodule_code, quint32 variant = any) {
        add_submodule(
            type, submodule_code, [] { return std::make_shared<B>(); }, variant);
    }

    // A new behaviour for a module / submodule: the exact variant first, then `any`; null: none.
    std::shared_ptr<module_behaviour> make_module(quint8 type, quint32 variant) const;
    std::shared_ptr<module_behaviour> make_submodule(quint8 type, quint32 variant, quint8 code) const;

private:
    static quint64 key(quint8 type, quint32 variant, int submodule) {
        return (quint64(type) << 48) | (quint64(quint16(submodule + 1)) << 32) | variant;
    }
    std::shared_ptr<module_behaviour> make(quint8 type, quint32 variant, int submodule) const;

    QHash<quint64, factory> factories;
};

// Every module behaviour built so far. Each file tests/sim/modules/<name>.cpp defines
// `void zrb_sim::behaviours_<name>(behaviour_registry&)`, which the build calls from here.
const behaviour_registry& standard_behaviours();

// Gives every module and submodule of the device its behaviour from standard_behaviours(). Used by
// zrb_sim_device, the tests' sessions and the window test fixture alike.
void install_behaviours(device& d);

} // namespace zrb_sim
