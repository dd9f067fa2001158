/*
 * Simulates the two modules of the hydraulic-wrench system. The key module seeds five fixed-size
 * records in its constructor and serves them by key number; writes replace a record byte for byte.
 * The control module is a small state machine: commands 35 and 36 start it, tick() moves it on as
 * its packet countdown runs out, and command 37 cuts it short. Commands 38 and 40 read the
 * resulting state and result. Its key list is separate from the key module's records and only
 * supplies names for command 39.
 */
#pragma once

// The hydraulic-wrench system's two customer modules.
//
// ЗОД-72-03К (custom id 72031): the process block is the profile's (common commands 7 and 8); five
// 62-byte key records are read with 31 and written with 30 (key number first), names in
// Windows-1251.
//
// ЯНЦ control (custom id 2): plays the tightening process by its commands: start or fast start
// runs it (state 1 → 2 → 3 → 1, result 0 → 1), "Стоп" ends it early (result 2); 39 names a key of
// its key list.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

#include <QString>
#include <QStringList>

namespace zrb_sim {

namespace zod72_03k_text {

// Windows-1251 of the letters the simulated names use ('?' for anything else past ASCII).
inline QByteArray cp1251(const QString& text) {
    // Cyrillic А..я (U+0410..U+044F) map in one run to 0xC0..0xFF, so К (U+041A) becomes 0xCA. A
    // character outside this table, including each half of a surrogate pair, becomes one '?'.
    QByteArray b;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            b.append(char(u));
        else if (u >= 0x410 && u <= 0x44F)
            b.append(char(0xC0 + (u - 0x410)));
        else if (u == 0x401)
            b.append(char(0xA8));
        else if (u == 0x451)
            b.append(char(0xB8));
        else if (u == 0x2116)
            b.append(char(0xB9)); // №
        else
            b.append('?');
    }
    return b;
}

inline QByteArray name_field(const QString& name) {
    // The name is cut to 20 bytes and then zero-padded, so a name of exactly 20 bytes gets no
    // terminator. "Гидроключ номер четыре" (22 letters) keeps only its first 20.
    QByteArray b = cp1251(name).left(20);
    b.append(QByteArray(20 - b.size(), '\0'));
    return b;
}

// Appends v little-endian.
inline void put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline QByteArray accept(bool ok) {
    return QByteArray(1, char(ok ? accept_byte : refuse_byte));
}

} // namespace zod72_03k_text

struct zod72_03k_behaviour : module_behaviour {
    static constexpr int key_count = 5;
    // 62 bytes = 20-byte name + three words + 15 task words + three trailing words.
    static constexpr int record_size = 62;

    QByteArray keys[key_count];

    zod72_03k_behaviour() {
        struct seed {
            const char* name;
            quint16 numerator, denominator, max_moment;
            std::initializer_list<quint16> tasks;
        };
        // The second key's list comes unsorted, as an older device may hold it.
        const seed seeds[key_count] = {
            {"Ключ S75", 13, 100, 909, {20, 65, 118, 177, 201}},
            {"Ключ S130", 178, 100, 11520, {200, 100, 0, 300, 4500}},
            {"Резерв", 1, 1, 20, {}},
            {"Гидроключ номер четыре", 171, 100, 11100, {20, 65, 300}},
            {"key", 1, 1, 20, {}},
        };
        for (int k = 0; k < key_count; ++k) {
            const seed& s = seeds[k];
            QByteArray& r = keys[k];
            r = zod72_03k_text::name_field(QString::fromUtf8(s.name));
            zod72_03k_text::put16(r, s.numerator);
            zod72_03k_text::put16(r, s.denominator);
            zod72_03k_text::put16(r, s.max_moment);
            // Unused task slots are filled with zero words, up to 15.
            int n = 0;
            for (quint16 t : s.tasks) {
                zod72_03k_text::put16(r, t);
                ++n;
            }
            for (; n < 15; ++n)
                zod72_03k_text::put16(r, 0);
            // These last three words are the same for every seeded key.
            zod72_03k_text::put16(r, 30);
            zod72_03k_text::put16(r, 110);
            zod72_03k_text::put16(r, 50);
        }
    }

    bool handle(module_state&, const request_record& r, QByteArray& answer) override {
        const QByteArray& p = r.payload;
        switch (r.command) {
        case 31:
            // A missing or too-large key number gets one refuse byte; otherwise the answer is the
            // raw 62-byte record.
            if (p.size() != 1 || quint8(p[0]) >= key_count) {
                answer = zod72_03k_text::accept(false);
                return true;
            }
            answer = keys[quint8(p[0])];
            return true;
        case 30: {
            // The payload is the key number plus exactly 62 bytes, stored unchanged, so a later
            // command 31 returns exactly what was written.
            const bool ok = p.size() == 1 + record_size && quint8(p[0]) < key_count;
            if (ok)
                keys[quint8(p[0])] = p.mid(1);
            answer = zod72_03k_text::accept(ok);
            return true;
        }
        default:
            return false;
        }
    }
};

struct zod72_03k_control_behaviour : module_behaviour {
    enum process { off = 0, idle = 1, starting = 2, running = 3, stopping = 4 };
    static constexpr int starting_packets = 5;
    static constexpr int running_packets = 30;

    quint8 state = idle;
    quint8 result = 1;
    quint8 mode = 1, active_key = 0, cycles = 1, direction = 0;
    quint16 torque = 0, task = 0;
    // Ticks left in the current phase; tick() only acts when it reaches 0.
    int left = 0;
    QStringList key_list{QStringLiteral("S75"), QStringLiteral("S130"), QStringLiteral("S200"),
                         QStringLiteral("Ключ номер четыре"), QStringLiteral("Резервный №5")};
    int key_list_updates = 0;

    void start(quint16 t, quint8 dir) {
        task = t;
        direction = dir;
        state = starting;
        result = 0;
        left = starting_packets;
    }

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        const QByteArray& p = r.payload;
        // As module 0 the device's description queries (31 without payload) are the core's.
        if (m.number == 0 && r.command == 31 && p.isEmpty())
            return false;
        const auto reply = [&](bool ok) {
            answer = zod72_03k_text::accept(ok);
            return true;
        };
        // Mode (30) and key (31) may only change while idle or off. Commands 32 to 34 are taken in
        // any state.
        const bool quiet = state == idle || state == off;
        switch (r.command) {
        case 30:
            if (p.size() != 1 || quint8(p[0]) > 2 || !quiet)
                return reply(false);
            mode = quint8(p[0]);
            return reply(true);
        case 31:
            if (p.size() != 1 || quint8(p[0]) >= key_list.size() || !quiet)
                return reply(false);
            active_key = quint8(p[0]);
            return reply(true);
        case 32:
            if (p.size() != 1 || quint8(p[0]) == 0)
                return reply(false);
            cycles = quint8(p[0]);
            return reply(true);
        case 33:
            if (p.size() != 2)
                return reply(false);
            // The torque is two bytes, little-endian.
            torque = quint16(quint8(p[0]) | quint8(p[1]) << 8);
            return reply(true);
        case 34:
            if (!p.isEmpty())
                return reply(false);
            ++key_list_updates;
            return reply(true);
        case 35:
            // Payload is the task as two bytes little-endian, then direction 0 or 1; starting is
            // allowed only from idle.
            if (p.size() != 3 || quint8(p[2]) > 1 || state != idle)
                return reply(false);
            start(quint16(quint8(p[0]) | quint8(p[1]) << 8), quint8(p[2]));
            return reply(true);
        case 36:
            // Layout is mode, key, direction, cycles, then the task as two bytes little-endian.
            if (p.size() != 6 || quint8(p[0]) > 2 || quint8(p[1]) >= key_list.size() || quint8(p[2]) > 1 ||
                state != idle)
                return reply(false);
            mode = quint8(p[0]);
            active_key = quint8(p[1]);
            cycles = quint8(p[3]);
            start(quint16(quint8(p[4]) | quint8(p[5]) << 8), quint8(p[2]));
            return reply(true);
        case 37:
            if (!p.isEmpty())
                return reply(false);
            // Stop acts only while starting or running. It sets result 2 and gives two ticks of
            // stopping before idle; otherwise it is accepted with no change.
            if (state == starting || state == running) {
                state = stopping;
                result = 2;
                left = 2;
            }
            return reply(true);
        case 38:
            answer = QByteArray(1, char(state));
            return true;
        case 39:
            if (p.size() != 1 || quint8(p[0]) >= key_list.size())
                return reply(false);
            // Answers the 20-byte name field of an entry in this module's own key list.
            answer = zod72_03k_text::name_field(key_list.at(quint8(p[0])));
            return true;
        case 40:
            answer = QByteArray(1, char(result));
            return true;
        default:
            return false;
        }
    }

    void tick(module_state&) override {
        // Timeline: a start sets 5 ticks of starting, then 30 of running, then idle with result 1.
        // A stop gives 2 ticks, then idle, keeping result 2.
        if (left <= 0 || --left > 0)
            return;
        switch (state) {
        case starting:
            state = running;
            left = running_packets;
            break;
        case running:
            state = idle;
            result = 1;
            break;
        case stopping:
            state = idle;
            break;
        default:
            break;
        }
    }
};

} // namespace zrb_sim
