#include "modules/zod72_03k/zod72_03k.h"

#include "core/device_text.h"

#include <cstring>

namespace __zrb_m_custom_zod72_03k {

namespace {

struct key_preset {
    const char* name;
    quint16 numerator;
    quint16 denominator;
    quint16 tasks[zod72_03k_key_record::task_count]; // the last one is the maximum moment
};

const key_preset presets[4] = {
    {"S75", 13, 100, {20, 65, 118, 177, 201, 302, 304, 350, 439, 456, 500, 606, 659, 750, 909}},
    {"S130", 178, 100, {20, 65, 304, 370, 457, 1000, 3500, 5500, 6500, 7680, 7900, 8250, 8800, 9500, 11520}},
    {"S200",
     171,
     100,
     {20, 65, 300, 450, 1000, 2000, 3500, 5500, 6500, 7400, 8200, 8500, 9500, 10500, 11100}},
    {"S250",
     222,
     100,
     {20, 65, 300, 450, 1000, 2000, 3500, 5500, 6500, 7400, 8200, 9630, 10000, 12500, 14445}},
};

} // namespace

CZRB_custom_zod72_03k::CZRB_custom_zod72_03k(quint16 type_word, link_context* context, quint8 module_number,
                                             void* owner_data)
    : CZRB_module_base(QStringLiteral("ЗОД-72-03К"), type_word, 10, context, module_number, owner_data) {
    settings_answer_size = int(sizeof(zod72_03k_process_settings));
}

void CZRB_custom_zod72_03k::periodic_request() {
    if (state != 0)
        return;
    // A request that is turned away (no room in the packet or for its answer) stays due: the phase
    // moves on, and the request line is logged, only once it has gone out. A read that ran out is
    // sent once more without a second request line.
    switch (phase) {
    case 0:
        if (settings_needed)
            phase = 1;
        break;
    case 1:
        if (!queue(7, nullptr, 0, int(sizeof(zod72_03k_process_settings))))
            break;
        phase = 2;
        late_key_write = false;
        if (!read_resent)
            log(QStringLiteral("обновление настроек процесса..."), 0);
        break;
    case 3:
        if (key_index >= key_count) {
            phase = 0;
            break;
        }
        if (!queue(31, &key_index, 1, int(sizeof(zod72_03k_key_record))))
            break;
        phase = 4;
        late_key_write = false;
        if (!read_resent)
            log(QStringLiteral("обновление настроек гидроключа %1...").arg(key_index + 1), 0);
        break;
    case 5:
        // Sent again by the module after a refusal: its postponed line once per "Применить".
        if (!queue_resent(8, block_bytes(process), sizeof process,
                          QStringLiteral("изменение настроек модуля..."),
                          QStringLiteral("изменение настроек модуля отложено, т.к. буфер связи переполнен"),
                          block_postponed_said, link_context::owner))
            break;
        phase = 6;
        late_key_write = false;
        break;
    case 7: {
        if (key_index >= key_count) {
            phase = 0;
            break;
        }
        quint8 record[1 + sizeof(zod72_03k_key_record)];
        record[0] = key_index;
        std::memcpy(record + 1, &keys[key_index], sizeof(zod72_03k_key_record));
        if (!queue(30, record, sizeof record))
            break;
        phase = 8;
        late_key_write = false;
        log(QStringLiteral("изменение настроек гидроключа %1...").arg(key_index + 1), 0);
        break;
    }
    default:
        if (++wait_ticks >= 10) {
            wait_ticks = 0;
            if ((phase == 2 || phase == 4) && !read_resent) {
                read_resent = true;
                phase -= 1; // the same read once more
                return;
            }
            read_resent = false;
            // A key write that ran out may still be answered: that answer is taken (below).
            late_key_write = phase == 8;
            phase = 0;
            log(QStringLiteral("не удалось выполнить команду"), 3);
        }
        return;
    }
    wait_ticks = 0;
}

bool CZRB_custom_zod72_03k::answer_awaited(quint8 command) const {
    switch (command) {
    case 8:
        return phase == 6;
    case 30:
        return key_index < key_count && (phase == 8 || (phase == 0 && late_key_write));
    case 31:
        return key_index < key_count && phase == 4;
    default:
        return false;
    }
}

void CZRB_custom_zod72_03k::process_answer(const command_data& a) {
    switch (a.command) {
    case 3:
    case 4:
    case 5:
    case 6:
        standard_answer(a);
        break;
    case 7:
        if (!take_block(a, process))
            break;
        // Also in the middle of a write (the user asked again): the keys are read anew.
        phase = 3;
        key_index = 0;
        read_resent = false;
        read_parts |= process_part;
        log(QStringLiteral("настройки процесса обновлены"), 2);
        break;
    case 8: {
        // Only the answer to our own block: a stray or repeated one must not start a key write.
        if (!answer_awaited(8))
            break;
        const bool accepted = report_answer(a, QStringLiteral("настройки процесса изменены"),
                                            QStringLiteral("в изменении настроек процесса отказано"));
        phase = accepted ? 7 : 5;
        key_index = 0;
        break;
    }
    case 30:
        if (answer_awaited(30))
            take_key_write_answer(a);
        break;
    case 31:
        // The record carries no key number: only the one answer awaited is taken, so that a
        // repeated answer cannot land in the next key.
        if (!answer_awaited(31))
            break;
        read_resent = false;
        if (!take_block(a, keys[key_index])) {
            phase = 3; // the same key again
            break;
        }
        read_parts |= key_part(key_index);
        key_names[key_index] = device_text::from_1251(keys[key_index].name, zod72_03k_key_record::name_size);
        log(QStringLiteral("настройки гидроключа %1 обновлены").arg(key_index + 1), 2);
        if (++key_index < key_count) {
            phase = 3;
        } else {
            phase = 0;
            key_index = 0;
            settings_needed = 0;
            keys_redisplay = 1;
        }
        break;
    default:
        break;
    }
}

void CZRB_custom_zod72_03k::take_key_write_answer(const command_data& a) {
    late_key_write = false;
    const QString number = QString::number(key_index + 1);
    const bool accepted =
        report_answer(a, QStringLiteral("настройки гидроключа %1 изменены").arg(number),
                      QStringLiteral("в изменении настроек гидроключа %1 отказано").arg(number));
    if (!accepted) {
        phase = 7; // the same key again
        return;
    }
    if (++key_index < key_count) {
        phase = 7;
    } else {
        phase = 0;
        key_index = 0;
    }
}

void CZRB_custom_zod72_03k::save_all() {
    // Switching the module off clears the settings-needed flag: what was never read is refused
    // all the same.
    if (write_refused(settings_needed || read_parts != all_parts))
        return;
    for (int k = 0; k < key_count; ++k) {
        const QByteArray bytes = device_text::to_1251(key_names[k]);
        const int n = qMin(bytes.size(), int(zod72_03k_key_record::name_size));
        std::memcpy(keys[k].name, bytes.constData(), size_t(n));
        if (n < zod72_03k_key_record::name_size)
            keys[k].name[n] = 0;
    }
    // The block's answer is awaited like the machine's own requests; the keys follow it.
    block_postponed_said = false;
    if (queue_resent(8, block_bytes(process), sizeof process, QStringLiteral("изменение настроек модуля..."),
                     QStringLiteral("изменение настроек модуля отложено, т.к. буфер связи переполнен"),
                     block_postponed_said, link_context::user)) {
        phase = 6;
        wait_ticks = 0;
        late_key_write = false;
        read_resent = false;
    }
}

void CZRB_custom_zod72_03k::set_defaults() {
    const zod72_03k_process_settings defaults;
    const zod72_03k_process_settings kept = process;
    process = defaults;
    process.alarm_min_supply_voltage = kept.alarm_min_supply_voltage;
    process.alarm_min_relay_voltage = kept.alarm_min_relay_voltage;
    process.alarm_min_sensor_voltage = kept.alarm_min_sensor_voltage;
    process.alarm_min_sensor_current = kept.alarm_min_sensor_current;
    process.ui_password = kept.ui_password;

    for (auto& key : keys)
        key = zod72_03k_key_record();
    for (int k = 0; k < 4; ++k) {
        const key_preset& p = presets[k];
        zod72_03k_key_record& key = keys[k];
        key_names[k] = QString::fromLatin1(p.name);
        device_text::put_1251(key_names[k], key.name, zod72_03k_key_record::name_size);
        key.ratio_numerator = p.numerator;
        key.ratio_denominator = p.denominator;
        std::memcpy(key.moment_tasks, p.tasks, sizeof key.moment_tasks);
        key.max_moment = p.tasks[zod72_03k_key_record::task_count - 1];
    }
}

} // namespace __zrb_m_custom_zod72_03k
