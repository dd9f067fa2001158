#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

// The positioner's discrete drive method (positioner submodule code 0): the widths of the brake
// zone and of the three braking zones before the target, in the axis's raw position units.
namespace __zrb_sm_positioner_discrete {

#pragma pack(push, 1)
struct positioner_discrete_settings {
    quint32 brake_zone = 0;
    quint32 braking_zone_1 = 0;
    quint32 braking_zone_2 = 0;
    quint32 braking_zone_3 = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(positioner_discrete_settings, 16);

class CZRB_sm_positioner_discrete : public __zrb_submodule::CZRB_submodule_base {
public:
    CZRB_sm_positioner_discrete(quint16 type_word, link_context* context, quint8 module_number,
                                void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    const positioner_discrete_settings& get_settings() const { return settings; }
    // True while the block is still to be fetched.
    bool settings_awaited() const { return settings_needed != 0; }

protected:
    positioner_discrete_settings settings;
};

} // namespace __zrb_sm_positioner_discrete
