#include "modules/zone/zone.h"

#include "core/function_names.h"
#include "core/pacing.h"
#include "core/record_ceiling.h"

#include <cstring>

namespace __zrb_m_zone {

CZRB_zone::CZRB_zone(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Зоны"), type_word, 11, context, module_number, owner_data) {
    // Before the count answer there is no table to read: an answer to "Обновить" then is ignored,
    // but the device may send the whole table, so the largest this module can take is declared.
    settings_answer_size = 20 * (record_ceiling::of(context) / 20);
}

zone_record* CZRB_zone::zone(int index) {
    return index >= 0 && index < zone_count && size_t(index) < zones.size() ? &zones[size_t(index)] : nullptr;
}

const QString& CZRB_zone::output_function_name(quint8 code) {
    static const function_names names{"Зона 1", "Зона 2", "Зона 3", "Зона 4", "Зона 5",
                                      "Зона 6", "Зона 7", "Зона 8", "Зона 9", "Зона 10"};
    return names[code];
}

void CZRB_zone::periodic_request() {
    if (state != 0 || settings_needed == 0)
        return;
    switch (init_state) {
    case not_started:
        init_state = count_due;
        break;
    case count_due:
        // Turned away for lack of answer room, it stays due and goes out on a later tick.
        if (!queue(20))
            break;
        if (restart_pending)
            log(QStringLiteral("обновление настроек модуля..."), 0);
        restart_pending = false;
        wait_ticks = 0;
        count_wait.sent();
        init_state = count_sent;
        break;
    case count_sent:
        // One lost answer is asked for once more before the fetch fails.
        ++wait_ticks;
        if (count_wait.tick(*this))
            init_state = fetch_failed;
        else if (count_wait.idle())
            init_state = count_due;
        break;
    case count_known:
        request_settings_paced<CZRB_zone>(*this, true);
        break;
    default:
        break;
    }
}

void CZRB_zone::take_count(const command_data& answer) {
    // Taken while it is awaited, and late after the wait ran out; a repeat after the table has
    // been made would wipe the user's edits.
    if (init_state != count_sent && init_state != fetch_failed)
        return;
    count_wait.take();
    if (answer.length != 1 || !answer.data) {
        init_state = count_due;
        return;
    }
    const quint8 count = answer.data[0];
    if (!record_ceiling::fits(context, 20 * int(count))) {
        init_state = fetch_failed;
        log(QStringLiteral("число зон (%1): таблица не помещается в пакет").arg(count), 3);
        return;
    }
    zone_count = count;
    zones.assign(count, zone_record{});
    table_read = false;
    settings_answer_size = 20 * int(count);
    init_state = count_known;
}

void CZRB_zone::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 20:
        take_count(answer);
        break;
    case 7:
        // Only a table whose size is known: taken before the count, an empty answer would end the
        // load with no table and "Применить" would later write zeros over the device's zones.
        if (init_state == count_known && answer.length == 20 * zone_count &&
            (zone_count == 0 || answer.data)) {
            if (zone_count > 0)
                std::memcpy(zones.data(), answer.data, answer.length);
            table_read = true;
            settings_needed = 0;
            log(QStringLiteral("настройки модуля обновлены"), 2);
        }
        break;
    default:
        standard_answer(answer);
        break;
    }
}

void CZRB_zone::request_settings() {
    if (init_state != fetch_failed) {
        CZRB_module_base::request_settings();
        return;
    }
    count_wait.reset();
    restart_pending = true;
    init_state = count_due;
}

void CZRB_zone::apply_settings() {
    // Switching the module off clears settings_needed: only a table read from the device counts.
    if (write_refused(!table_read))
        return;
    if (!parameters_ready())
        return;
    // zone_count records (a count whose table does not fit the record is refused), never past the
    // table.
    const quint8 count = quint8(qMin<size_t>(zone_count, zones.size()));
    set_settings(reinterpret_cast<const quint8*>(zones.data()), quint8(20 * count));
}

} // namespace __zrb_m_zone
