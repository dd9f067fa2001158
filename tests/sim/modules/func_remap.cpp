// The function remapping module. The counts come from the profile's answers 20, 21 and 22 (one
// byte each); the function lists from its answers 23 and 24, or else made from the device's own
// modules: the zones' outputs first, then function 0 of every module, and last a function of a
// module one past the last. The settings block (common 7 and 8) is the profile's, made to the
// counts' size when it is not; commands 25 to 30 read and write one signal of it by index.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

namespace zrb_sim {
namespace {

struct func_remap_behaviour : module_behaviour {
    int counts[3] = {0, 0, 0}; // inputs, outputs, bypasses
    QByteArray lists[2];       // input and output function lists
    static constexpr int record_size[3] = {4, 3, 6};

    static int count_of(const module_state& m, quint8 command) {
        const QByteArray a = m.answers.value(command);
        return a.size() == 1 ? quint8(a[0]) : 0;
    }

    // `count` references: the preferred ones first, then function 0 of each module, the last one
    // naming the module past the end of the device.
    static QByteArray make_list(const device& d, int count, bool outputs) {
        QByteArray refs;
        if (outputs)
            for (int k = 0; k < d.module_count(); ++k)
                if (d.module(k).type_code() == 9)
                    for (int code = 0; code < 10; ++code)
                        refs.append(char(k)).append(char(code));
        for (int k = 0; k < d.module_count(); ++k)
            if (!outputs || d.module(k).type_code() != 9)
                refs.append(char(k)).append('\0');
        QByteArray list;
        for (int i = 0; i + 1 < count && !refs.isEmpty(); ++i)
            list.append(refs.mid((2 * i) % refs.size(), 2));
        if (count > 0)
            list.append(char(d.module_count())).append('\0');
        return list;
    }

    int offset(int kind, int index) const {
        int at = 0;
        for (int k = 0; k < kind; ++k)
            at += record_size[k] * counts[k];
        return at + record_size[kind] * index;
    }

    void installed(device& d, module_state& m) override {
        for (int k = 0; k < 3; ++k)
            counts[k] = count_of(m, quint8(20 + k));
        for (int k = 0; k < 2; ++k) {
            const quint8 command = quint8(23 + k);
            lists[k] =
                m.answers.contains(command) ? m.answers.value(command) : make_list(d, counts[k], k == 1);
        }
        const int size = offset(2, counts[2]);
        if (m.settings.size() != size) {
            // Something to look at: every signal on, sources, triggers and addresses varied.
            QByteArray block;
            for (int i = 0; i < counts[0]; ++i)
                block.append(char(1)).append(char(i % 4)).append(char(i % 5)).append(char(i % 32));
            for (int i = 0; i < counts[1]; ++i)
                block.append(char(1)).append(char(i % 3)).append(char(i % 32));
            for (int i = 0; i < counts[2]; ++i)
                block.append(char(1))
                    .append(char(i % 4))
                    .append(char(i % 5))
                    .append(char(i % 32))
                    .append(char(i % 3))
                    .append(char((i + 1) % 32));
            m.settings = block;
            m.stored_settings = block;
        }
    }

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        const quint8 c = r.command;
        if (c >= 20 && c <= 22) {
            answer = QByteArray(1, char(counts[c - 20]));
            return true;
        }
        if (c == 23 || c == 24) {
            answer = lists[c - 23];
            return true;
        }
        if (c < 25 || c > 30)
            return false;
        const int kind = (c - 25) % 3;
        const bool write = c >= 28;
        const int size = record_size[kind];
        const int index = r.payload.isEmpty() ? -1 : quint8(r.payload[0]);
        const bool ok = index >= 0 && index < counts[kind] && r.payload.size() == (write ? 1 + size : 1) &&
                        m.settings.size() >= offset(kind, index) + size;
        if (!ok) {
            answer = QByteArray(1, char(refuse_byte));
        } else if (write) {
            m.settings.replace(offset(kind, index), size, r.payload.mid(1));
            answer = QByteArray(1, char(accept_byte));
        } else {
            answer = r.payload.left(1) + m.settings.mid(offset(kind, index), size);
        }
        return true;
    }
};

} // namespace

void behaviours_func_remap(behaviour_registry& r) {
    r.add_module<func_remap_behaviour>(5);
}

} // namespace zrb_sim
