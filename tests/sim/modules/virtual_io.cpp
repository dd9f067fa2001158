// The virtual I/O module of the simulated device. Command 20 is the profile's canned answer
// {L, T, O}; the settings block goes through the common commands 7 and 8 at its exact length.
// Answers 21 and 22 are live words: a bit running through inputs 1, a slow counter on inputs 2,
// timers toggling by their dividers, and a rough play of the block's logic (levels and edges of
// two sources per logical input; logical output j carries logical input j to its destination).
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

QByteArray words_le(const quint32* words, int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            b.append(char((words[i] >> (8 * k)) & 0xFF));
    return b;
}

quint32 word_at(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int k = 0; k < 4; ++k)
        v |= quint32(quint8(b.at(at + k))) << (8 * k);
    return v;
}

bool bit(quint32 word, int n) {
    return n >= 0 && n < 32 && ((word >> n) & 1u) != 0;
}

bool combine(quint8 operation, bool a, bool b) {
    switch (operation) {
    case 0:
        return a && b;
    case 1:
        return a || b;
    case 2:
        return a != b;
    case 3:
        return a == b;
    default:
        return false;
    }
}

struct virtual_io_behaviour : module_behaviour {
    quint32 inputs[4] = {0, 0, 0, 0}; // inputs 1, inputs 2, logical inputs, timers
    quint32 outputs[3] = {0, 0, 0};   // outputs 1, outputs 2, logical outputs
    quint32 previous[4] = {0, 0, 0, 0};
    quint64 ticks = 0;

    bool handle(module_state&, const request_record& r, QByteArray& answer) override {
        if (r.command == 21) {
            answer = words_le(inputs, 4);
            return true;
        }
        if (r.command == 22) {
            answer = words_le(outputs, 3);
            return true;
        }
        return false;
    }

    void tick(module_state& m) override {
        ++ticks;
        inputs[0] = 1u << ((ticks / 10) % 32);
        inputs[1] = quint32(ticks / 50);

        const QByteArray counts = m.answers.value(20);
        const int l = counts.size() == 3 ? quint8(counts.at(0)) : 0;
        const int t = counts.size() == 3 ? quint8(counts.at(1)) : 0;
        const int o = counts.size() == 3 ? quint8(counts.at(2)) : 0;
        const QByteArray& s = m.settings;
        if (s.size() != 44 + 8 * l + 8 * t + 4 * o) {
            inputs[2] = inputs[3] = 0;
            outputs[0] = outputs[1] = outputs[2] = 0;
            return;
        }
        const int timers_at = 32 + 8 * l;
        const int masks_at = timers_at + 8 * t;
        const int outputs_at = masks_at + 12;

        quint32 timer_bits = 0;
        for (int i = 0; i < t && i < 32; ++i) {
            const qint32 divider = qint32(word_at(s, timers_at + 8 * i));
            const bool pulses = s.at(timers_at + 8 * i + 4) != 0;
            if (divider <= 0)
                continue;
            const bool on = pulses ? ticks % quint64(divider) == 0 : (ticks / quint64(divider)) % 2 == 1;
            if (on)
                timer_bits |= 1u << i;
        }
        inputs[3] = timer_bits;

        // What the logic sees of each group: inverted, or held at "1".
        quint32 seen[4];
        for (int g = 0; g < 4; ++g)
            seen[g] = (inputs[g] ^ word_at(s, 8 * g)) | word_at(s, 8 * g + 4);
        static const int group_of_type[4] = {0, 1, 3, 2};
        const auto source = [&](quint8 type, quint8 trigger, quint8 address) {
            if (type > 3)
                return false;
            const int g = group_of_type[type];
            const bool now = bit(seen[g], address);
            const bool before = bit(previous[g], address);
            switch (trigger) {
            case 0:
                return now;
            case 1:
                return !now;
            case 2:
                return now != before;
            case 3:
                return now && !before;
            case 4:
                return !now && before;
            default:
                return false;
            }
        };
        quint32 logical = 0;
        for (int i = 0; i < l && i < 32; ++i) {
            const char* r = s.constData() + 32 + 8 * i;
            if (r[0] == 0)
                continue;
            if (combine(quint8(r[4]), source(quint8(r[1]), quint8(r[2]), quint8(r[3])),
                        source(quint8(r[5]), quint8(r[6]), quint8(r[7]))))
                logical |= 1u << i;
        }
        for (int g = 0; g < 4; ++g)
            previous[g] = seen[g];
        inputs[2] = logical;

        quint32 out[3] = {0, 0, 0};
        for (int j = 0; j < o && j < 32; ++j) {
            const char* r = s.constData() + outputs_at + 4 * j;
            if (r[0] == 0)
                continue;
            const bool value = bit(logical, j);
            if (value)
                out[2] |= 1u << j;
            const quint8 destination = quint8(r[2]);
            const quint8 address = quint8(r[3]);
            if (destination > 1 || address > 31)
                continue;
            if (combine(quint8(r[1]), bit(out[destination], address), value))
                out[destination] |= 1u << address;
            else
                out[destination] &= ~(1u << address);
        }
        for (int g = 0; g < 3; ++g)
            outputs[g] = out[g] ^ word_at(s, masks_at + 4 * g);
    }
};

} // namespace

void behaviours_virtual_io(behaviour_registry& r) {
    r.add_module<virtual_io_behaviour>(4);
}

} // namespace zrb_sim
