#pragma once

// What the fuzz targets over device answers share: a payload buffer that catches over-reads
// without an allocation per answer, and an event log left holding nothing of the input.

#include "core/event_log.h"
#include "core/packet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define ZRB_FUZZ_POISON(p, n) __asan_poison_memory_region((p), (n))
#define ZRB_FUZZ_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#endif
#endif
#ifndef ZRB_FUZZ_POISON
#define ZRB_FUZZ_POISON(p, n) ((void)(p), (void)(n))
#define ZRB_FUZZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The payload of one fuzzed answer, copied into a buffer whose bytes past the payload are
// poisoned for AddressSanitizer: a read beyond the answer's length is caught as surely as with an
// exact-size allocation.
class answer_payload {
public:
    answer_payload() { ZRB_FUZZ_POISON(area, sizeof area); }
    ~answer_payload() { ZRB_FUZZ_UNPOISON(area, sizeof area); }
    answer_payload(const answer_payload&) = delete;
    answer_payload& operator=(const answer_payload&) = delete;

    // Holds `n` bytes (at most 255, as a record carries) of `data`; null for none.
    uint8_t* set(const uint8_t* data, size_t n) {
        if (n > max_size)
            n = max_size;
        ZRB_FUZZ_UNPOISON(area, sizeof area);
        if (n > 0)
            std::memcpy(area, data, n);
        ZRB_FUZZ_POISON(area + n, sizeof area - n);
        return n > 0 ? area : nullptr;
    }

    static constexpr size_t max_size = 255;

private:
    // Aligned so that the poisoned part starts right after the payload's last byte.
    alignas(8) uint8_t area[max_size + 1];
};

// Once per process: the log's time stamps without a time-zone file look-up for each message.
inline void fuzz_setup_once() {
    static const bool done = [] {
        setenv("TZ", "UTC", 1);
        return true;
    }();
    (void)done;
}

// Takes every pending message.
inline void drain_log() {
    event_log& log = event_log::instance();
    event_log_entry e;
    while (log.take(e)) {
    }
}

// At the end of an input: the ring keeps the text of each message taken from it, and an input
// must free what it allocated, or the fuzzer takes it for a leak and checks after it.
inline void release_log() {
    event_log::instance().reset();
}

// Walks the input from `pos` as answer records, [command][length][payload] (a length past the end
// takes what is left), at most `max_records` of them, handing each to `step` with its payload in
// `payload`.
template <class Step>
void for_each_answer(const uint8_t* data, size_t size, size_t pos, answer_payload& payload, int max_records,
                     Step step) {
    int records = 0;
    while (pos + 2 <= size && records++ < max_records) {
        command_data a;
        a.kind = packet_buffer::answer_kind;
        a.command = data[pos];
        const size_t len = data[pos + 1];
        pos += 2;
        const size_t take = len <= size - pos ? len : size - pos;
        a.data = payload.set(data + pos, take);
        a.length = quint8(take);
        pos += take;
        step(a);
    }
}
