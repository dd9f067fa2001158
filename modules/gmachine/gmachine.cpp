#include "modules/gmachine/gmachine.h"

#include "core/function_names.h"
#include "core/pacing.h"
#include "core/record_ceiling.h"
#include "link/serial_frame.h"

#include <cstring>

namespace __zrb_m_gmachine {

namespace {
// Settings requests on every second tick and the status rotation: both counters are shared by
// every G-code model.
using settings_pacer = pacer<CZRB_gmachine, 0>;
using status_pacer = pacer<CZRB_gmachine, 1>;

constexpr int wait_limit = 10;
constexpr quint8 status_rotation[6] = {20, 22, 23, 25, 24, 21};

quint32 le32(const quint8* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 le16(const quint8* p) {
    return quint16(p[0] | (p[1] << 8));
}
} // namespace

CZRB_gmachine::CZRB_gmachine(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Процессор g-кодов"), type_word, 11, context, module_number,
                       owner_data) {
    settings_answer_size = int(sizeof(gmachine_settings));
}

const QString& CZRB_gmachine::input_function_name(quint8 code) {
    static const function_names names{"Стоп программы", "Старт программы", "Пауза программы"};
    return names[code];
}

const QString& CZRB_gmachine::output_function_name(quint8 code) {
    static const function_names names{"Ошибка выполнения программы"};
    return names[code];
}

quint16 CZRB_gmachine::program_crc(const QByteArray& text) {
    return serial_frame::crc16(reinterpret_cast<const quint8*>(text.constData()), text.size());
}

int CZRB_gmachine::max_program_length() const {
    if (!geometry_valid())
        return 0;
    return (page_count() - 1) * int(image_page_size) - 2;
}

// --- the tick -------------------------------------------------------------------------------------

namespace {
// The parameter queries by the state that sends them (1, 3, 5, 7), with their answers' lengths.
struct parameter_query {
    quint8 command;
    quint8 answer;
};
constexpr parameter_query parameter_queries[4] = {{26, 4}, {27, 4}, {28, 1}, {42, 1}};
} // namespace

void CZRB_gmachine::periodic_request() {
    if (state != 0)
        return;
    // The parameter fetch runs to its end even when an answer 7 (to "Обновить") has come first:
    // the geometry and the slots are read once, and nothing else would read them.
    const bool fetching = param_state != 9 && param_state != 10;
    if (settings_needed || fetching) {
        switch (param_state) {
        case 0:
            param_state = 1;
            break;
        case 1:
        case 3:
        case 5:
        case 7: {
            // Awaited only once it has gone out: a query turned away is asked again next tick.
            const parameter_query& q = parameter_queries[param_state / 2];
            if (queue(q.command, nullptr, 0, q.answer))
                param_state += 1;
            break;
        }
        case 9:
            if (settings_pacer::every(2, 1))
                fetch_settings();
            break;
        case 10:
            return;
        default: // awaiting 26, 27, 28 or 42
            if (++wait_ticks >= wait_limit) {
                wait_ticks = 0;
                const bool read_state = param_state >= 2 && param_state <= 8;
                if (read_state && !param_resent) {
                    // One late answer is no reason to give up: the same query once more.
                    param_resent = true;
                    param_state -= 1;
                } else {
                    param_resent = false;
                    param_state = 10;
                    log_fetch_failed();
                }
            }
            return;
        }
    }
    if (!transfer_step())
        return;
    wait_ticks = 0;
    if (is_shown())
        queue_status();
}

void CZRB_gmachine::request_settings() {
    // After a failed parameter fetch "Обновить" starts it again from the memory size.
    if (param_state == 10) {
        restart_parameters();
        return;
    }
    CZRB_module_base::request_settings();
}

void CZRB_gmachine::restart_parameters() {
    param_state = 1;
    param_resent = false;
    wait_ticks = 0;
    settings_needed = 1;
}

void CZRB_gmachine::set_settings(const quint8* block, quint8 length) {
    if (!parameters_ready())
        return;
    CZRB_module_base::set_settings(block, length);
}

void CZRB_gmachine::read_temp_param(quint8 number) {
    queue_logged(41, &number, 1, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"), 4);
}

int CZRB_gmachine::status_answer(quint8 command) const {
    switch (command) {
    case 22:
    case 23:
        return 2;
    case 24:
        // The frame text's length is the device's: the most one answer record carries.
        return zrb_records::largest_answer(context);
    default:
        return 1;
    }
}

void CZRB_gmachine::queue_status() {
    // The rotation moves on only when its query has gone out, so a query turned away for room is
    // the one asked next. The frame text, which needs almost a packet of its own, waits while a
    // program is written (no program runs then).
    quint8 command = status_rotation[quint32(status_pacer::counter::value()) % 6];
    if (command == 24 && transfer_state != transfer_idle) {
        status_pacer::counter::advance();
        command = status_rotation[quint32(status_pacer::counter::value()) % 6];
    }
    if (queue(command, nullptr, 0, status_answer(command)))
        status_pacer::counter::advance();
}

// One step of the program transfer; false while an answer is awaited (the tick ends there).
bool CZRB_gmachine::transfer_step() {
    // A step sent again after its answer did not come logs its line only the first time.
    const bool first_time = transfer_resends == 0;
    switch (transfer_state) {
    case transfer_idle:
        return true;
    case chunk_due: {
        quint8 payload[1 + chunk_size];
        payload[0] = quint8(transfer_chunk);
        const int at = int(transfer_page) * int(image_page_size) + int(transfer_chunk) * chunk_size;
        std::memcpy(payload + 1, image.constData() + at, chunk_size);
        if (queue(36, payload, sizeof payload))
            transfer_state = chunk_sent;
        return true;
    }
    case page_due: {
        const quint8 page = quint8(transfer_page);
        if (queue(37, &page, 1)) {
            transfer_state = page_sent;
            if (first_time)
                log(QStringLiteral("запись страницы %1...").arg(transfer_page), 1);
        }
        return true;
    }
    case directory_due:
        if (queue(34, reinterpret_cast<const quint8*>(image.constData()), quint8(8 * program_capacity))) {
            transfer_state = directory_sent;
            if (first_time)
                log(QStringLiteral("запись структуры программ в энергонезависимую память устройства..."), 1);
        }
        return true;
    case validation_due:
        if (queue(38)) {
            transfer_state = validation_sent;
            if (first_time)
                log(QStringLiteral("валидация записанных программ..."), 1);
        }
        return true;
    default: // awaiting an answer
        if (++wait_ticks < wait_limit)
            return false;
        wait_ticks = 0;
        // Each step does the same when done twice: a lost answer costs a resend, not the write.
        if (transfer_resends < max_transfer_resends) {
            ++transfer_resends;
            transfer_state -= 1;
        } else {
            fail_transfer();
        }
        return false;
    }
}

void CZRB_gmachine::fail_transfer() {
    transfer_state = transfer_idle;
    transfer_resends = 0;
    log(QStringLiteral("ошибка при записи программы"), 3);
}

// --- answers --------------------------------------------------------------------------------------

void CZRB_gmachine::process_answer(const command_data& answer) {
    if (answer.command < 3 || answer.command > 42)
        return;
    const quint8* d = answer.data;
    const int n = d ? answer.length : 0;
    switch (answer.command) {
    case 3:
        if (n >= 1) {
            const quint8 before = state;
            update_state(d[0]);
            // Switched on again after a failed parameter fetch: it starts over.
            if (before != 0 && state == 0 && param_state == 10)
                restart_parameters();
        }
        break;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 5:
        // The frame-switching mode lives in the base's mode byte; the window shows it from there.
        if (n == 1)
            select_submodule(d[0]);
        break;
    case 6:
        report_answer(answer, QStringLiteral("режим модуля изменен"),
                      QStringLiteral("в изменении режима модуля отказано"));
        break;
    case 7:
        take_settings(answer, &settings, sizeof settings);
        break;
    case 8:
        report_answer(answer, QStringLiteral("настройки изменены"),
                      QStringLiteral("в изменении настроек отказано"));
        break;
    case 20:
        if (n == 1)
            program_state = d[0];
        break;
    case 21:
        if (n == 1)
            program_result = d[0];
        break;
    case 22:
        if (n == 2)
            cycle = le16(d);
        break;
    case 23:
        if (n == 2)
            frame = le16(d);
        break;
    case 24:
        frame_text = QByteArray(reinterpret_cast<const char*>(d), n);
        break;
    case 25:
        if (n == 1)
            program_number = d[0];
        break;
    // The parameter answers count only while awaited: a stray or repeated one must not restart
    // or skip the fetch.
    case 26:
        if (param_state != 2)
            break;
        param_resent = false;
        if (n == 4) {
            image_size = le32(d);
            param_state = 3;
        } else {
            param_state = 1;
        }
        break;
    case 27:
        if (param_state != 4)
            break;
        param_resent = false;
        if (n == 4) {
            page_size = le16(d);
            param_state = 5;
        } else {
            param_state = 3;
        }
        break;
    case 28:
        if (param_state != 6)
            break;
        param_resent = false;
        if (n == 1) {
            program_capacity = d[0];
            check_geometry();
            param_state = 7;
        } else {
            param_state = 5;
        }
        break;
    case 42:
        if (param_state != 8)
            break;
        param_resent = false;
        if (n == 1) {
            temp_param_count = d[0];
            param_state = 9;
        } else {
            param_state = 7;
        }
        break;
    case 29:
    case 30:
        report_answer(answer, QStringLiteral("программа запущена"),
                      QStringLiteral("в запуске программы отказано"));
        break;
    case 31:
        report_answer(answer, QStringLiteral("выполнение программы остановлено"),
                      QStringLiteral("в остановке выполнения программы отказано"));
        break;
    case 32:
        report_answer(answer, QStringLiteral("программа приостановлена"),
                      QStringLiteral("в приостановке выполнения программы отказано"));
        break;
    case 33:
        report_answer(answer, QStringLiteral("переход к следующему кадру выполнен"),
                      QStringLiteral("в переходе к следующему кадру отказано"));
        break;
    case 34:
    case 36:
    case 37:
    case 38:
        take_transfer_answer(answer);
        break;
    case 40:
        report_answer(answer, QStringLiteral("временный параметр установлен"),
                      QStringLiteral("в установке временного параметра отказано"));
        break;
    case 41:
        if (n == 4) {
            temp_param_value = qint32(le32(d));
            log(QStringLiteral("значение временного параметра обновлено"), 2);
        } else {
            log(QStringLiteral("в обновлении временного параметра отказано"), 3);
        }
        break;
    default:
        break;
    }
}

// The image exists only for a memory that the image, its one-byte page numbers, 128-byte chunks
// and the one-record directory (only ever written) can describe, and that holds a page for every slot: the
// window writes all slots, each taking a page even when empty.
void CZRB_gmachine::check_geometry() {
    const quint32 pages = page_size ? image_size / page_size : 0;
    const bool ok = page_size >= quint32(chunk_size) && page_size <= quint32(max_page_size) &&
                    page_size % chunk_size == 0 && pages >= 2 && pages <= quint32(max_pages) &&
                    program_capacity <= max_slots &&
                    record_ceiling::fits_request(context, 8 * program_capacity) &&
                    8u * program_capacity <= page_size && program_capacity <= pages - 1;
    const bool same = ok && image_page_size == page_size && image.size() == int(pages * page_size);
    // A transfer runs on the image it was built for: the parameters fetched again mid-write keep it
    // when they describe the same memory, and end it when they do not.
    if (same && transfer_state != transfer_idle)
        return;
    if (transfer_state != transfer_idle)
        fail_transfer();
    image.clear();
    image_page_size = 0;
    if (!ok) {
        log(QStringLiteral("неверная геометрия памяти программ устройства"), 3);
        return;
    }
    image = QByteArray(int(pages * page_size), '\0');
    image_page_size = page_size;
}

// Transfer answers count only in their own wait state: a stray, repeated or late one never
// starts, skips or re-points a transfer.
void CZRB_gmachine::take_transfer_answer(const command_data& answer) {
    const int n = answer.data ? answer.length : 0;
    const quint8 byte = n == 1 ? answer.data[0] : 0;
    switch (answer.command) {
    case 36:
        if (transfer_state != chunk_sent)
            return;
        if (n != 1) {
            transfer_state = transfer_idle;
            transfer_resends = 0;
            log(QStringLiteral("ошибка при записи кода программы в энергонезависимую память устройства"), 3);
            return;
        }
        ++transfer_chunk;
        transfer_resends = 0;
        transfer_state = quint32(transfer_chunk) == image_page_size / chunk_size ? page_due : chunk_due;
        return;
    case 37:
        if (transfer_state != page_sent || n != 1)
            return;
        if (byte != 0xF0) {
            fail_transfer();
            return;
        }
        log(QStringLiteral("ОК"), 2);
        transfer_resends = 0;
        transfer_chunk = 0;
        ++transfer_page;
        transfer_state = int(transfer_page) < page_count() ? chunk_due : directory_due;
        return;
    case 34:
        if (transfer_state != directory_sent || n != 1)
            return;
        if (byte != 0xF0) {
            fail_transfer();
            return;
        }
        log(QStringLiteral("структура программ успешно записана"), 2);
        transfer_resends = 0;
        transfer_state = validation_due;
        return;
    case 38:
        if (transfer_state != validation_sent)
            return;
        if (n != 1) {
            fail_transfer();
            return;
        }
        transfer_state = transfer_idle;
        transfer_resends = 0;
        if (byte == 0)
            log(QStringLiteral("программы успешно записаны в память устройства"), 2);
        else
            log(QStringLiteral("исходный код программ записан с ошибками"), 3);
        return;
    default:
        return;
    }
}

// --- writing programs -----------------------------------------------------------------------------

bool CZRB_gmachine::write_programs(const QVector<QByteArray>& texts) {
    const auto refuse = [this](const QString& text) {
        log(text, 3);
        return false;
    };
    if (settings_needed || image_size == 0 || page_size == 0)
        return refuse(QStringLiteral("необходимо дождаться окончания получения параметров модуля"));
    if (!geometry_valid())
        return refuse(QStringLiteral("неверная геометрия памяти программ устройства"));
    if (program_state != 0)
        return refuse(
            QStringLiteral("для изменения кода программы необходимо остановить выполнение текущей"));
    if (transfer_state != transfer_idle)
        return refuse(QStringLiteral("необходимо дождаться окончания выполнения предыдущей записи"));
    if (program_capacity < texts.size())
        return refuse(
            QStringLiteral("модуль позволяет одновременно хранить до %1 программ").arg(program_capacity));

    // Built aside: a refused write leaves the last image as it was.
    QByteArray built(image.size(), '\0');
    const int ps = int(image_page_size);
    int free_pages = page_count() - 1;
    int next_page = 1;
    for (int i = 0; i < texts.size(); ++i) {
        QByteArray text = texts.at(i);
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        const int length = text.size();
        const int pages = int((qint64(length) + 2 + ps - 1) / ps);
        if (pages > free_pages)
            return refuse(QStringLiteral("размер вводимых программ превышает допустимый объем"));
        char* at = built.data() + qint64(next_page) * ps;
        if (length > 0)
            std::memcpy(at, text.constData(), size_t(length));
        const quint16 crc = program_crc(text);
        at[length] = char(crc & 0xFF);
        at[length + 1] = char(crc >> 8);
        block_writer entry(sizeof(program_directory_entry));
        entry.le(quint32(length));
        entry.le(quint16(next_page));
        entry.le(quint16(0));
        std::memcpy(built.data() + 8 * i, entry.bytes(), sizeof(program_directory_entry));
        free_pages -= pages;
        next_page += pages;
    }
    image = built;
    transfer_state = chunk_due;
    transfer_resends = 0;
    transfer_page = 1;
    transfer_chunk = 0;
    log(QStringLiteral("запись кода программы в энергонезависимую память устройства..."), 1);
    return true;
}

} // namespace __zrb_m_gmachine
