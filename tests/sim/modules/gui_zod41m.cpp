// The indicators' GUI modules. The zod41m (type 11, model code 41): geometry 128 x 32 at 1 bit per
// pixel (or the profile's answer 20); layout counts from the profile's answer 23; the settings
// block goes through the common commands 7 and 8; the user-string area (the profile's value
// "strings", hex) moves in 128-byte chunks (30 write, 31 read). Its screen shows a frame per enabled
// text element, a clock in small digits and the last key pressed (22, recorded in `keys`), under a
// bar as long as the number of keys pressed. The console (model code 2072) has a 128 x 64 screen:
// a border, a large clock and a bar that moves along the bottom.
#include "tests/sim/modules/gui_zod41m.h"

#include "tests/sim/sim_device.h"

namespace zrb_sim {

indicator_screen_behaviour::indicator_screen_behaviour(int width, int height, quint32 foreground,
                                                       quint32 background)
    : width(width), height(height), foreground(foreground), background(background),
      screen(width * ((height + 7) / 8), '\0') {}

bool indicator_screen_behaviour::pixel(int x, int y) const {
    return x >= 0 && x < width && y >= 0 && y < height &&
           ((quint8(screen.at(x + width * (y / 8))) >> (y % 8)) & 1u);
}

void indicator_screen_behaviour::set_pixel(int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height)
        screen[x + width * (y / 8)] = char(quint8(screen.at(x + width * (y / 8))) | (1u << (y % 8)));
}

void indicator_screen_behaviour::digit(int x, int y, int d, int scale) {
    // One row of three bits per line.
    static const quint16 font[10] = {075557, 022222, 071747, 071717, 055711,
                                     074717, 074757, 071111, 075757, 075717};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if ((font[d % 10] >> (3 * (4 - row) + (2 - col))) & 1u)
                for (int i = 0; i < scale; ++i)
                    for (int j = 0; j < scale; ++j)
                        set_pixel(x + col * scale + i, y + row * scale + j);
}

void indicator_screen_behaviour::number(int right, int y, quint32 value, int scale) {
    const QString text = QString::number(value);
    for (int k = 0; k < text.size(); ++k)
        digit(right - 4 * scale * (text.size() - k), y, text.at(k).digitValue(), scale);
}

void indicator_screen_behaviour::step() {
    if (!frozen)
        ++ticks;
}

bool indicator_screen_behaviour::handle_screen(module_state& m, const request_record& r,
                                               QByteArray& answer) const {
    switch (r.command) {
    case 20: {
        if (m.answers.contains(20))
            return false;
        answer = QByteArray(16, '\0');
        auto put = [&](int at, quint32 v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                answer[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        put(0, quint32(width), 2);
        put(2, quint32(height), 2);
        put(4, 1, 1);
        put(8, foreground, 4);
        put(12, background, 4);
        return true;
    }
    case 21: {
        const int n = r.payload.size() == 2 ? (quint8(r.payload.at(0)) | (quint8(r.payload.at(1)) << 8)) : -1;
        answer =
            n >= 0 && (n + 1) * chunk <= screen.size() ? screen.mid(n * chunk, chunk) : QByteArray(1, '\0');
        return true;
    }
    default:
        return false;
    }
}

// --- zod41m ----------------------------------------------------------------------------------------

gui_zod41m_behaviour::gui_zod41m_behaviour() : indicator_screen_behaviour(128, 32, 0xFFFF00, 0x000000) {}

void gui_zod41m_behaviour::prepare(module_state& m) {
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

bool gui_zod41m_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    prepare(m);
    if (handle_screen(m, r, answer))
        return true;
    switch (r.command) {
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
        answer = n >= 0 && (n + 1) * chunk <= area.size() ? area.mid(n * chunk, chunk) : QByteArray(1, '\0');
        return true;
    }
    default:
        return false;
    }
}

void gui_zod41m_behaviour::tick(module_state& m) {
    step();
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
    number(width, height - 6, clock() / 10);
    if (!keys.isEmpty()) {
        digit(0, height - 6, keys.last());
        for (int k = 0; k < qMin(keys.size(), 30); ++k)
            set_pixel(4 + 2 * k, height - 8);
    }
}

// --- console ---------------------------------------------------------------------------------------

gui_zod72_03_behaviour::gui_zod72_03_behaviour() : indicator_screen_behaviour(128, 64, 0xC8F0FF, 0x10243A) {}

bool gui_zod72_03_behaviour::handle(module_state& m, const request_record& r, QByteArray& answer) {
    return handle_screen(m, r, answer);
}

void gui_zod72_03_behaviour::tick(module_state&) {
    step();
    screen.fill('\0');
    for (int x = 0; x < width; ++x) {
        set_pixel(x, 0);
        set_pixel(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        set_pixel(0, y);
        set_pixel(width - 1, y);
    }
    number(width - 14, 12, clock() / 10, 5);
    // A bar that runs along the bottom, one step per packet.
    const int at = 4 + int(clock() % quint32(width - 24));
    for (int x = at; x < at + 16; ++x)
        for (int y = height - 10; y < height - 4; ++y)
            set_pixel(x, y);
}

void behaviours_gui_zod41m(behaviour_registry& r) {
    r.add_module<gui_zod41m_behaviour>(11, 41);
    r.add_module<gui_zod72_03_behaviour>(11, 2072);
}

} // namespace zrb_sim
