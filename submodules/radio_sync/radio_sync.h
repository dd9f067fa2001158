#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_radio_sync {

constexpr int max_devices = 20;

#pragma pack(push, 1)
struct placement_entry {
    quint8 start;  // first position in the common list
    quint8 number; // positions taken
};
struct radio_sync_settings {
    quint8 speed = 0;         // 0 1.2, 1 50, 2 100, 3 250, 4 500 kbit/s
    quint8 channel = 0;       // 0 to 4
    quint8 mode = 1;          // 0 master, 1 slave
    quint8 address = 1;       // 0 to 20
    quint8 device_count = 1;  // n: synchronised devices, 0 to 20
    quint8 position_size = 4; // bytes, 1 to 8
    quint8 critical_series = 10;
    quint8 simultaneous_latch = 0;
    quint16 timeout = 200; // ms
    quint8 sync_level = 0; // 0 to 3
    placement_entry placement[max_devices] = {};
    quint8 reserved = 0; // sent back as received
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(radio_sync_settings, 52);

// Radio synchronisation (radio submodule 0): up to 20 devices share positions over the radio.
// Besides its settings block it learns how many placement entries the device offers (65) and,
// while the window's debug page is shown, polls the error counters (60, 61) and the link quality
// of each device, RSSI and LQI in turn (63 chooses the kind, 64 reads the values).
class CZRB_sm_radio_sync : public __zrb_submodule::CZRB_submodule_base {
public:
    enum settings_phase : qint32 { start, ask_limit, await_limit, limit_known, stopped };
    enum debug_exchange : qint32 { idle, await_kind, fetch_values };

    CZRB_sm_radio_sync(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    // "Обновить": the block at once, whatever the phase; after a failed limit read also 65 again.
    void request_settings() override;

    // Command 62; logged when queued, dropped silently when the packet is full.
    void reset_error_counters();
    // The debug page switch: polling of 60, 61, 63 and 64 runs while it is on.
    void toggle_debug_page() { debug_page_shown = debug_page_shown ? 0 : 1; }

    // Devices the answers 60, 61 and 64 carry: n of the block as it stands (edits not yet applied
    // included); above 20 no answer is taken.
    int device_count() const { return settings.device_count; }
    bool device_count_fits() const { return settings.device_count <= max_devices; }

    qint32 phase = start;
    qint32 exchange = idle;
    quint16 settings_wait = 0;
    quint16 debug_wait = 0;
    radio_sync_settings settings;
    quint8 placement_limit = 0;
    quint16 total_errors[max_devices] = {};
    quint16 series_errors[max_devices] = {};
    quint8 quality_kind = 0; // 0 RSSI, 1 LQI, other: nothing valid
    quint8 valid_mask[3] = {};
    qint16 quality[max_devices] = {};
    quint8 requested_kind = 0;
    quint8 debug_page_shown = 0;

    // Device i's quality value is valid (bit i of the mask).
    bool quality_valid(int i) const { return i >= 0 && i < 24 && (valid_mask[i / 8] >> (i % 8)) & 1; }

private:
    bool settings_step();
    void debug_step();
    // The longest list answer (60, 61, 64 less its 4 header bytes) the device may send: its count
    // may differ from an unapplied edit here, so the most the window allows (20), or the count as
    // held when larger.
    int list_answer() const;

    bool limit_resent = false;
};

} // namespace __zrb_sm_radio_sync
