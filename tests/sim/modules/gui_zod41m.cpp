// The zod41m indicator's GUI module (type 11, model code 41). Geometry 128 x 32 at 1 bit per
// pixel (or the profile's answer 20); layout counts from the profile's answer 23; the settings
// block goes through the common commands 7 and 8; the user-string area (the profile's value
// "strings", hex) moves in 128-byte chunks (30 write, 31 read). The screen it serves by chunk (21)
// shows a frame per enabled text element, a tick counter in small digits and the last key
// pressed (22, recorded in `keys`).
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

#include <QVector>

namespace zrb_sim {
namespace {

constexpr int chunk = 128;

struct gui_zod41m_behaviour : module_behaviour {
    int width = 128, height = 32;
    QByteArray area;
    QByteArray screen = QByteArray(512, '\0');
    QVector<quint8> keys;
    quint32 ticks = 0;
    bool area_ready = false;

    void prepare(module_state& m) {
        if (area_ready)
            return;
        area_ready = true;
        const QByteArray counts = m.answers.value(23);
        const int size = counts.size() == 8 ? (quint8(counts.at(4)) | (quint8(counts.at(5)) << 8)) : 0;
        area = QByteArray(size, '\0');
        const QByteArray initial =
            QByteArray::fromHex(m.values.value(QStringLiteral("strings")).toString().remove(' ').toLatin1());
        area.replace(0, qMin(initial.size(), area.size()), initial.left(area.size()));
    }

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        prepare(m);
        switch (r.command) {
        case 20:
            if (m.answers.contains(20))
                return false;
            answer = QByteArray::fromHex("8000 2000 01 000000 00FFFF00 00000000");
            return true;
        case 21: {
            const int n =
                r.payload.size() == 2 ? (quint8(r.payload.at(0)) | (quint8(r.payload.at(1)) << 8)) : -1;
            answer = n >= 0 && (n + 1) * chunk <= screen.size() ? screen.mid(n * chunk, chunk)
                                                                : QByteArray(1, '\0');
            return true;
        }
        case 22:
            if (r.payload.size() == 1)
                keys.append(quint8(r.payload.at(0)));
            answer = QByteArray(1, char(r.payload.size() == 1 ? 0xF0 : 0));
            return true;
        case 30: {
            const int n = r.payload.size() == 1 + chunk ? quint8(r.payload.at(0)) : -1;
            const bool ok = n >= 0 && (n + 1) * chunk <= area.size();
            if (ok)
                area.replace(n * chunk, chunk, r.payload.mid(1));
            answer = QByteArray(1, char(ok ? 0xF0 : 0));
            return true;
        }
        case 31: {
            const int n = r.payload.size() == 1 ? quint8(r.payload.at(0)) : -1;
            answer =
                n >= 0 && (n + 1) * chunk <= area.size() ? area.mid(n * chunk, chunk) : QByteArray(1, '\0');
            return true;
        }
        default:
            return false;
        }
    }

    void set_pixel(int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            screen[x + width * (y / 8)] = char(quint8(screen.at(x + width * (y / 8))) | (1u << (y % 8)));
    }

    void digit(int x, int y, int d) {
        // 3 x 5 digits, one row of three bits per line.
        static const quint16 font[10] = {075557, 022222, 071747, 071717, 055711,
                                         074717, 074757, 071111, 075757, 075717};
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if ((font[d] >> (3 * (4 - row) + (2 - col))) & 1u)
                    set_pixel(x + col, y + row);
    }

    void tick(module_state& m) override {
        ++ticks;
        screen.fill('\0');
        // Text elements: a frame as wide as their text, where the layout puts them.
        const QByteArray counts = m.answers.value(23);
        const int n = counts.size() == 8 ? quint8(counts.at(0)) : 0;
        for (int i = 0; i < n && 15 + 13 * (i + 1) <= m.settings.size(); ++i) {
            const char* e = m.settings.constData() + 15 + 13 * i;
            if (e[0] == 0 || e[1] != 1)
                continue;
            const int x = quint8(e[2]) | (quint8(e[3]) << 8), y = quint8(e[4]) | (quint8(e[5]) << 8);
            const int at = quint8(e[7]) | (quint8(e[8]) << 8);
            int len = 0;
            while (at > 0 && at + len < area.size() && area.at(at + len) != 0)
                ++len;
            for (int k = 0; k < 6 * len; ++k) {
                set_pixel(x + k, y);
                set_pixel(x + k, y + 7);
            }
            for (int k = 0; k < 8; ++k) {
                set_pixel(x, y + k);
                set_pixel(x + 6 * len - 1, y + k);
            }
        }
        const QString count = QString::number(ticks / 10);
        for (int k = 0; k < count.size(); ++k)
            digit(width - 4 * (count.size() - k), height - 6, count.at(k).digitValue());
        if (!keys.isEmpty())
            digit(0, height - 6, keys.last() % 10);
    }
};

} // namespace

void behaviours_gui_zod41m(behaviour_registry& r) {
    r.add_module<gui_zod41m_behaviour>(11, 41);
}

} // namespace zrb_sim
