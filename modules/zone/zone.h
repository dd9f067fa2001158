#pragma once

#include "core/awaited_answer.h"
#include "core/module_base.h"
#include "core/wire.h"

#include <vector>

namespace __zrb_m_zone {

// One zone as the device keeps it.
#pragma pack(push, 1)
struct zone_record {
    qint64 coordinate1 = 0; // mode 1: start of the range; mode 2: the position
    qint64 coordinate2 = 0; // mode 1: end of the range; mode 2: the range around it
    quint8 mode = 0;        // 0 off, 1 range, 2 position with a range
    quint8 gsys = 4;        // 1 G52, 2 G53, 3 G54, 4 the current system
    quint8 spare[2] = {0, 0};
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(zone_record, 20);

// The zones module: the zone count, then the whole table as one settings block, written back whole.
class CZRB_zone : public __zrb_module::CZRB_module_base {
public:
    enum fetch { not_started = 0, count_due = 1, count_sent = 2, count_known = 3, fetch_failed = 4 };

    CZRB_zone(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {}
    const QString& output_function_name(quint8 code) override;
    // "Обновить": after a failed fetch it starts again from the zone count.
    void request_settings() override;

    // Writes the zone table ("Применить").
    void apply_settings();

    qint32 get_init_state() const { return init_state; }
    quint8 get_zone_count() const { return zone_count; }
    bool needs_settings() const { return settings_needed != 0; }
    // The zone at `index`, or null past the table.
    zone_record* zone(int index);

protected:
    qint32 init_state = not_started;
    quint16 wait_ticks = 0;
    std::vector<zone_record> zones;
    quint8 zone_count = 0;
    awaited_answer count_wait = awaited_answer::read();
    bool table_read = false;      // the device's table came since the count that sized it
    bool restart_pending = false; // the fetch was started again: its line goes out with its query

private:
    void take_count(const command_data& answer);
};

} // namespace __zrb_m_zone
