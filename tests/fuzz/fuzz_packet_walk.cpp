// A received answer packet walked record by record, as the poll tick does.
#include "core/packet.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 255)
        return 0;
    // the receive area is 255 bytes, but only `size` of them were received
    quint8 area[255];
    std::memset(area, 0xEE, sizeof area);
    std::memcpy(area, data, size);
    packet_buffer rx;
    rx.attach(area, quint16(size), false);
    command_data c;
    quint8 module;
    int records = 0;
    while (rx.has_records() && rx.read_record(c, module)) {
        if (c.data < area || c.data + c.length > area + size)
            __builtin_trap();
        for (int i = 0; i < c.length; ++i)
            (void)*static_cast<const volatile quint8*>(c.data + i);
        if (++records > 255)
            __builtin_trap();
    }
    return 0;
}
