#pragma once

#include "core/packet.h"

#include <QByteArray>
#include <cstring>
#include <type_traits>

// Fields of the device's blocks. Blocks are little-endian; the Modbus frames of the RS-485 console
// are big-endian, hence be().

// A fixed wire block is a packed struct held in memory exactly in wire order:
//
//   #pragma pack(push, 1)
//   struct io_settings { quint8 mode; quint16 filter; quint32 mask; };
//   #pragma pack(pop)
//   ZRB_WIRE_BLOCK(io_settings, 7);
//
// Its multi-byte fields are in the machine's order, which is the wire's on every machine we build for.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "wire blocks are kept as packed little-endian structs");
#define ZRB_WIRE_BLOCK(T, bytes)                                                                             \
    static_assert(sizeof(T) == (bytes) && std::is_trivially_copyable<T>::value &&                            \
                      std::is_standard_layout<T>::value,                                                     \
                  #T " must be a packed " #bytes "-byte block")

// Takes an answer of exactly sizeof(T) bytes into `block`; any other length leaves it untouched.
template <class T> bool take_block(const command_data& answer, T& block) {
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= 255, "not a wire block");
    if (answer.length != sizeof(T) || !answer.data)
        return false;
    std::memcpy(&block, answer.data, sizeof(T));
    return true;
}
// The bytes of a block, for set_settings / add_record.
template <class T> const quint8* block_bytes(const T& block) {
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= 255, "not a wire block");
    return reinterpret_cast<const quint8*>(&block);
}

// Reads fields one after another from bytes that came from the device. A read past the end fails,
// leaves its output untouched and fails every later read too, so a sequence of reads can be checked
// once at the end:
//
//   block_reader r(answer);
//   quint8 count = 0; quint16 word = 0;
//   r.le(count); r.le(word);
//   if (!r.ok()) return;                  // too short
class block_reader {
public:
    block_reader(const quint8* data, int size) : data(data), size(data && size > 0 ? size : 0) {}
    explicit block_reader(const command_data& answer) : block_reader(answer.data, answer.length) {}
    explicit block_reader(const QByteArray& bytes)
        : block_reader(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size()) {}

    // Integers, float and double, little-endian / big-endian.
    template <class T> bool le(T& out) { return number(out, false); }
    template <class T> bool be(T& out) { return number(out, true); }
    bool bytes(void* out, int n);
    bool skip(int n);

    bool ok() const { return !failed; }
    bool at_end() const { return pos == size; }
    int position() const { return pos; }
    int remaining() const { return size - pos; }

private:
    template <class T> bool number(T& out, bool big_endian) {
        static_assert(std::is_arithmetic<T>::value, "a number");
        quint8 raw[sizeof(T)];
        if (!bytes(raw, int(sizeof(T))))
            return false;
        if (big_endian)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        std::memcpy(&out, raw, sizeof(T));
        return true;
    }

    const quint8* data;
    int size;
    int pos = 0;
    bool failed = false;
};

// Builds a payload of at most `capacity` bytes (one record in a packet carries 251 at most). A write that
// does not fit fails, writes nothing and fails every later write.
class block_writer {
public:
    explicit block_writer(int capacity = 251) : capacity(capacity) {}

    template <class T> bool le(T value) { return number(value, false); }
    template <class T> bool be(T value) { return number(value, true); }
    bool bytes(const void* in, int n);
    bool zeros(int n);

    bool ok() const { return !failed; }
    const QByteArray& data() const { return out; }
    const quint8* bytes() const { return reinterpret_cast<const quint8*>(out.constData()); }
    quint8 length() const { return quint8(out.size()); }

private:
    template <class T> bool number(T value, bool big_endian) {
        static_assert(std::is_arithmetic<T>::value, "a number");
        quint8 raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if (big_endian)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        return bytes(raw, int(sizeof(T)));
    }

    int capacity;
    QByteArray out;
    bool failed = false;
};
