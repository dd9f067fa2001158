/*
 * Carries the positioner's traffic. Only at state 0, periodic_request first asks for the settings
 * block while it is still needed. Otherwise, while the tab is shown, it sends one of four motion
 * polls per tick and then hands the tick to the submodule. process_answer stores the state byte,
 * the settings and the polled values, logs whether each motion command was accepted, and passes
 * every code it does not match to the submodule. The four motion commands share one helper that
 * wraps a little-endian payload for execute_command, and the function-name tables are indexed by
 * the device's function code.
 */
#include "modules/positioner/positioner.h"

#include "core/function_names.h"
#include "core/pacing.h"

namespace __zrb_m_positioner {

namespace {
// Class-wide counters: the settings request and the status-poll rotation.
enum counter_tag { settings_counter = 0, poll_counter = 1 };

// Builds an answer-kind command around the writer's bytes; an empty writer gives length 0 and a
// null data pointer, which is what reference_search and stop send.
void command(CZRB_positioner& m, quint8 code, const block_writer& payload) {
    command_data c;
    c.command = code;
    c.kind = packet_buffer::answer_kind;
    c.length = payload.length();
    c.data = payload.length() ? payload.bytes() : nullptr;
    m.execute_command(c);
}
} // namespace

CZRB_positioner::CZRB_positioner(quint16 type_word, link_context* context, quint8 module_number,
                                 void* owner_data)
    : CZRB_module_base(QStringLiteral("Позиционер"), type_word, 11, context, module_number, owner_data) {
    // Settings answers are checked against the packed block's size, the 28 bytes its wire
    // declaration states.
    settings_answer_size = sizeof(positioner_settings);
}

void CZRB_positioner::periodic_request() {
    if (state != 0)
        return;
    if (settings_needed) {
        // Nothing else until the block is here, the submodule's tick included.
        request_settings_paced<CZRB_positioner, settings_counter>(*this, true);
        return;
    }
    if (is_shown()) {
        // The rotation moves on only when its poll went out: one left out is asked again.
        using rotation = class_tick_counter<CZRB_positioner, poll_counter>;
        static const quint8 polls[4] = {poll_motion_state, poll_motion_result, poll_direction, poll_speed};
        // The counter picks the poll: a value of 6 gives 6 % 4 = 2, poll_direction. The speed poll
        // reserves 2 answer bytes for its 16-bit value, the others 1.
        const quint8 poll = polls[quint32(rotation::value()) % 4];
        if (queue(poll, nullptr, 0, poll == poll_speed ? 2 : 1))
            rotation::advance();
    }
    // Reached on every tick at state 0 when settings are not awaited, shown or not, so the
    // submodule keeps its own exchange going.
    submodule_tick();
}

void CZRB_positioner::process_answer(const command_data& a) {
    switch (a.command) {
    case 3:
        // A longer answer still carries the state in its first byte.
        if (a.length >= 1 && a.data)
            update_state(a.data[0]);
        break;
    case 7:
        // The block lands in the model that the tab reads on each tick.
        take_settings(a, &settings, sizeof settings);
        break;
    case 4:
    case 5:
    case 6:
    case 8:
        standard_answer(a);
        break;
    case command_reference_search:
        report_answer(a, QStringLiteral("поиск референтной метки начат"),
                      QStringLiteral("в поиске референтной метки отказано"));
        break;
    case command_go_to:
        report_answer(a, QStringLiteral("начато перемещение в заданную координату"),
                      QStringLiteral("в перемещении в заданную координату отказано"));
        break;
    case command_go_to_limited:
        report_answer(a, QStringLiteral("начато перемещение в заданную координату с ограничением скорости"),
                      QStringLiteral("в перемещении в заданную координату с ограничением скорости отказано"));
        break;
    case command_stop:
        report_answer(a, QStringLiteral("команда остановки принята"), QStringLiteral("в остановке отказано"));
        break;
    case poll_motion_state:
        // Each poll answer is taken only at its exact length; any other length keeps the value
        // from the last good answer.
        if (a.length == 1 && a.data)
            motion_state = a.data[0];
        break;
    case poll_motion_result:
        if (a.length == 1 && a.data)
            motion_result = a.data[0];
        break;
    case poll_speed: {
        block_reader r(a);
        quint16 v = 0;
        // Little-endian: the bytes 0x10 0x00 give a speed of 16.
        if (a.length == 2 && r.le(v))
            speed = v;
        break;
    }
    case poll_direction:
        if (a.length == 1 && a.data)
            direction = a.data[0];
        break;
    default:
        // 9 and 10 among them: the submodule's, even before answer 5 has selected it.
        pass_to_submodule(a);
        break;
    }
}

void CZRB_positioner::reference_search() {
    command(*this, command_reference_search, block_writer(0));
}

void CZRB_positioner::go_to(qint64 target) {
    // An 8-byte payload: the target as a little-endian qint64, in the axis's raw units.
    block_writer out(8);
    out.le(target);
    command(*this, command_go_to, out);
}

void CZRB_positioner::go_to_limited(qint64 target, quint16 speed_limit) {
    // Ten bytes, the target and then the limit: go_to_limited(1000, 2) sends 1000 as 8
    // little-endian bytes followed by 02 00.
    block_writer out(10);
    out.le(target);
    out.le(speed_limit);
    command(*this, command_go_to_limited, out);
}

void CZRB_positioner::stop() {
    command(*this, command_stop, block_writer(0));
}

const QString& CZRB_positioner::input_function_name(quint8 code) {
    static const function_names names{"Зона референтной метки",
                                      "Правый концевик",
                                      "Левый концевик",
                                      "Выбор оси",
                                      "Поиск референтной метки",
                                      "Ручное управление - влево",
                                      "Ручное управление - вправо",
                                      "Неизвестный"};
    // Each code picks one entry of a table built once, on the first call.
    return names[code];
}

const QString& CZRB_positioner::output_function_name(quint8 code) {
    static const function_names names{"Мотор включен",
                                      "Тормоз",
                                      "Направление вращения мотора",
                                      "Мотор вращается вправо",
                                      "Мотор вращается влево",
                                      "Скорость 1",
                                      "Скорость 2",
                                      "Скорость 3",
                                      "Ошибка позиционирования",
                                      "Выбор оси",
                                      "Неизвестный"};
    return names[code];
}

} // namespace __zrb_m_positioner
