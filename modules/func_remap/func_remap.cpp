/*
 * Reads and writes a module's input, output and bypass signal settings through a state machine
 * driven by ticks. periodic_request sends one query from a sending state and then waits in the
 * state just above it. process_answer accepts an answer only in the wait state that wait_state_of
 * gives for its command, and the take_ handlers store counts, function lists or records and choose
 * the next state. After the counts, settings travel as one block (commands 7 and 8) when
 * record_ceiling allows. Otherwise they travel one signal at a time, with next_kind stepping
 * through commands 25 to 27 for reads and 28 to 30 for writes. update_settings and apply_settings
 * start these transfers.
 */
#include "modules/func_remap/func_remap.h"

#include "core/pacing.h"
#include "core/record_ceiling.h"

#include <cstring>

namespace __zrb_m_func_remap {

namespace {

// The state that waits for the answer to command `command` (20 to 30).
int wait_state_of(quint8 command) {
    // Waits lie two states apart: command 20 is waited for in state 2, 23 in state 8 and 30 in
    // state 22. The state just below each one is the state that sends the command.
    return 2 * (int(command) - 19);
}

const QString read_per_signal = QStringLiteral(
    "размер настроек модуля превышает размер пакета управления. Настройки будут считаны посигнально");

} // namespace

CZRB_func_remap::CZRB_func_remap(quint16 type_word, link_context* context, quint8 module_number,
                                 void* owner_data)
    : CZRB_module_base(QStringLiteral("Функциональные сигналы"), type_word, 12, context, module_number,
                       owner_data) {}

// Gives the answer length that queue expects for the query sent from this state. Lists hold 2
// bytes per function, and a record answer starts with the echoed index. For example, 5 inputs
// expect a 10-byte input list.
int CZRB_func_remap::answer_size_of(int sending_state) const {
    switch (sending_state) {
    case ask_input_list:
        return 2 * int(input_count);
    case ask_output_list:
        return 2 * int(output_count);
    case read_input:
        return 1 + int(sizeof(input_record));
    case read_output:
        return 1 + int(sizeof(output_record));
    case read_bypass:
        return 1 + int(sizeof(bypass_record));
    default:
        return zrb_records::short_answer; // the counts, and the accept byte of a write
    }
}

int CZRB_func_remap::settings_size() const {
    // The block holds 4-, 3- and 6-byte records in this order. For example, 2 inputs, 1 output and
    // 1 bypass make 8 + 3 + 6 = 17 bytes.
    return 4 * int(input_count) + 3 * int(output_count) + 6 * int(bypass_count);
}

bool CZRB_func_remap::block_fits() const {
    return record_ceiling::fits(context, settings_size());
}

void CZRB_func_remap::fail() {
    init_state = failed;
    log(QStringLiteral("не удалось получить всех параметров модуля"), 3);
}

void CZRB_func_remap::periodic_request() {
    // Tick work runs only while state is 0 and settings_needed asks for a transfer. With nothing
    // to transfer, the wait count restarts.
    if (state != 0)
        return;
    if (settings_needed == 0) {
        wait_ticks = 0;
        return;
    }
    if (init_state == failed)
        return;
    // Even states below loaded are waits. After 10 ticks without an answer, the query counts as
    // lost.
    if (init_state > 0 && init_state < loaded && init_state % 2 == 0) {
        if (++wait_ticks < 10)
            return;
        // A read whose answer was lost goes out once more before the fetch fails; a write never.
        if (init_state < write_input && !asked_again) {
            asked_again = true;
            // Going back to the sending state resends the same query on the next tick. asked_again
            // is cleared only by an accepted answer, so each query gets one retry.
            --init_state;
            wait_ticks = 0;
            return;
        }
        fail();
        return;
    }
    // The signal index is the one-byte payload of a read query and the first byte of a write.
    const quint8 index = signal_index;
    switch (init_state) {
    case start:
        init_state = ask_inputs;
        break;
    case ask_inputs:
    case ask_outputs:
    case ask_bypasses:
    case ask_input_list:
    case ask_output_list: {
        static const quint8 command[] = {20, 21, 22, 23, 24};
        // Each step goes on only once its query is in the packet; one turned away is asked next tick.
        if (!queue(command[(init_state - 1) / 2], nullptr, 0, answer_size_of(init_state)))
            break;
        if (restart_pending)
            log(QStringLiteral("обновление настроек модуля..."), 0);
        restart_pending = false;
        ++init_state;
        break;
    }
    case read_input:
    case read_output:
    case read_bypass:
        // The command is 25 for inputs, 26 for outputs and 27 for bypasses, taken from the state's
        // distance to read_input.
        if (queue(quint8(25 + (init_state - read_input) / 2), &index, 1, answer_size_of(init_state)))
            ++init_state;
        break;
    case write_input:
    case write_output:
    case write_bypass: {
        block_writer out;
        out.le(index);
        if (init_state == write_input && index < inputs.size())
            out.bytes(&inputs[index], sizeof(input_record));
        else if (init_state == write_output && index < outputs.size())
            out.bytes(&outputs[index], sizeof(output_record));
        else if (init_state == write_bypass && index < bypasses.size())
            out.bytes(&bypasses[index], sizeof(bypass_record));
        if (queue(quint8(28 + (init_state - write_input) / 2), out.bytes(), out.length()))
            ++init_state;
        break;
    }
    case loaded:
        // A block that cannot travel whole (after the module was switched off and on) is read one
        // signal at a time, as after the fetch.
        if (!block_fits()) {
            log(read_per_signal, 1);
            next_kind(0, false);
        } else if (pacer<CZRB_func_remap>::every(2, 1)) {
            // The block read expects settings_size() bytes and goes out only on the ticks the
            // pacer allows.
            queue(7, nullptr, 0, settings_size());
        }
        break;
    default:
        break;
    }
    // Every tick that reaches here, whether or not it sent anything, restarts the wait count for
    // the state it leaves behind.
    wait_ticks = 0;
}

bool CZRB_func_remap::list_fits(quint8 count) {
    // The function lists are only read.
    if (record_ceiling::fits_answer(context, 2 * int(count)))
        return true;
    // A count whose list answer (2 bytes per function) exceeds the answer ceiling ends the fetch.
    // For example, 120 inputs would need a 240-byte answer.
    fail();
    return false;
}

void CZRB_func_remap::take_count(const command_data& answer) {
    const quint8 command = answer.command;
    if (answer.length != 1 || !answer.data) {
        // After a malformed count answer, the same count is queried again on the next tick.
        init_state = wait_state_of(command) - 1; // asked again
        return;
    }
    const quint8 count = answer.data[0];
    switch (command) {
    case 20:
        if (!list_fits(count))
            return;
        input_count = count;
        // A kind with no signals counts as already read, so apply_settings does not wait for it.
        inputs_read = count == 0;
        inputs.assign(count, input_record{});
        input_functions.assign(count, function_ref{});
        log(QStringLiteral("получено количество входных функций"), 2);
        // Lists are asked for only when the kind has functions, and bypasses have no list at all.
        init_state = count ? ask_input_list : ask_outputs;
        break;
    case 21:
        if (!list_fits(count))
            return;
        output_count = count;
        outputs_read = count == 0;
        outputs.assign(count, output_record{});
        output_functions.assign(count, function_ref{});
        log(QStringLiteral("получено количество выходных функций"), 2);
        init_state = count ? ask_output_list : ask_bypasses;
        break;
    default:
        bypass_count = count;
        bypasses_read = count == 0;
        bypasses.assign(count, bypass_record{});
        settings_answer_size = settings_size();
        log(QStringLiteral("получено количество функций байпаса"), 2);
        // A block that fits is asked for from the loaded state. Otherwise a per-signal read starts
        // at the first kind that has signals.
        if (block_fits()) {
            init_state = loaded; // the block is asked for from there
        } else {
            log(read_per_signal, 1);
            next_kind(0, false);
        }
        break;
    }
}

void CZRB_func_remap::take_list(const command_data& answer) {
    const bool in = answer.command == 23;
    std::vector<function_ref>& list = in ? input_functions : output_functions;
    const int count = in ? input_count : output_count;
    // The answer must hold 2 bytes per function, and the list must have been sized by the count
    // just taken. Otherwise the list is asked for again, and accepted bytes are copied as they
    // come.
    if (answer.length != 2 * count || list.size() != size_t(count) || (count > 0 && !answer.data)) {
        init_state = in ? ask_input_list : ask_output_list;
        return;
    }
    if (count > 0)
        std::memcpy(list.data(), answer.data, answer.length);
    if (in) {
        log(QStringLiteral("получен список входных функций"), 2);
        init_state = ask_outputs;
    } else {
        log(QStringLiteral("получен список выходных функций"), 2);
        init_state = ask_bypasses;
    }
}

void CZRB_func_remap::take_signal(const command_data& answer) {
    const int kind = answer.command - 25;
    static const int record_size[] = {4, 3, 6};
    static const char* const taken_text[] = {"получены настройки входного сигнала %1",
                                             "получены настройки выходного сигнала %1",
                                             "получены настройки сигнала байпаса %1"};
    const int count = kind == 0 ? input_count : kind == 1 ? output_count : bypass_count;
    const int index = signal_index;
    // The answer must echo the index being read and carry exactly one record. For example, input 3
    // expects 5 bytes starting with 3.
    const bool ok =
        answer.data && answer.length == record_size[kind] + 1 && answer.data[0] == index && index < count;
    init_state = read_input + 2 * kind; // asked again unless taken
    if (!ok)
        return;
    void* target = kind == 0   ? static_cast<void*>(&inputs.at(size_t(index)))
                   : kind == 1 ? static_cast<void*>(&outputs.at(size_t(index)))
                               : static_cast<void*>(&bypasses.at(size_t(index)));
    std::memcpy(target, answer.data + 1, size_t(record_size[kind]));
    log(QString::fromUtf8(taken_text[kind]).arg(index), 2);
    // A good answer keeps the read state and moves to the next index, which that same state asks
    // for on the next tick.
    if (++signal_index < count)
        return;
    (kind == 0 ? inputs_read : kind == 1 ? outputs_read : bypasses_read) = true;
    // Once every record of this kind is read, next_kind skips empty kinds and ends the read after
    // the bypasses.
    next_kind(kind + 1, false);
}

void CZRB_func_remap::take_write(const command_data& answer) {
    const int kind = answer.command - 28;
    static const char* const written_text[] = {"настройки входного сигнала %1 записаны",
                                               "настройки выходного сигнала %1 записаны",
                                               "настройки сигнала байпаса %1 записаны"};
    static const char* const refused_text[] = {"ошибка записи настроек входного сигнала %1",
                                               "ошибка записи настроек выходного сигнала %1",
                                               "ошибка записи настроек сигнала байпаса %1"};
    const int count = kind == 0 ? input_count : kind == 1 ? output_count : bypass_count;
    init_state = write_input + 2 * kind; // written again unless accepted
    if (!report_answer(answer, QString::fromUtf8(written_text[kind]).arg(signal_index),
                       QString::fromUtf8(refused_text[kind]).arg(signal_index)))
        return;
    // After the last signal of a kind, writing moves on to the next kind that has signals, or
    // ends.
    if (++signal_index >= count)
        next_kind(kind + 1, true);
}

void CZRB_func_remap::take_block(const command_data& answer) {
    const size_t in = size_t(input_count) * sizeof(input_record);
    const size_t out = size_t(output_count) * sizeof(output_record);
    const size_t by = size_t(bypass_count) * sizeof(bypass_record);
    // The block is taken only in the loaded state and only at exactly settings_size bytes. Any
    // other block answer is dropped, and the loaded state keeps asking for it.
    if (init_state != loaded || int(answer.length) != settings_size() || (answer.length > 0 && !answer.data))
        return;
    // The vectors must still match the counts, because the copies below fill them by byte count.
    if (inputs.size() != input_count || outputs.size() != output_count || bypasses.size() != bypass_count)
        return;
    // The block holds the inputs, then the outputs, then the bypasses, each packed back to back.
    if (in)
        std::memcpy(inputs.data(), answer.data, in);
    if (out)
        std::memcpy(outputs.data(), answer.data + in, out);
    if (by)
        std::memcpy(bypasses.data(), answer.data + in + out, by);
    inputs_read = outputs_read = bypasses_read = true;
    // Clearing settings_needed stops periodic_request from sending more block reads.
    settings_needed = 0;
    log(QStringLiteral("настройки модуля обновлены"), 2);
}

void CZRB_func_remap::next_kind(int kind, bool write) {
    signal_index = 0;
    // The search starts at kind. For example, after inputs with no outputs but 2 bypasses, the
    // state becomes the bypass read or write state with index 0.
    const int counts[] = {input_count, output_count, bypass_count};
    for (int k = kind; k < 3; ++k) {
        if (counts[k] != 0) {
            init_state = (write ? write_input : read_input) + 2 * k;
            return;
        }
    }
    if (write)
        end_write();
    else
        end_read();
}

void CZRB_func_remap::end_read() {
    init_state = loaded;
    settings_needed = 0;
    log(QStringLiteral("настройки модуля обновлены"), 2);
}

void CZRB_func_remap::end_write() {
    signal_index = 0;
    init_state = loaded;
    settings_needed = 0;
    log(QStringLiteral("настройки модуля изменены"), 2);
}

void CZRB_func_remap::process_answer(const command_data& answer) {
    const quint8 c = answer.command;
    if (c >= 20 && c <= 30) {
        // Each answer only in its own wait: a stray or repeated one would wipe or shift the records.
        if (init_state != wait_state_of(c))
            return;
        // An accepted answer re-arms the single retry for the next query.
        asked_again = false;
        if (c <= 22)
            take_count(answer);
        else if (c <= 24)
            take_list(answer);
        else if (c <= 27)
            take_signal(answer);
        else
            take_write(answer);
        return;
    }
    switch (c) {
    case 3:
        if (answer.length > 0 && answer.data)
            update_state(answer.data[0]);
        break;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 7:
        take_block(answer);
        break;
    case 8:
        report_answer(answer, QStringLiteral("настройки изменены"),
                      QStringLiteral("в изменении настроек отказано"));
        break;
    default:
        break;
    }
}

void CZRB_func_remap::start_per_signal(bool write) {
    settings_needed = 1;
    next_kind(0, write);
}

void CZRB_func_remap::update_settings() {
    if (init_state == failed) {
        // The fetch starts again from the counts.
        settings_needed = 1;
        asked_again = false;
        // The first count query that goes out after a failed fetch logs the update, since the
        // restart begins at the counts.
        restart_pending = true;
        wait_ticks = 0;
        init_state = ask_inputs;
        return;
    }
    if (settings_needed != 0) {
        // A fetch or a per-signal transfer is running.
        parameters_ready();
        return;
    }
    // When the block fits, request_settings takes it whole. Otherwise the records are read signal
    // by signal.
    if (block_fits()) {
        request_settings();
        return;
    }
    log(QStringLiteral("обновление настроек модуля..."), 0);
    log(read_per_signal, 1);
    start_per_signal(false);
}

void CZRB_func_remap::apply_settings() {
    // Switching the module off clears settings_needed: only records read from the device count.
    if (write_refused(!inputs_read || !outputs_read || !bypasses_read))
        return;
    if (!parameters_ready())
        return;
    if (block_fits()) {
        // The block holds at most 255 bytes, laid out in the order take_block reads it.
        block_writer out(255);
        out.bytes(inputs.data(), int(inputs.size() * sizeof(input_record)));
        out.bytes(outputs.data(), int(outputs.size() * sizeof(output_record)));
        out.bytes(bypasses.data(), int(bypasses.size() * sizeof(bypass_record)));
        set_settings(out.bytes(), out.length());
        return;
    }
    log(QStringLiteral(
            "размер настроек превышает размер пакета управления. Настройки будут записаны посигнально"),
        1);
    // The per-signal write starts at the first kind that has signals, with index 0.
    start_per_signal(true);
}

} // namespace __zrb_m_func_remap
