/*
 * Runs the sensor module's exchange. On each tick at state 0 it paces the settings request, asks
 * for the coordinate, ticks the active submodule and advances the correction-table read. The table
 * read is a small state machine: it asks for the count, then for each point by index, and resends
 * each query once after table_wait_limit silent ticks before the read is given up. Settings,
 * coordinate, count and point answers are taken here; command answers are logged with their
 * outcome, and the rest go to standard_answer. The settings length follows the version byte in the
 * type word's high byte.
 */
#include "modules/sensor/module_sensor.h"

#include "core/function_names.h"
#include "core/pacing.h"
#include "core/submodule_interface.h"

#include <cstring>

namespace __zrb_m_sensor {

// Each length ends on a field boundary of axis_settings_block: 23 bytes run through gray_convert,
// 32 through vpr, 37 through backlash_compensation and 39 through speed_mes_time, so every version
// exchanges whole fields.
int axis_settings_length(quint8 version_byte) {
    switch (version_byte) {
    case 13:
        return 32;
    case 14:
        return 37;
    case 15:
        return 39;
    default:
        return 23;
    }
}

CZRB_sensor::CZRB_sensor(quint16 type_word, link_context* context, quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Преобразователь"), type_word, 15, context, module_number, owner_data) {
    // type_word 0x0E01 shifted right by 8 gives version 14 and so a 37-byte settings answer.
    settings_answer_size = axis_settings_length(quint8(type_word >> 8));
}

const QString& CZRB_sensor::input_function_name(quint8 code) {
    static const function_names names{"Обнуление", "Поиск референтной метки", "Сохранить текущую позицию"};
    return names[code];
}

const QString& CZRB_sensor::output_function_name(quint8 code) {
    static const function_names names{"Ошибка датчика", "Референтная метка не захвачена"};
    return names[code];
}

void CZRB_sensor::apply_axis_settings() {
    // Sent also while the settings are awaited: the axis page shows the block throughout, so what
    // goes is what the user sees.
    set_settings(block_bytes(axis_settings), quint8(axis_settings_length(quint8(type_word >> 8))));
}

void CZRB_sensor::update_correction_table() {
    // This only arms the read: the count query goes out from table_step on a later tick, with a
    // fresh retry budget.
    table_state = ask_count;
    point_wait_expired = false;
    table_asked_again = false;
    log(QStringLiteral("обновление таблицы коррекции..."), 0);
}

int CZRB_sensor::active_submodule_data_bits() {
    if (active_submodule >= submodules.size())
        return 0;
    // A submodule that is not a sensor submodule makes the cast yield null and the result 0.
    auto* sensor = dynamic_cast<CZRB_sensor_submodule_interface*>(submodules[active_submodule]);
    return sensor ? sensor->get_data_bits() : 0;
}

void CZRB_sensor::periodic_request() {
    if (state != 0)
        return;
    request_settings_paced<CZRB_sensor>(*this, settings_needed != 0);
    // The coordinate is asked on every tick at state 0, whether the tab is shown or not, in the
    // system picked in the window, with room for a whole sensor_data answer.
    const quint8 system = coordinate_system;
    queue(21, &system, 1, int(sizeof sensor_data));
    submodule_tick();
    table_step();
}

void CZRB_sensor::table_step() {
    switch (table_state) {
    case table_idle:
        return;
    // A query turned away for lack of answer room stays due and goes out on a later tick.
    case ask_count:
        if (!queue(52))
            return;
        table_state = wait_count;
        table_wait_ticks = 0;
        return;
    case ask_point:
        if (!queue(51, &point_index, 1, int(sizeof(correction_point))))
            return;
        table_state = wait_point;
        table_wait_ticks = 0;
        return;
    default:
        // With table_wait_limit 10, the ninth silent tick still waits and the tenth resends the
        // query. A second ten-tick silence ends the read with an error, so a lost query costs
        // about twenty ticks before the read fails.
        if (++table_wait_ticks < table_wait_limit)
            return;
        table_wait_ticks = 0;
        // One lost answer is asked for once more before the read fails.
        if (!table_asked_again) {
            table_asked_again = true;
            table_state = table_state == wait_point ? ask_point : ask_count;
            return;
        }
        table_asked_again = false;
        // Only a point wait leaves room for a late answer; take_point_count accepts a count answer
        // in any state.
        point_wait_expired = table_state == wait_point;
        table_state = table_idle;
        table_wait_ticks = 0;
        log(QStringLiteral("не удалось обновить таблицу коррекции"), 3);
        return;
    }
}

void CZRB_sensor::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 7:
        take_axis_settings(answer);
        break;
    case 21:
        take_coordinate(answer);
        break;
    case 24:
        report_answer(answer, QStringLiteral("смещение установлено"),
                      QStringLiteral("в установке смещения отказано"));
        break;
    case 30:
        report_answer(answer, QStringLiteral("позиция сохранена"),
                      QStringLiteral("в сохранении позиции отказано"));
        break;
    case 31:
        report_answer(answer, QStringLiteral("позиция восстановлена"),
                      QStringLiteral("в востановлении позиции отказано"));
        break;
    case 50:
        report_answer(answer, QStringLiteral("таблица коррекции очищена"),
                      QStringLiteral("в очистке таблицы коррекции отказано"));
        break;
    case 51:
        take_point(answer);
        break;
    case 52:
        take_point_count(answer);
        break;
    case 54:
        report_answer(answer, QStringLiteral("таблица коррекции сохранена"),
                      QStringLiteral("в сохранении таблицы коррекции отказано"));
        break;
    case 58:
        report_answer(answer, QStringLiteral("точка добавлена в таблицу коррекции"),
                      QStringLiteral("в добавлении точки в таблицу коррекции отказано"));
        break;
    default:
        standard_answer(answer);
        break;
    }
}

void CZRB_sensor::take_axis_settings(const command_data& answer) {
    const int length = axis_settings_length(quint8(type_word >> 8));
    if (answer.length != length || !answer.data)
        return;
    // Fields past what this version exchanges read as 0.
    quint8 block[sizeof axis_settings] = {};
    std::memcpy(block, answer.data, size_t(length));
    std::memcpy(&axis_settings, block, sizeof axis_settings);
    log(QStringLiteral("настройки модуля обновлены"), 2);
    // A settings_needed of 1 also starts a table read once the block is in; the flag is cleared
    // whatever its value.
    if (settings_needed == 1) {
        table_state = ask_count;
        point_wait_expired = false;
    }
    settings_needed = 0;
}

void CZRB_sensor::take_coordinate(const command_data& answer) {
    // An answer that take_block rejects reaches neither the model nor the submodule.
    if (!take_block(answer, sensor_data))
        return;
    // The submodule sees every coordinate answer, its mode reported or not (the BiSS register
    // transfers follow the status word).
    if (active_submodule < submodules.size())
        submodules[active_submodule]->process_answer(answer);
}

void CZRB_sensor::take_point_count(const command_data& answer) {
    table_asked_again = false;
    // A malformed count re-arms the count query, and the cleared flag above gives it a fresh
    // resend.
    if (answer.length != 1 || !answer.data) {
        table_state = ask_count;
        return;
    }
    point_wait_expired = false;
    point_index = 0;
    point_count = answer.data[0];
    // The table takes the new size with zeroed points, so rows not yet read show 0; a one-byte
    // count allows at most 255 points.
    correction_points.fill(correction_point{0, 0}, point_count);
    if (point_count > 0) {
        table_state = ask_point;
    } else {
        table_state = table_idle;
        log(QStringLiteral("таблица коррекции обновлена"), 2);
    }
}

void CZRB_sensor::take_point(const command_data& answer) {
    // Only the point asked for: a stray or repeated answer would overwrite or shift the table.
    const bool awaited = table_state == wait_point || (table_state == table_idle && point_wait_expired);
    if (!awaited)
        return;
    point_wait_expired = false;
    table_asked_again = false;
    if (answer.length != sizeof(correction_point) || !answer.data) {
        table_state = ask_point;
        return;
    }
    if (point_index >= point_count || point_index >= correction_points.size())
        return;
    std::memcpy(&correction_points[point_index], answer.data, sizeof(correction_point));
    ++point_index;
    // With a count of 3, points 0, 1 and 2 are asked in turn; after the third, point_index equals
    // 3 and the read ends.
    if (point_index == point_count) {
        table_state = table_idle;
        log(QStringLiteral("таблица коррекции обновлена"), 2);
    } else {
        table_state = ask_point;
    }
}

} // namespace __zrb_m_sensor
