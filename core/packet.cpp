/*
 * Writes records into, and reads them back out of, a byte area owned by the caller. Byte 0 counts
 * the records and position is the cursor for the next write or read. attach resets the cursor to 1
 * and must come before either side.
 */
#include "core/packet.h"

#include <cstring>

void packet_buffer::attach(quint8* new_area, quint16 new_capacity, bool clear) {
    area = new_area;
    if (new_capacity < 1)
        new_capacity = 1;
    capacity = qMin<quint16>(new_capacity, max_size);
    position = 1;
    if (clear && area)
        area[0] = 0;
}

bool packet_buffer::add_record(quint8 module, quint8 command) {
    return add_record(module, command, nullptr, 0);
}

bool packet_buffer::add_record(quint8 module, quint8 command, const quint8* payload, quint8 length) {
    // A record takes its payload plus three header bytes. For example, position 250 with 2 payload
    // bytes needs 255: it fits at capacity 255 and is refused at 254.
    if (!area || int(position) + int(length) + 3 > int(capacity))
        return false;
    quint8* p = area + position;
    p[0] = quint8(length + 3);
    p[1] = module;
    p[2] = command;
    if (length > 0 && payload)
        std::memcpy(p + 3, payload, length);
    else if (length > 0)
        std::memset(p + 3, 0, length);
    position = quint8(position + length + 3);
    ++area[0];
    return true;
}

bool packet_buffer::read_record(command_data& out, quint8& module) {
    if (!has_records())
        return false;
    const int pos = position;
    const int limit = capacity;
    // The length byte is checked before use, so a short or corrupt packet cannot make the walk
    // read past the received bytes.
    if (pos + 3 > limit || area[pos] < 3 || pos + area[pos] > limit) {
        area[0] = 0; // malformed or truncated: nothing after this point is trusted
        return false;
    }
    const quint8 len = area[pos];
    module = area[pos + 1];
    out.command = area[pos + 2];
    out.length = quint8(len - 3);
    out.data = area + pos + 3;
    position = quint8(pos + len);
    --area[0];
    return true;
}
