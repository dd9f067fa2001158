/*
 * Runs the Modbus side of an RS-485 port: the settings block and error counter through the base's
 * commands, and master transactions through a state machine. build_request composes a frame into
 * request_pdu and sets exchange_state. On each call, periodic_request queues the command the
 * current state asks for. process_answer hands the answers to 62–64 to exchange_answer, which
 * moves the state on only when it awaits that answer. check_response tests the slave's response
 * against the stored request, decodes read data into elements and leaves a result code for
 * result_text.
 */
#include "submodules/rs485_modbus/rs485_modbus.h"

#include <cstring>

namespace __zrb_sm_rs485_modbus {

namespace {

// The numbers match the stages in the class comment; idle is 0, so a zero-initialised
// exchange_state starts idle.
enum state : quint32 {
    idle = 0,
    send_request = 1,
    await_acceptance = 2,
    ask_status = 3,
    await_status = 4,
    fetch_response = 5,
    await_response = 6,
};

// Result codes the check sets itself.
constexpr qint32 illegal_function = 1;
constexpr qint32 illegal_address = 2;
constexpr qint32 illegal_value = 3;
// 13 is the last code result_text has a text for; 1 to 3 share their texts with the standard
// exception codes of the same value.
constexpr qint32 wrong_slave = 13;

// Reads a big-endian 16-bit field: bytes 0x01 0x02 give 0x0102 (258).
quint16 word_at(const quint8* r) {
    return quint16((r[0] << 8) | r[1]);
}

} // namespace

CZRB_sm_rs485_modbus::CZRB_sm_rs485_modbus(quint16 type_word, link_context* context, quint8 module_number,
                                           void* owner_data)
    : CZRB_submodule_base(QStringLiteral("Modbus"), type_word, 11, context, module_number, owner_data) {
    // The settings answer is the packed 10-byte block.
    settings_answer_size = sizeof(modbus_port_settings);
}

int CZRB_sm_rs485_modbus::count_limit(quint32 function) {
    switch (function) {
    case 1:
    case 2:
        return element_capacity;
    case 3:
    case 4:
        return 125;
    case 15:
        return 1984; // 7 + 248 bytes: the longest frame
    // 124 registers also make 7 + 248 = 255 bytes; reads 3 and 4 are bounded by their response
    // instead, 3 + 2*125 = 253.
    case 16:
        return 124;
    default:
        return 0xFFFF; // the count travels in no frame of these
    }
}

// A normal response is address, function and byte count, then data: reading 10 coils gives 3 + 2 =
// 5, and 125 registers give 3 + 250 = 253.
int CZRB_sm_rs485_modbus::response_size(const modbus_request& r) {
    switch (r.function) {
    case 1:
    case 2:
        return 3 + (r.count + 7) / 8;
    case 3:
    case 4:
        return 3 + 2 * r.count;
    case 5:
    case 6:
    case 15:
    case 16:
        return 6; // the echo; an exception is 3
    default:
        return 0;
    }
}

// For a function with no foreseeable size, the fetch asks for the largest answer the link allows.
int CZRB_sm_rs485_modbus::response_answer() const {
    const int size = response_size(request);
    return size > 0 ? size : zrb_records::largest_answer(context);
}

bool CZRB_sm_rs485_modbus::is_write_function(quint32 function) {
    return function == 5 || function == 6 || function == 15 || function == 16;
}

// Codes 1 to 13 index the table from 1, with 11 as success; exception codes that check_response
// shifts past 256 fall outside and read as unknown.
QString CZRB_sm_rs485_modbus::result_text(qint32 code) {
    static const char* const texts[] = {
        "неверная функция",
        "неверный адрес",
        "неверный регистр",
        "внутренняя ошибка устройства",
        "медленное устройство",
        "устройство занято",
        "неверная программная\nфункция",
        "устройство сломалось",
        "превышен таймаут\nожидания",
        "ошибка CRC",
        "успех",
        "ошибка линии",
        "неверное устройство",
    };
    if (code < 1 || code > 13)
        return QStringLiteral("Результат: неизвестен");
    return QStringLiteral("Результат:\n") + QString::fromUtf8(texts[code - 1]);
}

bool CZRB_sm_rs485_modbus::build_request(const modbus_request& r) {
    // A response longer than one answer on the link could never come back.
    if (r.count > count_limit(r.function) || response_size(r) > zrb_records::largest_answer(context)) {
        log(QStringLiteral("запрос не выполнен: недопустимое количество элементов"), 3);
        return false;
    }
    // Frame layout: slave address, function byte, then big-endian fields; the function is cut to
    // its low byte.
    block_writer out(sizeof request_pdu);
    out.le(r.slave_address);
    out.le(quint8(r.function));
    out.be(r.start_address);
    switch (r.function) {
    case 1:
    case 2:
    case 3:
    case 4:
        out.be(r.count);
        break;
    case 5:
        // Function 5 carries only on or off: any nonzero first element sends 0xFF00, and zero
        // sends 0x0000.
        out.be(quint16(elements[0] != 0 ? 0xFF00 : 0x0000));
        break;
    case 6:
        out.be(quint16(elements[0]));
        break;
    case 15: {
        // Coils go eight to a byte, first element in bit 0: count 10 gives 2 bytes, with elements
        // 8 and 9 in bits 0 and 1 of the second byte.
        const int bytes = (r.count + 7) / 8;
        out.be(r.count);
        out.le(quint8(bytes));
        for (int b = 0; b < bytes; ++b) {
            quint8 packed = 0;
            for (int bit = 0; bit < 8 && b * 8 + bit < r.count; ++bit)
                if (elements[b * 8 + bit] != 0)
                    packed |= quint8(1u << bit);
            out.le(packed);
        }
        break;
    }
    case 16:
        out.be(r.count);
        // The byte count fits in one byte because count_limit caps function 16 at 124 registers,
        // 248 bytes.
        out.le(quint8(2 * r.count));
        for (int k = 0; k < r.count; ++k)
            out.be(quint16(elements[k]));
        break;
    default:
        break;
    }
    if (!out.ok()) // not with the limits above; kept as the last guard of the frame
        return false;
    // Only a frame that was built replaces the stored request, so a refusal leaves a running
    // exchange untouched.
    request = r;
    request_length = out.length();
    std::memcpy(request_pdu, out.bytes(), request_length);
    // Starting at send_request abandons whatever stage a previous exchange had reached; clearing
    // read_resent gives each read its one retry again.
    exchange_state = send_request;
    wait_counter = 0;
    read_resent = false;
    return true;
}

void CZRB_sm_rs485_modbus::stop_exchange() {
    exchange_state = idle;
    wait_counter = 0;
}

void CZRB_sm_rs485_modbus::request_error_counter() {
    queue_logged(60, nullptr, 0, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"), 4);
}

void CZRB_sm_rs485_modbus::reset_error_counter() {
    queue_logged(61, nullptr, 0, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"));
}

void CZRB_sm_rs485_modbus::exchange_step(quint8 command, const quint8* payload, quint8 length,
                                         int answer_size, quint32 next) {
    // Here wait_counter counts refused queue attempts; with wait_limit 10, the tenth refusal in a
    // row ends the exchange.
    if (queue(command, payload, length, answer_size)) {
        exchange_state = next;
        wait_counter = 0;
    } else if (++wait_counter >= wait_limit) {
        exchange_failed(); // a frame too long for any packet ends here
    }
}

// Example on await_status: calls 1 to 9 return; call 10 sets ask_status and read_resent, the
// status is asked again and waits 10 more calls, then the exchange fails. With again idle, the
// tenth call fails at once.
void CZRB_sm_rs485_modbus::exchange_wait(quint32 again) {
    if (++wait_counter < wait_limit)
        return;
    wait_counter = 0;
    if (again != idle && !read_resent) {
        read_resent = true;
        exchange_state = again;
        return;
    }
    exchange_failed();
}

void CZRB_sm_rs485_modbus::periodic_request() {
    // The settings fetch runs on each call, beside whatever stage the exchange is in.
    fetch_settings_paced<CZRB_sm_rs485_modbus>();
    switch (exchange_state) {
    case idle:
        wait_counter = 0;
        break;
    case send_request:
        exchange_step(63, request_pdu, request_length, zrb_records::short_answer, await_acceptance);
        break;
    case ask_status:
        // The status answer is the 4-byte code that exchange_answer reads.
        exchange_step(62, nullptr, 0, 4, await_status);
        break;
    case fetch_response:
        exchange_step(64, nullptr, 0, response_answer(), await_response);
        break;
    case await_status:
        exchange_wait(ask_status);
        break;
    case await_response:
        exchange_wait(fetch_response);
        break;
    default: // the frame itself is a write: never sent twice
        exchange_wait(idle);
        break;
    }
}

// 9 and 10 are the settings read and write handled with the base's helpers, 60 and 61 the error
// counter, and 62 to 64 the exchange stages.
void CZRB_sm_rs485_modbus::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 9:
        take_settings(answer, &settings, sizeof settings);
        break;
    case 10:
        standard_answer(answer);
        break;
    case 60:
        if (take_block(answer, error_counter))
            log(QStringLiteral("значение счетчика ошибок обновлено"), 2);
        break;
    case 61:
        // The local counter is zeroed only when the device confirms the reset.
        if (report_answer(answer, QStringLiteral("значение счетчика ошибок сброшено"),
                          QStringLiteral("в сбросе счетчика ошибок отказано")))
            error_counter = 0;
        break;
    case 62:
    case 63:
    case 64:
        exchange_answer(answer);
        break;
    default:
        break;
    }
}

// result_code is left as it was, so the window still shows the last reason known.
void CZRB_sm_rs485_modbus::exchange_failed() {
    exchange_state = idle;
    wait_counter = 0;
    log(QStringLiteral("во время операции обмена произошла ошибка"), 3);
}

// Each answer counts only in the state that awaits it: one left over from an abandoned exchange
// must not move the new one on, nor pass the old response off as its result.
void CZRB_sm_rs485_modbus::exchange_answer(const command_data& answer) {
    // With auto-update the exchange loops from the response back to send_request, and the approval
    // and success messages stay out of the log.
    const bool repeat = request.auto_update != 0;
    switch (answer.command) {
    case 63:
        // A wrong length or missing payload is ignored and the state keeps waiting, so it times
        // out through exchange_wait.
        if (exchange_state != await_acceptance || answer.length != 1 || !answer.data)
            return;
        wait_counter = 0;
        if (!repeat) {
            if (answer.data[0] == 0xF0)
                log(QStringLiteral("запрос одобрен"), 2);
            else
                log(QStringLiteral("запрос отклонен"), 3);
        }
        // The exchange goes on to ask the status whatever the byte said; the status code decides
        // the outcome.
        exchange_state = ask_status;
        break;
    case 62: {
        if (exchange_state != await_status)
            return;
        wait_counter = 0;
        qint32 code = 0;
        block_reader r(answer);
        // A malformed status asks again without touching read_resent.
        if (answer.length != sizeof code || !r.le(code)) {
            exchange_state = ask_status;
            return;
        }
        // The status arrived, so the response read keeps its own single retry.
        read_resent = false;
        result_code = code;
        // Any code but success ends a single exchange, or starts the next round with auto-update.
        if (code == success)
            exchange_state = fetch_response;
        else if (repeat)
            exchange_state = send_request;
        else
            exchange_failed();
        break;
    }
    case 64: {
        if (exchange_state != await_response)
            return;
        wait_counter = 0;
        read_resent = false;
        // A null payload is checked as length 0 and rejected before any byte is read.
        const bool accepted = check_response(answer.data, answer.data ? answer.length : 0);
        if (repeat) {
            exchange_state = send_request;
        } else {
            exchange_state = idle;
            // A rejection logs nothing here; its reason stays in result_code for the window.
            if (accepted)
                log(QStringLiteral("операция обмена завершилась успешно"), 2);
        }
        break;
    }
    default:
        break;
    }
}

bool CZRB_sm_rs485_modbus::check_response(const quint8* r, int length) {
    // A response shorter than its fields is rejected as a bad value; nothing past it is read.
    const auto too_short = [&](int needed) {
        if (length >= needed)
            return false;
        result_code = illegal_value;
        return true;
    };
    if (!r)
        length = 0;
    if (too_short(2))
        return false;
    // The first byte must echo the addressed slave, or the result is wrong_slave.
    if (r[0] != request.slave_address) {
        result_code = wrong_slave;
        return false;
    }
    const quint8 function = quint8(request.function);
    if (r[1] != function) {
        // A Modbus exception answers with the function's high bit set, e.g. 0x83 for function 3,
        // and puts its code in the third byte.
        if (r[1] == quint8(function | 0x80)) {
            if (too_short(3))
                return false;
            // Codes beyond the standard eight would read as ours (0x0B as "success").
            const quint8 exception = r[2];
            // Code 2 stays 2, while 0x0B becomes 267, which result_text shows as unknown.
            result_code = exception >= 1 && exception <= 8 ? exception : 256 + exception;
        } else {
            result_code = illegal_function;
        }
        return false;
    }
    const int count = request.count;
    switch (request.function) {
    case 1:
    case 2: {
        if (too_short(3))
            return false;
        // Count 10 needs byte count 2; bits are taken LSB first, so element 9 is bit 1 of r[4].
        const int bytes = (count + 7) / 8;
        if (r[2] != bytes) {
            result_code = illegal_value;
            return false;
        }
        if (too_short(3 + bytes))
            return false;
        for (int k = 0; k < count; ++k)
            elements[k] = qint16((r[3 + k / 8] >> (k % 8)) & 1);
        // The flag tells the window to rewrite its table once.
        values_updated = 1;
        return true;
    }
    case 3:
    case 4: {
        if (too_short(3))
            return false;
        // The byte count must be twice the count, e.g. 20 for 10 registers.
        if (r[2] / 2 != count) {
            result_code = illegal_value;
            return false;
        }
        // The length is checked against the stated byte count before any word is read.
        if (too_short(3 + r[2]))
            return false;
        for (int k = 0; k < count; ++k)
            elements[k] = qint16(word_at(r + 3 + 2 * k));
        values_updated = 1;
        return true;
    }
    case 5:
    case 6:
        if (too_short(4))
            return false;
        // For single writes only the echoed address is compared, not the value.
        if (word_at(r + 2) != request.start_address) {
            result_code = illegal_address;
            return false;
        }
        return true;
    case 15:
    case 16:
        if (too_short(6))
            return false;
        if (word_at(r + 2) != request.start_address) {
            result_code = illegal_address;
            return false;
        }
        // For 15 and 16 the echo holds the start address and the quantity, and both are compared.
        if (word_at(r + 4) != request.count) {
            result_code = illegal_value;
            return false;
        }
        return true;
    // A function this code does not decode is accepted as it came.
    default:
        return true;
    }
}

} // namespace __zrb_sm_rs485_modbus
