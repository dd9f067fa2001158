#pragma once

#include <QtGlobal>

// Pacing counter shared by every object of one model class: 0 at program start and never reset,
// so that requests that need not go out every tick are spread over every second or fourth tick.
//
//   using settings_ticks = class_tick_counter<CZRB_io>;
//   if (settings_ticks::odd()) ...;   // paced to every second tick
//   settings_ticks::advance();
//
// A class with more than one counter gives each its own tag: class_tick_counter<CZRB_x, 1>.
// The counter counts 32 bits and wraps without undefined behaviour (the parity survives the wrap).
template <class Owner, int Tag = 0> class class_tick_counter {
public:
    static qint32 value() { return qint32(count); }
    static bool odd() { return (count & 1u) != 0; }
    // True on every n-th value (0, n, 2n ...); n below 1 counts as 1.
    static bool multiple_of(quint32 n) { return n < 2 || count % n == 0; }
    // Adds 1 and gives the new value.
    static qint32 advance() {
        ++count;
        return qint32(count);
    }
    // Only for tests that need a known phase; the program never sets it.
    static void set(qint32 v) { count = quint32(v); }

private:
    static inline quint32 count = 0;
};
