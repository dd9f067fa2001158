#pragma once

#include <QtGlobal>

// One record as a module sees it. For answers `data` points into the receive
// area and is valid only during the process_answer call that gets it.
struct command_data {
    quint8 command = 0;
    quint8 kind = 0; // never on the wire: answers carry 0x0F, requests are not looked at
    quint8 length = 0;
    const quint8* data = nullptr;
};

// Builds a packet in, or walks a packet out of, a byte area owned by somebody else.
// Byte 0 of the area counts the records; each record is [L = payload + 3][module][command][payload].
class packet_buffer {
public:
    static constexpr quint16 max_size = 255;
    static constexpr quint8 answer_kind = 0x0F;

    packet_buffer() = default;

    // `capacity` is how many bytes of the area the packet may use (at most 255). On the
    // receive side it is the number of bytes actually received, which bounds the walk.
    void attach(quint8* area, quint16 capacity, bool clear);

    bool add_record(quint8 module, quint8 command);
    bool add_record(quint8 module, quint8 command, const quint8* payload, quint8 length);

    // Reads the record at `position` into `out` and its module number into `module`.
    // A record that cannot be read whole from the bytes the packet holds (length byte
    // below 3, running past `capacity`) ends the walk: the count byte is set to 0 and
    // the result is false. Records before it have been delivered already.
    bool read_record(command_data& out, quint8& module);

    bool has_records() const { return area != nullptr && area[0] != 0; }
    quint8 length() const { return position; }
    quint8* data() const { return area; }
    quint16 get_capacity() const { return capacity; }

private:
    quint8* area = nullptr;
    quint16 capacity = 1;
    quint8 position = 1;
};
