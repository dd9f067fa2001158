#pragma once

#include "core/awaited_answer.h"
#include "core/module_base.h"
#include "core/wire.h"

#include <QByteArray>
#include <QVector>

namespace __zrb_m_virtual_io {

#pragma pack(push, 1)
// One logical input: two sources, each with its trigger, combined by one operation.
struct logical_input_record {
    quint8 state = 0;           // 0 off, 1 on
    quint8 source1_type = 0;    // 0 inputs 1, 1 inputs 2, 2 timer, 3 logical inputs
    quint8 source1_trigger = 0; // 0 "1", 1 "0", 2 edges, 3 rising, 4 falling
    quint8 source1_address = 0; // bit within the source type's group
    quint8 operation = 1;       // 0 &, 1 |, 2 ^, 3 =
    quint8 source2_type = 0;
    quint8 source2_trigger = 0;
    quint8 source2_address = 0;
};
struct timer_record {
    qint32 divider = 0;
    quint8 mode = 0; // 0 square wave, 1 pulses
    quint8 spare[3] = {0, 0, 0};
};
struct logical_output_record {
    quint8 state = 0;
    quint8 operation = 1;
    quint8 destination = 0; // 0 outputs 1, 1 outputs 2
    quint8 address = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(logical_input_record, 8);
ZRB_WIRE_BLOCK(timer_record, 8);
ZRB_WIRE_BLOCK(logical_output_record, 4);

// Invert and "held at 1" masks of one source group.
struct input_mask_pair {
    quint32 invert_mask = 0;
    quint32 trigger_mask = 0;
};

// The device's configurable bit logic. The counts of logical inputs, timers and logical outputs are
// asked once (command 20); the whole configuration then travels as one settings block
// (commands 7 and 8) whose layout follows the counts. While the tab is shown the live bits of all
// groups are polled (21 and 22, alternately).
class CZRB_virtual_io : public __zrb_module::CZRB_module_base {
public:
    enum source_group { inputs1 = 0, inputs2 = 1, logical_inputs_group = 2, timers_group = 3 };
    enum output_group { outputs1 = 0, outputs2 = 1, logical_outputs_group = 2 };
    enum fetch { not_started = 0, query_due = 1, query_sent = 2, known = 3, failed = 4 };

    CZRB_virtual_io(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // Sends the whole settings block ("Установить"), only once it has been read from the device.
    void apply_settings();
    // "Обновить": the settings block again; after a failed fetch, the fetch from the counts.
    void update_settings();

    // Length of the settings block for the given counts (up to 44 + 16 * 255 + 4 * 255).
    static int block_size(int logical_inputs, int timers, int logical_outputs);
    int block_size() const { return block_size(logical_input_count, timer_count, logical_output_count); }
    // The model's fields in block order.
    QByteArray settings_block() const;

    bool settings_pending() const { return settings_needed != 0; }

    qint32 init_state = not_started;
    quint16 wait_ticks = 0;
    quint8 logical_input_count = 0;
    quint8 timer_count = 0;
    quint8 logical_output_count = 0;
    input_mask_pair input_masks[4];
    QVector<logical_input_record> logical_inputs;
    QVector<timer_record> timers;
    quint32 output_invert_masks[3] = {0, 0, 0};
    QVector<logical_output_record> logical_outputs;
    quint32 input_states[4] = {0, 0, 0, 0};
    quint32 output_states[3] = {0, 0, 0};

private:
    awaited_answer parameters_wait = awaited_answer::read();
    bool block_read = false;      // the block came from the device since the counts that lay it out
    bool restart_pending = false; // the fetch was started again: its line goes out with its query

    void take_parameters(const command_data& answer);
    void take_settings_block(const command_data& answer);
};

} // namespace __zrb_m_virtual_io
