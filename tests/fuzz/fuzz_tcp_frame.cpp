// One read from a protocol-1 TCP socket, as the Ethernet link checks it.
#include "link/link_eth.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const quint8 address = data[0];
    const int n = int(size - 1 > 256 ? 256 : size - 1);
    auto* buf = new quint8[size_t(n ? n : 1)];
    std::memcpy(buf, data + 1, size_t(n));
    quint8 area[255];
    const int len = tcp_frame::parse(buf, n, address, area);
    if (len < 0 || len > 246 || (len > 0 && len != n - 9))
        __builtin_trap();
    delete[] buf;
    return 0;
}
