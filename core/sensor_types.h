#pragma once

#include <QtGlobal>

// Types the sensor modules share with the axis indication widgets.

namespace __zrb_m_sensor {

#pragma pack(push, 1)
// One axis reading, the same in memory and on the wire (10 bytes).
struct __SENS_DATA_TYPEDEF {
    qint64 coordinate;
    quint16 status; // 0xFFFF: no reading
};
#pragma pack(pop)
static_assert(sizeof(__SENS_DATA_TYPEDEF) == 10, "an axis reading is 10 bytes on the wire");

// Coordinate system in which a coordinate is asked for or an offset set.
namespace __G_SYSTEM {
enum __TYPEDEF : quint8 {
    raw = 0,
    g52 = 1,
    g53 = 2,
    g54 = 3,
};
}

// Second base of the encoder-type sensor submodules (after CZRB_submodule_base): the number of
// position data bits the sensor delivers, 0 while unknown. The sensor module reaches it by a
// cross-cast from its submodule pointer; nobody deletes through it.
class CZRB_sensor_submodule_interface {
public:
    virtual int get_data_bits() { return 0; }

protected:
    CZRB_sensor_submodule_interface() = default;
    CZRB_sensor_submodule_interface(const CZRB_sensor_submodule_interface&) = default;
    CZRB_sensor_submodule_interface& operator=(const CZRB_sensor_submodule_interface&) = default;
    ~CZRB_sensor_submodule_interface() = default;
};

} // namespace __zrb_m_sensor

namespace __zrb_m_virtual_sensor {

// Status of one virtual sensor channel; values above `invalid` are shown as `invalid`.
namespace __VIRTUAL_AXIS_STATUS {
enum __TYPEDEF : quint8 {
    no_connection = 0,
    error = 1,
    normal = 2,
    wait_offset = 3,
    wait_ref_search_start = 4,
    wait_ref_search_stop = 5,
    wait_g_system = 6,
    invalid = 7,
};
}

} // namespace __zrb_m_virtual_sensor
