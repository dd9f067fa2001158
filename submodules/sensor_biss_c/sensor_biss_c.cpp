/*
 * Drives the BiSS-C sensor type: the settings, the width rule among data, error and CRC bits, and
 * a tick-driven state machine that moves sensor registers. periodic_request fetches settings and
 * then runs register_step, which sends the request for the current step. process_answer routes
 * each answer by command number to a handler, and a handler advances reg_state only when the
 * answer fits the step that waits for it. A write goes 62 (values to device), 64 (transfer to
 * sensor), status in answer 21, then 65 (result). A read goes 64, status 21, 65, then 63 (values
 * to the program).
 */
#include "submodules/sensor_biss_c/sensor_biss_c.h"

#include <QtGlobal>

namespace __zrb_sm_sensor_biss_c {

namespace {
// The byte with which the device accepts a 62 or 64 request; any other byte counts as a refusal.
constexpr quint8 accepted_byte = 0xF0;
// The result byte of a 65 answer for success; any other value ends the operation as failed.
constexpr quint8 result_success = 3;
// A transfer between the device and the sensor runs while any of status bits 13 to 15 is set.
constexpr quint8 transfer_running_high_byte = 32;
} // namespace

CZRB_sm_sensor_biss_c::CZRB_sm_sensor_biss_c(quint16 type_word, link_context* context, quint8 module_number,
                                             void* owner_data)
    : CZRB_submodule_base(QStringLiteral("BiSS C"), type_word, 11, context, module_number, owner_data) {
    settings_answer_size = int(sizeof settings);
}

int CZRB_sm_sensor_biss_c::get_data_bits() {
    return settings_needed != 0 ? 0 : settings.data_bits;
}

// Scans from bit 7 down and returns the first set bit; bit 0 is never returned. For example, 0x43
// (bits 6, 1, 0) gives 6 and 0x01 gives 0.
int CZRB_sm_sensor_biss_c::crc_width(quint8 polynomial) {
    for (int bit = 7; bit > 0; --bit)
        if (polynomial & (1u << bit))
            return bit;
    return 0;
}

int CZRB_sm_sensor_biss_c::crc_width() const {
    return crc_width(settings.crc_polynomial);
}

void CZRB_sm_sensor_biss_c::set_data_bits(int value) {
    // With polynomial 0x43 (width 6) and 2 error bits, the limit is 56, so a request for 60 stores
    // 56 and 0 is raised to 1. When the other two already leave less than 1, the result is still
    // 1.
    const int limit = 64 - crc_width() - settings.error_bits;
    settings.data_bits = quint8(qBound(1, qMin(value, limit), 255));
}

void CZRB_sm_sensor_biss_c::set_error_bits(int value) {
    // The same rule with 0 as the floor: width 6 and 21 data bits leave a limit of 37 error bits.
    const int limit = 64 - crc_width() - settings.data_bits;
    settings.error_bits = quint8(qBound(0, qMin(value, limit), 255));
}

bool CZRB_sm_sensor_biss_c::start_register_operation(const biss_register_operation& op) {
    // Any running operation blocks a new one. First 120 with count 10 reaches 130 and is refused;
    // first 120 with count 8 ends exactly at 128 and passes.
    if (op.slave_id > 7 || op.operation > 3 || operation.operation != 0 ||
        int(op.first) + int(op.count) > register_count)
        return false;
    operation = op;
    switch (op.operation) {
    case write_operation:
        reg_state = send_values;
        break;
    case read_operation:
        reg_state = send_transfer_read;
        break;
    // Operations 0 and 3 pass the checks but clear the operation byte, so nothing runs and later
    // starts are not blocked.
    default:
        operation.operation = 0;
        break;
    }
    return true;
}

// Clearing the operation byte is what busy() and the start check test.
void CZRB_sm_sensor_biss_c::end_operation() {
    reg_state = idle;
    operation.operation = 0;
}

void CZRB_sm_sensor_biss_c::periodic_request() {
    // Settings pacing runs first; register_step then sends at most one register record per tick.
    fetch_settings_paced<CZRB_sm_sensor_biss_c>();
    register_step();
}

void CZRB_sm_sensor_biss_c::register_step() {
    // A record that does not fit stays in its step and goes out on a later tick.
    const auto send = [this](quint8 command, const quint8* payload, int length, const char* text,
                             int answer_size = zrb_records::short_answer) {
        // Every attempt, even one the queue refuses, restarts the wait count.
        wait_ticks = 0;
        if (!queue(command, payload, quint8(length), answer_size))
            return false;
        log(QString::fromUtf8(text), 1);
        return true;
    };
    switch (reg_state) {
    // Write steps keep their state after sending, so their request repeats every tick until the
    // matching answer moves the step on.
    case send_transfer_write:
        send(64, block_bytes(operation), sizeof operation,
             "запрос на выполнение команды записи значений регистров в память датчика...");
        return;
    case send_values: {
        // The layout is first, count, then count bytes from the image. The start check keeps first
        // + count within 128, so 130 bytes always hold it.
        quint8 payload[2 + register_count];
        payload[0] = operation.first;
        payload[1] = operation.count;
        for (int i = 0; i < operation.count; ++i)
            payload[2 + i] = registers[operation.first + i];
        send(62, payload, 2 + operation.count, "загрузка значений регистров датчика в память устройства...");
        return;
    }
    case send_write_result:
        send(65, nullptr, 0,
             "запрос результата выполнения команды записи значений регистров в память датчика...");
        return;
    case send_transfer_read:
        // A read step moves to its wait step only once its record is queued.
        if (send(64, block_bytes(operation), sizeof operation,
                 "запрос на выполнение команды чтения значений регистров датчика в память устройства..."))
            reg_state = wait_transfer_read;
        return;
    case send_read_result:
        if (send(65, nullptr, 0,
                 "запрос результата выполнения команды чтения значений регистров датчика в память "
                 "устройства..."))
            reg_state = wait_read_result;
        return;
    case send_fetch: {
        const quint8 payload[2] = {operation.first, operation.count};
        // The fetch expects an answer of operation.count bytes, not the short size.
        if (send(63, payload, 2, "загрузка значений регистров датчика на ПК...", operation.count))
            reg_state = wait_fetch;
        return;
    }
    case wait_read_end:
        wait_ticks = 0;
        return;
    default:
        break;
    }
    // Waiting steps: a read step's request goes out again after the wait; the end of a transfer
    // is waited for without limit.
    if (wait_ticks < wait_limit) {
        ++wait_ticks;
        return;
    }
    wait_ticks = 0;
    // On the 21st tick after a send, a read wait step falls back to its send step. wait_write_end
    // has no case here, so it only resets the counter and keeps waiting.
    switch (reg_state) {
    case wait_transfer_read:
        reg_state = send_transfer_read;
        break;
    case wait_read_result:
        reg_state = send_read_result;
        break;
    case wait_fetch:
        reg_state = send_fetch;
        break;
    default:
        break;
    }
}

void CZRB_sm_sensor_biss_c::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 9:
        // Answer 9 goes to the settings block; answer 10 is only reported, with one text for
        // acceptance and one for refusal.
        take_settings(answer, &settings, sizeof settings);
        break;
    case 10:
        report_answer(answer, QStringLiteral("настройка установлены"),
                      QStringLiteral("в изменении настроек отказано"));
        break;
    case 21:
        // Only the status inside the coordinate answer is used here.
        take_transfer_status(answer);
        break;
    case 62:
        take_values_answer(answer);
        break;
    case 63:
        take_registers(answer);
        break;
    case 64:
        take_transfer_answer(answer);
        break;
    case 65:
        take_result(answer);
        break;
    default:
        break;
    }
}

void CZRB_sm_sensor_biss_c::take_transfer_status(const command_data& answer) {
    // The answer must be exactly 10 bytes. data[9] is the status's high byte: 32 or more means bit
    // 13, 14 or 15 is set and the transfer still runs. For example, 0x1F passes and 0x20 waits.
    if (answer.length != 10 || !answer.data || answer.data[9] >= transfer_running_high_byte)
        return;
    // Both directions go on to requesting the result with 65, and only from the step that waits
    // for the transfer end.
    if (operation.operation == write_operation && reg_state == wait_write_end) {
        reg_state = send_write_result;
        log(QStringLiteral("запись значений регистров в память датчика завершена"), 2);
    } else if (operation.operation == read_operation && reg_state == wait_read_end) {
        reg_state = send_read_result;
        log(QStringLiteral("чтение значений регистров датчика в память устройства завершено"), 2);
    }
}

// Each answer counts only in the step that waits for it: a stray one would start requests nobody
// asked for, skip the transfer or overwrite cells the user has edited since.
void CZRB_sm_sensor_biss_c::take_values_answer(const command_data& answer) {
    if (answer.length != 1 || !answer.data || reg_state != send_values)
        return;
    // Accepted values lead to the transfer request; a refusal ends the whole write.
    if (answer.data[0] == accepted_byte) {
        log(QStringLiteral("значения регистров записаны в память устройства"), 2);
        reg_state = send_transfer_write;
    } else {
        end_operation();
        log(QStringLiteral("попытка записи значений регистров в память устройства отвергнута"), 3);
    }
}

void CZRB_sm_sensor_biss_c::take_registers(const command_data& answer) {
    // The answer must carry exactly count bytes and come while the fetch is awaited; a count of 0
    // with no data is accepted.
    if (reg_state != wait_fetch || answer.length != operation.count || (answer.length > 0 && !answer.data))
        return;
    // The second bound keeps writes inside the 128-byte image.
    for (int i = 0; i < answer.length && operation.first + i < register_count; ++i)
        registers[operation.first + i] = answer.data[i];
    log(QStringLiteral("значение регистров датчика загружены на ПК"), 2);
    end_operation();
    // Tells the window to copy the image into its table on its next refresh of the register page.
    registers_updated = 1;
}

void CZRB_sm_sensor_biss_c::take_transfer_answer(const command_data& answer) {
    if (answer.length != 1 || !answer.data)
        return;
    // A 64 answer counts for a write while its request is still repeated, and for a read only
    // after its request was queued.
    const bool writing = operation.operation == write_operation && reg_state == send_transfer_write;
    const bool reading = operation.operation == read_operation && reg_state == wait_transfer_read;
    if (!writing && !reading)
        return;
    if (answer.data[0] == accepted_byte) {
        if (writing) {
            reg_state = wait_write_end;
            log(QStringLiteral(
                    "запрос на выполнение команды записи значений регистров в память датчика принят"),
                2);
            log(QStringLiteral("ожидание завершения операции записи значений регистров в память датчика..."),
                1);
        } else {
            reg_state = wait_read_end;
            log(QStringLiteral("запрос на выполнение команды чтения значений регистров датчика в память "
                               "устройства принят"),
                2);
            log(QStringLiteral(
                    "ожидание завершения операции чтения значений регистров датчика в память устройства..."),
                1);
        }
        return;
    }
    // A refusal is logged for the direction in progress and ends the operation.
    if (reading)
        log(QStringLiteral("запрос на выполнение команды чтения значений регистров датчика в память "
                           "устройства отклонен"),
            3);
    else
        log(QStringLiteral(
                "запрос на выполнение команды записи значений регистров в память датчика отклонен"),
            3);
    end_operation();
}

void CZRB_sm_sensor_biss_c::take_result(const command_data& answer) {
    if (answer.length != 1 || !answer.data)
        return;
    const bool writing = operation.operation == write_operation && reg_state == send_write_result;
    const bool reading = operation.operation == read_operation && reg_state == wait_read_result;
    if (!writing && !reading)
        return;
    if (answer.data[0] != result_success) {
        log(QStringLiteral("операция завершилась неудачно"), 3);
        end_operation();
        return;
    }
    // A write is finished here; a read still has to fetch its values with 63.
    if (writing)
        end_operation();
    else
        reg_state = send_fetch;
    log(QStringLiteral("операция завершилась успешно"), 2);
}

} // namespace __zrb_sm_sensor_biss_c
