/*
 * Drives the GUI indicator module through two state machines advanced by periodic_request. The
 * parameter fetch uses `param_state`: 3 asks the geometry, 4 waits for it, 1 asks the counts, 2
 * waits for them, 5 finishes and 6 marks a failure. The sync uses `sync_state`: 1/2 read the
 * settings block, 3/4 write it, 5/6 write string chunks, 7/8 read string chunks, and 0 is idle.
 * Answers come in through process_answer, and each take_ method moves its machine on. A read is
 * the block followed by every chunk; a write is the block and, once it is accepted, every chunk.
 */
#include "modules/gui_zod41m/gui_zod41m.h"

#include "core/function_names.h"
#include "core/record_ceiling.h"

#include <cstring>

namespace __zrb_m_gui {

// Static, so the value is shared by every instance. Screen chunks are asked only on odd values.
quint32 CZRB_gui_zod41m::screen_poll_toggle = 0;

namespace {
constexpr quint8 geometry_command = 20;
constexpr quint8 screen_command = 21;
constexpr quint8 counts_command = 23;
constexpr quint8 write_chunk_command = 30;
constexpr quint8 read_chunk_command = 31;
// The answer byte that marks a write as taken; any other byte counts as a refusal.
constexpr quint8 accepted = 0xF0;
} // namespace

CZRB_gui_zod41m::CZRB_gui_zod41m(quint16 type_word, link_context* context, quint8 module_number,
                                 void* owner_data)
    : CZRB_module_base(QStringLiteral("Графический интерфейс"), type_word, 10, context, module_number,
                       owner_data) {}

const QString& CZRB_gui_zod41m::input_function_name(quint8 code) {
    static const function_names names{"GUI сигнал 1"};
    return names[code];
}

// Adds up the header, the elements, 2 bytes per message offset, the parameters and 1 byte per
// button. It must stay equal to the sum checked in take_counts and to what settings_block writes,
// or an answer of the right length will be rejected.
int CZRB_gui_zod41m::block_size() const {
    return int(sizeof(gui_settings_header)) + int(sizeof(screen_element)) * counts.n_elements +
           2 * counts.n_signals + int(sizeof(program_parameter)) * counts.n_params + counts.n_buttons;
}

// The field order here must match the order take_settings_block reads in. Message offsets go out
// low byte first.
QByteArray CZRB_gui_zod41m::settings_block() const {
    block_writer out(block_size());
    out.bytes(&header, sizeof header);
    out.bytes(elements.constData(), int(elements.size() * sizeof(screen_element)));
    for (quint16 offset : message_offsets)
        out.le(offset);
    out.bytes(parameters.constData(), int(parameters.size() * sizeof(program_parameter)));
    out.bytes(button_actions.constData(), button_actions.size());
    return out.data();
}

// State 6 is left alone by periodic_request. Only request_settings, or the module being switched
// on again, starts the fetch over.
void CZRB_gui_zod41m::give_up_parameters() {
    param_state = 6;
    param_resent = false;
    log_fetch_failed();
}

// Starts the fetch over from the geometry query.
void CZRB_gui_zod41m::restart_parameters() {
    param_state = 3;
    param_resent = false;
    wait_counter = 0;
    settings_needed = 1;
}

bool CZRB_gui_zod41m::ask_settings(bool logged) {
    // The unlogged form is used when a read is resent after a timeout.
    if (!logged)
        return queue(7, nullptr, 0, settings_answer());
    return queue_logged(7, nullptr, 0, QStringLiteral("обновление настроек модуля..."),
                        QStringLiteral("обновление настроек отложено, т.к. буфер связи переполнен"),
                        settings_answer(), link_context::owner);
}

// Every request of the two machines moves its machine on only once it has gone out; one turned
// away stays due. A read whose answer does not come is sent once more, unlogged, before the wait
// fails; a write is not.
void CZRB_gui_zod41m::periodic_request() {
    // Nothing is asked while the module is not in state 0.
    if (state != 0)
        return;
    bool waited = false;
    if (settings_needed) {
        switch (param_state) {
        case 0:
            param_state = 3;
            return;
        case 1:
            if (queue(counts_command, nullptr, 0, int(sizeof(gui_layout_counts))))
                param_state = 2;
            break;
        case 2:
        case 4:
            // On the first timeout the query is sent again (2 goes back to 1, 4 back to 3). On the
            // second timeout the fetch fails.
            if (wait_counter == wait_limit) {
                if (!param_resent) {
                    param_resent = true;
                    param_state -= 1; // asked again on the next tick
                    wait_counter = 0;
                    return;
                }
                give_up_parameters();
            }
            ++wait_counter;
            return;
        case 3:
            if (queue(geometry_command, nullptr, 0, int(sizeof(screen_geometry))))
                param_state = 4;
            break;
        // Breaking out rather than returning lets the sync switch below ask for the settings block
        // in this same tick.
        case 5:
            settings_needed = 0;
            sync_state = 1;
            sync_resent = false;
            break;
        default:
            return;
        }
    }
    switch (sync_state) {
    case 0:
        break;
    // State 3 stays due until send_block gets the block out, which then moves it to 4. While it
    // stays due it is resent on the owner's behalf.
    case 3:
        send_block(link_context::owner);
        break;
    case 1:
        if (ask_settings(!sync_resent))
            sync_state = 2;
        break;
    case 5: {
        // One chunk index byte followed by `chunk_size` bytes of the string area, starting at
        // string_chunk * chunk_size.
        quint8 record[1 + chunk_size];
        record[0] = string_chunk;
        std::memcpy(record + 1, string_area.constData() + string_chunk * chunk_size, chunk_size);
        if (queue(write_chunk_command, record, sizeof record))
            sync_state = 6;
        break;
    }
    case 7:
        if (queue(read_chunk_command, &string_chunk, 1, chunk_size))
            sync_state = 8;
        break;
    // The wait states 2, 4, 6 and 8 land here. At the limit, the reads (2 and 8) are stepped back
    // to ask once more. The writes (4 and 6), and a read that has already been resent, fail to
    // idle with a log line.
    default:
        waited = true;
        if (++wait_counter >= wait_limit) {
            if ((sync_state == 2 || sync_state == 8) && !sync_resent) {
                sync_resent = true;
                sync_state -= 1; // the same read once more
                break;
            }
            sync_resent = false;
            sync_state = 0;
            log(QStringLiteral("не удалось синхронизовать пользовательские строки"), 3);
        }
        break;
    }
    // Any tick that is not waiting resets the counter, so each wait is counted from the tick its
    // request went out.
    if (!waited)
        wait_counter = 0;
    if (panel_open) {
        // A chunk turned away for room is asked on the next tick instead of waiting a turn.
        if ((screen_poll_toggle & 1u) != 0 && mirror.ready()) {
            const QByteArray chunk = mirror.request();
            if (!queue(screen_command, reinterpret_cast<const quint8*>(chunk.constData()),
                       quint8(chunk.size()), screen_mirror::chunk_size))
                return;
        }
        ++screen_poll_toggle;
    }
}

// Both checks come before the base class's read is started.
void CZRB_gui_zod41m::request_settings() {
    // After a failed parameter fetch "Обновить" starts it again from the geometry.
    if (param_state == 6) {
        restart_parameters();
        return;
    }
    // A read now would put the indicator's old block over the edits being written.
    if (writing()) {
        log(QStringLiteral("необходимо дождаться окончания выполнения предыдущей записи"), 3);
        return;
    }
    CZRB_module_base::request_settings();
}

void CZRB_gui_zod41m::process_answer(const command_data& answer) {
    // Commands outside 3..31 are not this module's and are ignored.
    if (answer.command < 3 || answer.command > 31)
        return;
    switch (answer.command) {
    case 3:
        if (answer.length >= 1 && answer.data) {
            const quint8 before = state;
            update_state(answer.data[0]);
            // A switch from off to on clears `full_read`, so apply_settings stays refused until a
            // complete read has come in again.
            if (before != 0 && state == 0) {
                full_read = false;
                // Switched on again after a failed parameter fetch: it starts over.
                if (param_state == 6)
                    restart_parameters();
            }
        }
        break;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 5:
        if (answer.length >= 1 && answer.data)
            select_submodule(answer.data[0]);
        break;
    case 6:
        report_answer(answer, QStringLiteral("режим изменен"), QStringLiteral("в изменении режима отказано"));
        break;
    case 7:
        take_settings_block(answer);
        break;
    case 8:
        take_write_result(answer);
        break;
    case geometry_command:
        take_geometry(answer);
        break;
    case screen_command:
        mirror.take_chunk(answer);
        break;
    case counts_command:
        take_counts(answer);
        break;
    case write_chunk_command:
        take_chunk_written(answer);
        break;
    case read_chunk_command:
        take_chunk_read(answer);
        break;
    default:
        break;
    }
}

// A wrong-length answer sends the query again on the next tick, a refusal ends the fetch, and an
// accepted geometry goes on to the counts query.
void CZRB_gui_zod41m::take_geometry(const command_data& answer) {
    // Only the answer asked for: a second one would reallocate under the screen stream.
    if (param_state != 4)
        return;
    param_resent = false;
    switch (mirror.take_geometry(answer)) {
    case screen_mirror::geometry_answer::wrong_length:
        param_state = 3;
        return;
    case screen_mirror::geometry_answer::refused:
        give_up_parameters();
        return;
    case screen_mirror::geometry_answer::taken:
        break;
    }
    param_state = 1;
}

void CZRB_gui_zod41m::take_counts(const command_data& answer) {
    if (param_state != 2)
        return;
    param_resent = false;
    gui_layout_counts c;
    // A block that cannot be taken makes the counts query go out again.
    if (!take_block(answer, c)) {
        param_state = 1;
        return;
    }
    c.unused2 = 0;
    const int size = int(sizeof(gui_settings_header)) + int(sizeof(screen_element)) * c.n_elements +
                     2 * c.n_signals + int(sizeof(program_parameter)) * c.n_params + c.n_buttons;
    const int area = c.string_area_size;
    // A block past the record ceiling could be read but never written back, and the chunk index
    // is one byte: neither can be worked with.
    if (!record_ceiling::fits(context, size) || area < chunk_size || area > 256 * chunk_size ||
        area % chunk_size != 0) {
        give_up_parameters();
        return;
    }
    // All containers are sized from the counts just taken, so later blocks are read and written by
    // this layout.
    counts = c;
    elements = QVector<screen_element>(c.n_elements);
    message_offsets = QVector<quint16>(c.n_signals, 0);
    parameters = QVector<program_parameter>(c.n_params);
    button_actions = QByteArray(c.n_buttons, '\0');
    settings_answer_size = size;
    string_area = QByteArray(area, '\0');
    have_counts = true;
    param_state = 5;
}

void CZRB_gui_zod41m::take_settings_block(const command_data& answer) {
    // Before the counts there is no layout to read it by; during a write it would overwrite the
    // edits being sent.
    if (!have_counts || writing() || !answer.data || answer.length != block_size())
        return;
    block_reader r(answer);
    r.bytes(&header, sizeof header);
    r.bytes(elements.data(), int(elements.size() * sizeof(screen_element)));
    for (quint16& offset : message_offsets)
        r.le(offset);
    r.bytes(parameters.data(), int(parameters.size() * sizeof(program_parameter)));
    r.bytes(button_actions.data(), button_actions.size());
    // Once the block is in, the string area is read again, chunk by chunk from chunk 0.
    sync_state = 7;
    sync_resent = false;
    string_chunk = 0;
    write_sent = false;
    log(QStringLiteral("настройки обновлены"), 2);
}

void CZRB_gui_zod41m::take_write_result(const command_data& answer) {
    if (answer.length != 1 || !answer.data || !have_counts)
        return;
    // Waited for in state 4; a late one after the wait ran out still settles the write, but an
    // answer to no write of ours never starts one.
    if (!write_sent || (sync_state != 4 && sync_state != 0))
        return;
    write_sent = false;
    sync_resent = false;
    if (answer.data[0] == accepted) {
        log(QStringLiteral("настройки модуля изменены"), 2);
        sync_state = 5;
        string_chunk = 0;
    } else {
        log(QStringLiteral("в изменении настроек модуля отказано"), 3);
        sync_state = 0;
    }
}

// A refused chunk is sent again as the same chunk, with no limit on repeats. An accepted one moves
// to the next chunk, or ends the write after the last one.
void CZRB_gui_zod41m::take_chunk_written(const command_data& answer) {
    if (answer.length != 1 || !answer.data || !have_counts || sync_state != 6)
        return;
    if (answer.data[0] != accepted) {
        sync_state = 5;
        return;
    }
    if (string_chunk + 1 >= string_chunks()) {
        log(QStringLiteral("пользовательские строки записаны"), 2);
        sync_state = 0;
    } else {
        ++string_chunk;
        sync_state = 5;
    }
}

void CZRB_gui_zod41m::take_chunk_read(const command_data& answer) {
    if (!have_counts || sync_state != 8)
        return;
    sync_resent = false;
    // An answer of the wrong length asks the same chunk again.
    if (answer.length != chunk_size || !answer.data) {
        sync_state = 7;
        return;
    }
    std::memcpy(string_area.data() + string_chunk * chunk_size, answer.data, chunk_size);
    // Only the last chunk completes the read: it clears the pending settings and sets `full_read`,
    // which apply_settings requires.
    if (string_chunk + 1 >= string_chunks()) {
        sync_state = 0;
        settings_needed = 0;
        strings_updated = 1;
        full_read = true;
        log(QStringLiteral("пользовательские строки обновлены"), 2);
    } else {
        ++string_chunk;
        sync_state = 7;
    }
}

void CZRB_gui_zod41m::apply_settings() {
    // The write is refused while the settings are awaited or until a full read has come in, so it
    // never sends a block built on an unread layout.
    if (write_refused(settings_needed || !full_read))
        return;
    if (writing()) {
        log(QStringLiteral("необходимо дождаться окончания выполнения предыдущей записи"), 3);
        return;
    }
    // State 3 is set before the send, so a block the link turns away now is sent later by
    // periodic_request.
    sync_state = 3;
    send_block(link_context::user);
}

bool CZRB_gui_zod41m::send_block(zrb_records::asker who) {
    const QByteArray block = settings_block();
    // A user's own request clears `block_postponed_said` before it is passed to queue_resent.
    if (who == link_context::user)
        block_postponed_said = false;
    if (!queue_resent(8, reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()),
                      QStringLiteral("изменение настроек модуля..."),
                      QStringLiteral("изменение настроек модуля отложено, т.к. буфер связи переполнен"),
                      block_postponed_said, who))
        return false; // still due: sent on a later tick
    // `write_sent` is what lets take_write_result accept the answer; an answer without a write of
    // ours is ignored.
    sync_state = 4;
    write_sent = true;
    sync_resent = false;
    return true;
}

} // namespace __zrb_m_gui
