#pragma once

#include "core/module_base.h"
#include "core/wire.h"

#include <QByteArray>
#include <QVector>

namespace __zrb_m_gmachine {

#pragma pack(push, 1)
struct gmachine_axis {
    quint8 type = 0;    // 0 not used, 1 own, 2 foreign
    quint8 address = 0; // 0..4
};
struct gmachine_settings {
    quint16 cycles = 1;
    quint16 auto_start_pause = 0;
    quint8 spare1[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // kept as the device sent them
    gmachine_axis axes[6];                                    // "Х", "Y", "Z", "A", "B", "C"
    quint8 reference_search = 2;                              // 0 if not captured, 1 always, 2 never
    quint8 auto_start = 0;
    quint8 spare2[2] = {0, 0};
};
struct program_directory_entry {
    quint32 length = 0;
    quint16 first_page = 0;
    quint16 reserved = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(gmachine_axis, 2);
ZRB_WIRE_BLOCK(gmachine_settings, 32);
ZRB_WIRE_BLOCK(program_directory_entry, 8);

// The device's G-code processor: program memory geometry and slot count are fetched once
// (26, 27, 28, 42, one at a time), then the 32-byte settings block; while the tab is shown the
// execution status is polled in a rotation. Programs are written into the device's program memory
// as an image (directory page + programs with their CRC) sent page by page.
class CZRB_gmachine : public __zrb_module::CZRB_module_base {
public:
    CZRB_gmachine(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;
    // "Обновить": after a failed parameter fetch, the fetch again from its first query.
    void request_settings() override;
    // Refused with the wait line while the settings are awaited.
    void set_settings(const quint8* block, quint8 length) override;
    // Command 41: the value of temporary parameter `number` (a 4-byte answer).
    void read_temp_param(quint8 number);

    // Builds the program image from one text per slot (each cut at its first NUL) and starts the
    // transfer. False, with a log line, when the write is refused.
    bool write_programs(const QVector<QByteArray>& texts);

    // Geometry limits of the program memory.
    static constexpr int chunk_size = 128;
    static constexpr int max_page_size = 255 * chunk_size;
    static constexpr int max_pages = 256;
    static constexpr int max_slots = 31;
    // A transfer step whose answer does not come is sent this many times more before the write fails.
    static constexpr int max_transfer_resends = 3;
    // True once 26, 27 and 28 have come and describe a memory the image and records can carry.
    bool geometry_valid() const { return !image.isEmpty(); }
    // Pages of the image: the geometry it was built for, which a fetch again changes only between writes.
    int page_count() const { return image_page_size ? image.size() / int(image_page_size) : 0; }
    // The longest program text the memory can take (one program in all pages but the directory's);
    // 0 while the geometry is not known or not valid.
    int max_program_length() const;
    bool settings_pending() const { return settings_needed != 0; }

    // CRC-16/MODBUS of a program text, as stored behind it (low byte first).
    static quint16 program_crc(const QByteArray& text);

    enum transfer_states {
        transfer_idle = 0,
        chunk_due = 1,
        chunk_sent = 2,
        page_due = 3,
        page_sent = 4,
        directory_due = 5,
        directory_sent = 6,
        validation_due = 7,
        validation_sent = 8
    };

    quint32 param_state = 0;
    quint32 transfer_state = transfer_idle;
    quint16 wait_ticks = 0;
    quint32 image_size = 0;
    quint32 page_size = 0;
    QByteArray image;            // the program image; allocated once the geometry is known and valid
    quint32 image_page_size = 0; // the page size the image was built for
    gmachine_settings settings;
    quint8 program_state = 0;
    quint8 program_result = 0;
    quint16 cycle = 0;
    quint16 frame = 0;
    quint8 program_number = 0;
    QByteArray frame_text;
    quint16 transfer_page = 0;  // up to 256 pages
    quint16 transfer_chunk = 0; // up to 255 chunks a page
    qint32 temp_param_value = 0;
    quint8 temp_param_count = 0;
    quint8 program_capacity = 0;
    quint8 transfer_resends = 0; // of the step awaited now

private:
    void restart_parameters();
    int status_answer(quint8 command) const;
    void check_geometry();
    bool transfer_step();
    void take_transfer_answer(const command_data& answer);
    void fail_transfer();
    void queue_status();

    bool param_resent = false; // the query awaited now has been sent a second time
};

} // namespace __zrb_m_gmachine
