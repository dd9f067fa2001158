/*
 * Keeps the program memory, the page buffer, the temporary parameters and the run state together
 * in one behaviour object. The memory commands call ensure_memory first, which replaces each store
 * with zeros whenever its size no longer matches the profile's answers. During a run,
 * program_state moves from 5 (showing a frame) to 10 (waiting in manual mode), to 11 (paused) or
 * back to 0 (idle). start, tick and commands 31 to 33 drive these changes.
 */
#pragma once

// The G-code processor of the simulated device. Its geometry is the profile's canned answers 26
// (memory size), 27 (page size) and 28 (program slots); 42 is the number of temporary parameters.
// The program memory takes a page through its buffer (36 fills a 128-byte chunk, 37 writes the
// buffer as page n), the directory (34) onto page 0, and checks every entry's CRC (38). Command 29
// runs the first stored program frame by frame (one text line a frame), 31 stops, 32 pauses,
// 33 steps to the next frame in manual mode (mode 1).
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

#include <QList>

namespace zrb_sim {
namespace gmachine_detail {

inline constexpr char accept = char(0xF0);
inline constexpr char refuse = char(0x01);

// Reads width bytes, least significant first, starting at at. Bytes past the end count as zero, so
// a short answer gives a smaller value instead of an error: bytes 00 02 read with width 4 give
// 0x0200.
inline quint32 le(const QByteArray& b, int at, int width) {
    quint32 v = 0;
    for (int k = 0; k < width && at + k < b.size(); ++k)
        v |= quint32(quint8(b.at(at + k))) << (8 * k);
    return v;
}

inline QByteArray le_bytes(quint32 v, int width) {
    QByteArray b;
    for (int k = 0; k < width; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
    return b;
}

// This is the Modbus CRC-16, with start value 0xFFFF and reflected polynomial 0xA001.
// stored_program compares it with the two bytes stored right after each program text.
inline quint16 crc16(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

} // namespace gmachine_detail

struct gmachine_behaviour : module_behaviour {
    static constexpr int frame_ticks = 30; // how long one frame runs

    // Program memory.
    QByteArray memory;
    QByteArray page_buffer;
    // Stays -1 unless set, so it never matches a real page number.
    int refuse_page = -1; // tests: page number whose write is refused

    // Execution.
    quint8 program_state = 0;
    quint8 program_result = 0;
    quint16 cycle = 0;
    quint16 cycles = 1; // 0: until stopped
    quint16 frame = 0;
    quint8 program_number = 0;
    QByteArray frame_text;
    QList<QByteArray> frames;
    int frame_left = 0;
    // Starts at 5 so that a resume restores the frame-showing state.
    quint8 state_before_pause = 5;
    QVector<qint32> temp_params;

    quint32 image_size(const module_state& m) const { return gmachine_detail::le(m.answers.value(26), 0, 4); }
    quint32 page_size(const module_state& m) const { return gmachine_detail::le(m.answers.value(27), 0, 2); }
    int capacity(const module_state& m) const {
        const QByteArray c = m.answers.value(28);
        return c.size() == 1 ? quint8(c.at(0)) : 0;
    }
    int pages(const module_state& m) const {
        const quint32 ps = page_size(m);
        // The page count is memory size divided by page size, capped at 4096. A page size of zero
        // gives zero pages. For example, 65536 bytes in 256-byte pages gives 256 pages.
        return ps ? int(qMin<quint32>(image_size(m) / ps, 4096)) : 0;
    }
    void ensure_memory(const module_state& m) {
        const int size = pages(m) * int(page_size(m));
        if (memory.size() != size)
            memory = QByteArray(size, '\0');
        if (page_buffer.size() != int(page_size(m)))
            page_buffer = QByteArray(int(page_size(m)), '\0');
        const QByteArray t = m.answers.value(42);
        const int params = t.size() == 1 ? quint8(t.at(0)) : 0;
        if (temp_params.size() != params)
            temp_params = QVector<qint32>(params, 0);
    }

    // Text of stored program `slot` when its directory entry and CRC hold; false otherwise.
    bool stored_program(const module_state& m, int slot, QByteArray& text, bool& empty_entry) const {
        const int ps = int(page_size(m));
        // The directory entry for slot s is the 8 bytes at 8*s: a 4-byte length, then a 2-byte
        // start page. Bytes past the end of memory read as zero.
        const quint32 length = gmachine_detail::le(memory, 8 * slot, 4);
        const quint32 page = gmachine_detail::le(memory, 8 * slot + 4, 2);
        empty_entry = length == 0 && page == 0;
        if (empty_entry)
            return true;
        const qint64 at = qint64(page) * ps;
        // Page 0 holds the directory, so a program cannot start there. The text plus its 2-byte
        // CRC must also fit within memory.
        if (page == 0 || at + length + 2 > memory.size())
            return false;
        text = memory.mid(int(at), int(length));
        return gmachine_detail::crc16(text) == quint16(gmachine_detail::le(memory, int(at + length), 2));
    }

    // States 1 to 10 count as running; 11 (paused) and 0 (idle) do not.
    bool running() const { return program_state >= 1 && program_state <= 10; }

    void show_frame() {
        // frame counts from 1. value() gives empty text when the index is out of range.
        frame_text = frames.value(frame - 1);
        frame_left = frame_ticks;
        program_state = 5;
    }

    bool start(module_state& m, const request_record& r) {
        // The request is refused while running, or when the payload is neither empty nor a 2-byte
        // cycle count. A paused program (state 11) is not running, so a resume passes this test.
        if (running() || (r.payload.size() != 0 && r.payload.size() != 2))
            return false;
        if (program_state == 11) { // resume after a pause
            program_state = state_before_pause;
            return true;
        }
        ensure_memory(m);
        // Slots are scanned in order, and the first one with a valid CRC and at least one
        // non-blank line runs. Empty and corrupt slots are skipped, so the start is refused only
        // when no slot qualifies.
        for (int slot = 0; slot < capacity(m) && 8 * slot + 8 <= memory.size(); ++slot) {
            QByteArray text;
            bool empty = false;
            if (!stored_program(m, slot, text, empty) || empty || text.isEmpty())
                continue;
            frames.clear();
            for (QByteArray line : text.split('\n')) {
                line = line.trimmed();
                if (!line.isEmpty())
                    frames.append(line);
            }
            if (frames.isEmpty())
                continue;
            program_number = quint8(slot + 1);
            // The cycle count comes from the 2-byte payload when there is one, and otherwise from
            // the first two bytes of the settings block.
            cycles = r.payload.size() == 2 ? quint16(gmachine_detail::le(r.payload, 0, 2))
                                           : quint16(gmachine_detail::le(m.settings, 0, 2));
            cycle = 1;
            frame = 1;
            program_result = 1;
            show_frame();
            return true;
        }
        return false;
    }

    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        const int size = r.payload.size();
        switch (r.command) {
        case 20:
            answer = QByteArray(1, char(program_state));
            return true;
        case 21:
            answer = QByteArray(1, char(program_result));
            return true;
        case 22:
            answer = gmachine_detail::le_bytes(cycle, 2);
            return true;
        case 23:
            answer = gmachine_detail::le_bytes(frame, 2);
            return true;
        case 24:
            answer = frame_text;
            return true;
        case 25:
            answer = QByteArray(1, char(program_number));
            return true;
        case 29:
            answer = QByteArray(1, start(m, r) ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        case 31: {
            // Stop works from both running and paused states, leaves state 0 and sets result 6.
            const bool ok = running() || program_state == 11;
            if (ok) {
                program_state = 0;
                program_result = 6;
            }
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 32: {
            const bool ok = running();
            if (ok) {
                state_before_pause = program_state;
                program_state = 11;
            }
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 33: {
            const bool ok = program_state == 10;
            if (ok)
                next_frame();
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 34: {
            ensure_memory(m);
            // The directory write must be exactly 8 bytes per slot and must fit in memory, and it
            // is refused while a program runs.
            const bool ok = size == 8 * capacity(m) && size <= memory.size() && !running();
            if (ok)
                memory.replace(0, size, r.payload);
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 36: {
            ensure_memory(m);
            const int chunk = size > 0 ? quint8(r.payload.at(0)) : -1;
            // The payload is 129 bytes: a chunk index, then 128 data bytes. In a 256-byte page,
            // chunk 1 fills bytes 128 to 255, and chunk 2 fails because it would pass the end of
            // the buffer.
            const bool ok = size == 129 && (chunk + 1) * 128 <= page_buffer.size();
            if (ok)
                page_buffer.replace(chunk * 128, 128, r.payload.mid(1));
            answer = ok ? QByteArray(1, gmachine_detail::accept)
                        : QByteArray(); // a chunk is never refused by byte
            return true;
        }
        case 37: {
            ensure_memory(m);
            const int page = size == 1 ? quint8(r.payload.at(0)) : -1;
            // Page 0 is the directory, so page writes must use pages 1 to pages-1.
            const bool ok = page >= 1 && page < pages(m) && page != refuse_page && !running();
            if (ok)
                memory.replace(page * int(page_size(m)), page_buffer.size(), page_buffer);
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 38: {
            ensure_memory(m);
            // Answers 0 only if every slot's entry is empty or has a matching CRC, and 1 as soon
            // as one fails.
            bool ok = 8 * capacity(m) <= memory.size();
            for (int slot = 0; ok && slot < capacity(m); ++slot) {
                QByteArray text;
                bool empty = false;
                ok = stored_program(m, slot, text, empty);
            }
            answer = QByteArray(1, ok ? char(0) : char(1));
            return true;
        }
        case 40: {
            ensure_memory(m);
            // The payload is 5 bytes: a parameter index, then a 4-byte little-endian value stored
            // as signed.
            const int n = size == 5 ? quint8(r.payload.at(0)) : -1;
            const bool ok = n >= 0 && n < temp_params.size();
            if (ok)
                temp_params[n] = qint32(gmachine_detail::le(r.payload, 1, 4));
            answer = QByteArray(1, ok ? gmachine_detail::accept : gmachine_detail::refuse);
            return true;
        }
        case 41: {
            ensure_memory(m);
            const int n = size == 1 ? quint8(r.payload.at(0)) : -1;
            answer = n >= 0 && n < temp_params.size()
                         ? gmachine_detail::le_bytes(quint32(temp_params.at(n)), 4)
                         : QByteArray(1, gmachine_detail::refuse);
            return true;
        }
        default:
            return false;
        }
    }

    void next_frame() {
        if (frame < frames.size()) {
            ++frame;
            show_frame();
            return;
        }
        // With cycles 0 the program repeats until stopped. Otherwise, after the last frame of
        // cycle 3 of 3, it ends with state 0 and result 0.
        if (cycles == 0 || cycle < cycles) {
            ++cycle;
            frame = 1;
            show_frame();
            return;
        }
        program_state = 0;
        program_result = 0;
    }

    void tick(module_state& m) override {
        // Frames only count down in state 5 while the module's state is 0, so pausing or waiting
        // freezes the current frame.
        if (program_state != 5 || m.state != 0)
            return;
        // frame_left starts at frame_ticks, so each frame stays shown for 30 ticks before moving
        // on or waiting.
        if (--frame_left > 0)
            return;
        if (m.mode == 1)
            program_state = 10; // manual: wait for "next frame"
        else
            next_frame();
    }
};

} // namespace zrb_sim
