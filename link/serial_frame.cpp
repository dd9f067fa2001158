/*
 * Builds and checks serial frames. A CRC table computed at compile time drives crc16, build wraps
 * a packet with the address, the two codes and the CRC (low byte first), and parse undoes that for
 * one read.
 */
#include "link/serial_frame.h"

#include <cstring>

namespace serial_frame {

namespace {
struct crc_table {
    quint16 v[256];
    // Each entry is its byte index after eight shift-and-xor steps, so crc16 handles a whole byte
    // with one lookup.
    constexpr crc_table() : v() {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            v[i] = c;
        }
    }
};
constexpr crc_table table;
} // namespace

quint16 crc16(const quint8* data, int length) {
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = quint16(table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

QByteArray build(quint8 address, const quint8* packet, unsigned length) {
    // The frame is the packet plus three header bytes and two CRC bytes, so a 4-byte packet makes
    // a 9-byte frame.
    QByteArray frame(int(length) + 5, '\0');
    quint8* f = reinterpret_cast<quint8*>(frame.data());
    f[0] = address;
    f[1] = function_code;
    f[2] = sub_code;
    if (length > 0)
        std::memcpy(f + 3, packet, length);
    const quint16 crc = crc16(f, int(length) + 3);
    f[length + 3] = quint8(crc & 0xFF);
    f[length + 4] = quint8(crc >> 8);
    return frame;
}

int parse(const quint8* buf, int n, quint8 address, quint8* area) {
    const quint8 n8 = quint8(n); // a read of 256 bytes counts as 0 and fails below
    if (n <= 0 || n8 <= 4 || buf[0] != address || buf[1] != function_code || buf[2] != sub_code)
        return 0;
    // The CRC covers everything but the last two bytes. For example, a 9-byte read checks bytes 0
    // to 6 against byte 7 (low) and byte 8 (high).
    const quint16 crc = crc16(buf, n8 - 2);
    if (buf[n8 - 2] != (crc & 0xFF) || buf[n8 - 1] != (crc >> 8))
        return 0;
    // A valid 5-byte frame carries no packet, so area is left untouched and 0 is returned.
    if (n8 <= 5)
        return 0;
    std::memcpy(area, buf + 3, size_t(n8 - 5));
    return n8 - 5;
}

} // namespace serial_frame
