#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>
#include <QVector>

namespace zrb_sim {

// An indicator's 1-bit page-organised screen (byte x + width * (y / 8), bit y % 8) served in
// 128-byte chunks (21), with its geometry (20). A frozen screen stops its clock, so a test can
// wait for a whole round of chunks; what else draws on it still does.
class indicator_screen_behaviour : public module_behaviour {
public:
    static constexpr int chunk = 128;

    indicator_screen_behaviour(int width, int height, quint32 foreground, quint32 background);

    bool pixel(int x, int y) const;
    // Ticks of the screen's clock (request packets while not frozen).
    quint32 clock() const { return ticks; }

    const int width;
    const int height;
    const quint32 foreground;
    const quint32 background;
    QByteArray screen;
    bool frozen = false;

protected:
    // 20 (unless the profile has a canned answer) and 21; false for anything else.
    bool handle_screen(module_state& m, const request_record& r, QByteArray& answer) const;
    void set_pixel(int x, int y);
    // A 3 x 5 digit, each dot a `scale` x `scale` block.
    void digit(int x, int y, int d, int scale = 1);
    void number(int right, int y, quint32 value, int scale = 1);
    // Advances the clock unless frozen.
    void step();

private:
    quint32 ticks = 0;
};

// The zod41m indicator's GUI module (type 11, model code 41).
class gui_zod41m_behaviour : public indicator_screen_behaviour {
public:
    gui_zod41m_behaviour();
    bool handle(module_state& m, const request_record& r, QByteArray& answer) override;
    void tick(module_state& m) override;

    QVector<quint8> keys; // key codes received (22)
    QByteArray area;      // the user-string area

private:
    void prepare(module_state& m);
    bool area_ready = false;
};

// The console's GUI module (type 11, model code 2072): a 128 x 64 screen only.
class gui_zod72_03_behaviour : public indicator_screen_behaviour {
public:
    gui_zod72_03_behaviour();
    bool handle(module_state& m, const request_record& r, QByteArray& answer) override;
    void tick(module_state& m) override;
};

} // namespace zrb_sim
