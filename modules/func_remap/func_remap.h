#pragma once

#include "core/module_base.h"
#include "core/wire.h"

#include <vector>

namespace __zrb_m_func_remap {

#pragma pack(push, 1)
// What triggers one input function.
struct input_record {
    quint8 state;   // 0 off, 1 on
    quint8 source;  // 0 inputs 1, 1 inputs 2, 2 logical inputs, 3 timers
    quint8 trigger; // 0 level 1, 1 level 0, 2 both edges, 3 rising, 4 falling
    quint8 address; // 0 to 31 within the source
};
// Where one output function goes.
struct output_record {
    quint8 state;
    quint8 destination; // 0 outputs 1, 1 outputs 2, 2 logical outputs
    quint8 address;
};
// An input connected straight to an output.
struct bypass_record {
    quint8 state;
    quint8 source;
    quint8 trigger;
    quint8 source_address;
    quint8 destination;
    quint8 destination_address;
};
// Which module owns a function, and its code there.
struct function_ref {
    quint8 module;
    quint8 code;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(input_record, 4);
ZRB_WIRE_BLOCK(output_record, 3);
ZRB_WIRE_BLOCK(bypass_record, 6);
ZRB_WIRE_BLOCK(function_ref, 2);

// The function remapping module: three counts and two function lists, one query at a time, then the
// settings as one block where it travels in one record, else one signal at a time.
class CZRB_func_remap : public __zrb_module::CZRB_module_base {
public:
    // Transfer states; every odd state below 23 sends, the even one after it waits for the answer.
    enum transfer {
        start = 0,
        ask_inputs = 1,
        ask_outputs = 3,
        ask_bypasses = 5,
        ask_input_list = 7,
        ask_output_list = 9,
        read_input = 11,
        read_output = 13,
        read_bypass = 15,
        write_input = 17,
        write_output = 19,
        write_bypass = 21,
        loaded = 23,
        failed = 24,
    };

    CZRB_func_remap(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    void gui_update() override {}

    // Reads the settings again ("Обновить").
    void update_settings();
    // Writes the settings ("Установить").
    void apply_settings();

    // 4 x inputs + 3 x outputs + 6 x bypasses.
    int settings_size() const;
    // True when the block travels whole, both ways, on the link in use.
    bool block_fits() const;

    qint32 get_init_state() const { return init_state; }
    quint8 get_signal_index() const { return signal_index; }
    bool needs_settings() const { return settings_needed != 0; }

    quint8 input_count = 0;
    quint8 output_count = 0;
    quint8 bypass_count = 0;
    std::vector<input_record> inputs;
    std::vector<output_record> outputs;
    std::vector<bypass_record> bypasses;
    std::vector<function_ref> input_functions;
    std::vector<function_ref> output_functions;

protected:
    qint32 init_state = start;
    quint16 wait_ticks = 0;
    quint8 signal_index = 0;
    bool asked_again = false;     // the awaited read has already been sent a second time
    bool restart_pending = false; // the fetch was started again: its line goes out with its query
    // Each series read from the device since the counts that sized it (a series of no signals
    // counts as read): the settings are written only when all three are.
    bool inputs_read = false;
    bool outputs_read = false;
    bool bypasses_read = false;

private:
    bool list_fits(quint8 count);
    void fail();
    void take_count(const command_data& answer);
    void take_list(const command_data& answer);
    void take_signal(const command_data& answer);
    void take_write(const command_data& answer);
    void take_block(const command_data& answer);
    // The first kind with signals from `first` on (read or write states), or end.
    void next_kind(int kind, bool write);
    void start_per_signal(bool write);
    void end_read();
    void end_write();
    // The answer the request of a sending state brings.
    int answer_size_of(int sending_state) const;
};

} // namespace __zrb_m_func_remap
