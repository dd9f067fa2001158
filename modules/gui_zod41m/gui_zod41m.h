#pragma once

#include "core/module_base.h"
#include "core/wire.h"
#include "modules/gui_zod41m/screen_mirror.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace __zrb_m_gui {

#pragma pack(push, 1)
// Answer 23.
struct gui_layout_counts {
    quint8 n_elements = 0;
    quint8 n_signals = 0;
    quint8 unused = 0;
    quint8 n_params = 0;
    quint16 string_area_size = 0;
    quint8 n_buttons = 0;
    quint8 unused2 = 0;
};
struct gui_settings_header {
    quint8 default_mode = 0;
    quint8 default_units = 0;
    quint8 carried = 1; // not shown; written back as read
    quint8 gsys_sync = 0;
    quint8 mode_sync = 0;
    quint8 units_sync = 0;
    quint8 ref_sync = 0;
    quint8 hot_mode_switch = 0;
    quint8 hot_units_switch = 0;
    quint8 deblink = 1;
    quint32 password = 0;
    quint8 language = 0;
};
// One item of the screen layout; bytes 6..12 by type (see gui_codec.h).
struct screen_element {
    quint8 enabled = 0;
    quint8 type = 0;
    quint16 x = 0;
    quint16 y = 0;
    quint8 extra[7] = {0, 0, 0, 0, 0, 0, 0};
};
// Carried unchanged between read and write.
struct program_parameter {
    quint8 a = 0;
    quint16 b = 0;
    quint32 c = 1;
    quint32 d = 1;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(gui_layout_counts, 8);
ZRB_WIRE_BLOCK(gui_settings_header, 15);
ZRB_WIRE_BLOCK(screen_element, 13);
ZRB_WIRE_BLOCK(program_parameter, 11);

// The GUI module of the small graphic indicator (model code 41): asks the screen geometry and the
// layout counts once, then keeps the display settings block and the user-string area in step with
// the indicator (read: 7 then 31 per chunk; write: 8 then 30 per chunk), and streams the screen
// image (21) while the front panel is open.
class CZRB_gui_zod41m : public __zrb_module::CZRB_module_base {
public:
    static constexpr int chunk_size = 128;
    static constexpr int wait_limit = 10;

    CZRB_gui_zod41m(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;
    void request_settings() override;

    // Sends the settings block ("Установить"); the string area goes after its acceptance.
    void apply_settings();

    // Length of the settings block for the counts held.
    int block_size() const;
    // The block in wire order, from the fields held.
    QByteArray settings_block() const;
    int string_chunks() const { return counts.string_area_size / chunk_size; }
    // Arrays exist (answer 23 taken).
    bool counts_known() const { return have_counts; }
    // A write (8, then the chunks) is under way; in state 3 its block waits for room.
    bool writing() const { return sync_state >= 3 && sync_state <= 6; }
    // A whole read (block and every chunk) has ended since the module came on.
    bool read_complete() const { return full_read; }

    quint32 param_state = 0;
    quint32 sync_state = 0;
    quint16 wait_counter = 0;
    quint8 string_chunk = 0;
    gui_layout_counts counts;
    gui_settings_header header;
    QVector<quint16> message_offsets;
    QVector<program_parameter> parameters;
    QVector<screen_element> elements;
    QByteArray button_actions;
    QByteArray string_area;
    quint8 strings_updated = 0;
    // Geometry, buffer and chunk index of the indicator's screen.
    screen_mirror mirror;
    quint8 panel_open = 0;

    // Paces the screen requests of every object of this class.
    static quint32 screen_poll_toggle;

private:
    void take_geometry(const command_data& answer);
    void take_counts(const command_data& answer);
    void take_settings_block(const command_data& answer);
    void take_write_result(const command_data& answer);
    void take_chunk_written(const command_data& answer);
    void take_chunk_read(const command_data& answer);
    void give_up_parameters();
    void restart_parameters();
    // Command 7, with its request line unless it is the read sent once more.
    bool ask_settings(bool logged);
    // Command 8 with the block; false (the block stays due) when it did not go out.
    bool send_block(zrb_records::asker who);
    bool block_postponed_said = false;

    bool have_counts = false;
    bool full_read = false;
    // A block went out and its answer 8 has not come: only then may a late acceptance start the
    // chunk writes.
    bool write_sent = false;
    // The read awaited now (20 or 23; 7 or 31) has been sent a second time.
    bool param_resent = false;
    bool sync_resent = false;
};

} // namespace __zrb_m_gui

namespace __zrb_m_gui {

// 16-bit fields inside an element's type-dependent bytes (element offset 6 and on).
quint16 element_word(const screen_element& e, int offset);
void set_element_word(screen_element& e, int offset, quint16 value);
quint8 element_byte(const screen_element& e, int offset);
void set_element_byte(screen_element& e, int offset, quint8 value);

// The user-string area from the texts: element texts (those of text elements, enabled or not,
// indexed by element number) and signal messages, each in Windows-1251 and ended by a zero, byte 0
// left zero; offsets into the elements and message offsets. Refuses (false, nothing changed) when
// the encoded texts do not fit the area or the counts are not known.
bool pack_user_strings(CZRB_gui_zod41m& model, const QVector<QString>& element_texts,
                       const QVector<QString>& messages);
// The texts back from the area, never reading past it; entries missing in the vectors are added.
// Text elements keep their text whether enabled or not, so a read-write cycle keeps it.
void unpack_user_strings(const CZRB_gui_zod41m& model, QVector<QString>& element_texts,
                         QVector<QString>& messages);

} // namespace __zrb_m_gui
