/*
 * Bounds checks for block_reader and block_writer. Each step checks the failed flag, a negative
 * count and the room left before it touches anything, so a failed step moves nothing and makes
 * every later step fail too.
 */
#include "core/wire.h"

bool block_reader::bytes(void* out, int n) {
    // The test is n > size - pos rather than pos + n > size, so a huge n cannot overflow int.
    if (failed || n < 0 || n > size - pos) {
        failed = true;
        return false;
    }
    if (n > 0)
        std::memcpy(out, data + pos, size_t(n));
    pos += n;
    return true;
}

bool block_reader::skip(int n) {
    if (failed || n < 0 || n > size - pos) {
        failed = true;
        return false;
    }
    pos += n;
    return true;
}

bool block_writer::bytes(const void* in, int n) {
    if (failed || n < 0 || n > capacity - out.size() || (n > 0 && !in)) {
        failed = true;
        return false;
    }
    out.append(static_cast<const char*>(in), n);
    return true;
}

bool block_writer::zeros(int n) {
    if (failed || n < 0 || n > capacity - out.size()) {
        failed = true;
        return false;
    }
    out.append(QByteArray(n, '\0'));
    return true;
}
