#pragma once

#include "core/tick_counter.h"

// Requests that need not go out every tick, paced by the class counter of the model class (shared
// by all its objects, advanced only on the ticks it is given). Every form reads the counter as it
// is before the tick and then advances it:
//
//   pacer<CZRB_io>::every(2, 1)     // "when the counter is odd" (every second tick)
//   pacer<CZRB_math>::every(4, 0)   // "when the counter is a multiple of 4"
//   pacer<CZRB_tlm>::every(4, 2)    // "add 1; when the new value modulo 4 is 3"
//   pacer<CZRB_x, 1>::rotation(3)   // status queries in a fixed rotation: 0, 1, 2, 0 ...
//
// A class with several counters tells them apart with the Tag.
template <class Owner, int Tag = 0> struct pacer {
    using counter = class_tick_counter<Owner, Tag>;

    // True when the counter modulo `n` is `phase`; the counter advances.
    static bool every(quint32 n, quint32 phase) {
        const bool due = n < 2 || quint32(counter::value()) % n == phase % n;
        counter::advance();
        return due;
    }
    // The counter modulo `length`; the counter advances.
    static quint32 rotation(quint32 length) {
        const quint32 at = length < 2 ? 0 : quint32(counter::value()) % length;
        counter::advance();
        return at;
    }
};

// The settings fetch of modules and submodules: while `needed`, the model's own settings request
// (fetch_settings: request_settings queued and logged by the base as the owner's) on the ticks the
// pacer names; while not needed the counter stays still.
// Gives true when a request was made.
//
//   void CZRB_x::periodic_request() { request_settings_paced<CZRB_x>(*this, settings_needed); ... }
template <class Owner, int Tag = 0, class Model>
bool request_settings_paced(Model& model, bool needed, quint32 n = 2, quint32 phase = 1) {
    if (!needed)
        return false;
    const bool due = pacer<Owner, Tag>::every(n, phase);
    if (due)
        model.fetch_settings();
    return due;
}
