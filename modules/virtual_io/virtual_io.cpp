#include "modules/virtual_io/virtual_io.h"

#include "core/pacing.h"
#include "core/record_ceiling.h"

#include <cstring>

namespace __zrb_m_virtual_io {

namespace {
// Settings requests on every second tick, and the alternation of the two state queries: both
// counters are shared by every virtual I/O model.
using settings_pacer = pacer<CZRB_virtual_io, 0>;
using state_pacer = pacer<CZRB_virtual_io, 1>;

constexpr quint8 parameters_command = 20;
constexpr quint8 input_states_command = 21;
constexpr quint8 output_states_command = 22;
} // namespace

CZRB_virtual_io::CZRB_virtual_io(quint16 type_word, link_context* context, quint8 module_number,
                                 void* owner_data)
    : CZRB_module_base(QStringLiteral("Виртуальные входы/выходы"), type_word, 11, context, module_number,
                       owner_data) {}

int CZRB_virtual_io::block_size(int logical_inputs, int timers, int logical_outputs) {
    return 44 + 8 * logical_inputs + 8 * timers + 4 * logical_outputs;
}

void CZRB_virtual_io::periodic_request() {
    if (state != 0)
        return;
    if (settings_needed) {
        switch (init_state) {
        case not_started:
            init_state = query_due;
            break;
        case query_due:
            // Turned away for lack of answer room, it stays due and goes out on a later tick.
            if (queue(parameters_command, nullptr, 0, 3)) {
                if (restart_pending)
                    log(QStringLiteral("обновление настроек модуля..."), 0);
                restart_pending = false;
                parameters_wait.sent();
                init_state = query_sent;
            }
            break;
        case query_sent:
            // One lost answer is asked for once more before the fetch fails.
            wait_ticks = quint16(parameters_wait.waited() + 1);
            if (parameters_wait.tick(*this))
                init_state = failed;
            else if (parameters_wait.idle())
                init_state = query_due;
            return;
        case known:
            if (settings_pacer::every(2, 1))
                queue(7, nullptr, 0, block_size());
            break;
        default:
            return;
        }
    }
    wait_ticks = 0;
    if (is_shown()) {
        if (state_pacer::rotation(2) == 0)
            queue(output_states_command, nullptr, 0, int(sizeof output_states));
        else
            queue(input_states_command, nullptr, 0, int(sizeof input_states));
    }
}

void CZRB_virtual_io::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 3:
        // Byte 0 only when there is one.
        if (answer.length >= 1 && answer.data)
            update_state(answer.data[0]);
        break;
    case 4:
        report_answer(answer, QStringLiteral("состояние изменено"),
                      QStringLiteral("в изменении состояния отказано"));
        break;
    case 7:
        take_settings_block(answer);
        break;
    case 8:
        report_answer(answer, QStringLiteral("настройки изменены"),
                      QStringLiteral("в изменении настроек отказано"));
        break;
    case parameters_command:
        // Only while asked, or late after the failure: a repeated answer once loaded would put
        // default records in place of the device's settings.
        if (init_state == query_sent || init_state == failed) {
            parameters_wait.take();
            take_parameters(answer);
        }
        break;
    case input_states_command:
        if (answer.length == sizeof input_states) {
            block_reader r(answer);
            for (quint32& word : input_states)
                r.le(word);
        }
        break;
    case output_states_command:
        if (answer.length == sizeof output_states) {
            block_reader r(answer);
            for (quint32& word : output_states)
                r.le(word);
        }
        break;
    default:
        break;
    }
}

void CZRB_virtual_io::take_parameters(const command_data& answer) {
    if (answer.length != 3 || !answer.data) {
        if (init_state == query_sent)
            init_state = query_due;
        return;
    }
    const quint8 l = answer.data[0];
    const quint8 t = answer.data[1];
    const quint8 o = answer.data[2];
    const int size = block_size(l, t, o);
    if (!record_ceiling::fits(context, size)) {
        // Such a block cannot travel in one record: asking for it would only ever see wrapped
        // lengths and offsets.
        log(QStringLiteral("размер настроек модуля (%1 байт) превышает размер пакета управления").arg(size),
            3);
        init_state = failed;
        return;
    }
    logical_input_count = l;
    timer_count = t;
    logical_output_count = o;
    logical_inputs = QVector<logical_input_record>(l);
    timers = QVector<timer_record>(t);
    logical_outputs = QVector<logical_output_record>(o);
    block_read = false;
    settings_answer_size = size;
    init_state = known;
    log(QStringLiteral("параметры модуля получены"), 2);
}

void CZRB_virtual_io::take_settings_block(const command_data& answer) {
    // The layout follows the counts: without them no block can be read.
    if (init_state != known || answer.length != block_size() || !answer.data)
        return;
    block_reader r(answer);
    for (input_mask_pair& pair : input_masks) {
        r.le(pair.invert_mask);
        r.le(pair.trigger_mask);
    }
    r.bytes(logical_inputs.data(), int(logical_inputs.size() * sizeof(logical_input_record)));
    r.bytes(timers.data(), int(timers.size() * sizeof(timer_record)));
    for (quint32& mask : output_invert_masks)
        r.le(mask);
    r.bytes(logical_outputs.data(), int(logical_outputs.size() * sizeof(logical_output_record)));
    block_read = true;
    settings_needed = 0;
    log(QStringLiteral("настройки модуля обновлены"), 2);
}

QByteArray CZRB_virtual_io::settings_block() const {
    block_writer w(block_size());
    for (const input_mask_pair& pair : input_masks) {
        w.le(pair.invert_mask);
        w.le(pair.trigger_mask);
    }
    w.bytes(logical_inputs.constData(), int(logical_inputs.size() * sizeof(logical_input_record)));
    w.bytes(timers.constData(), int(timers.size() * sizeof(timer_record)));
    for (quint32 mask : output_invert_masks)
        w.le(mask);
    w.bytes(logical_outputs.constData(), int(logical_outputs.size() * sizeof(logical_output_record)));
    return w.data();
}

void CZRB_virtual_io::apply_settings() {
    // Counts unknown, or the block never read (the module went off before either came; switching it
    // off clears settings_needed): there is nothing of the device's to write back yet.
    if (write_refused(init_state != known || !block_read))
        return;
    if (!parameters_ready())
        return;
    const QByteArray block = settings_block();
    set_settings(reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()));
}

void CZRB_virtual_io::update_settings() {
    if (init_state == failed) {
        parameters_wait.reset();
        restart_pending = true;
        init_state = query_due;
        return;
    }
    if (settings_needed) {
        log(QStringLiteral("сперва необходимо получить параметры модуля"), 3);
        return;
    }
    request_settings();
}

} // namespace __zrb_m_virtual_io
