// One read from a serial port or protocol-0 TCP socket, as the link checks it.
#include "link/serial_frame.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const quint8 address = data[0];
    const int n = int(size - 1 > serial_frame::max_read ? serial_frame::max_read : size - 1);
    // exact-size copy so any over-read past the bytes received is caught
    auto* buf = new quint8[size_t(n ? n : 1)];
    std::memcpy(buf, data + 1, size_t(n));
    quint8 area[255];
    const int len = serial_frame::parse(buf, n, address, area);
    if (len < 0 || len > 250 || (len > 0 && len != n - 5))
        __builtin_trap();
    delete[] buf;
    return 0;
}
