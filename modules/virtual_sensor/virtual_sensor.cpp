/*
 * Models the virtual sensor module. It fetches a fixed-size settings block and counts the enabled
 * channels from it. While the indication is open, it polls readings and statuses for those
 * channels only and spreads the packed answers back onto their channel slots. Axis numbers from
 * the indication map to channels through the enable flags in channel order, and commands 25 to 29
 * carry axis, offset and coordinate system requests, each logged when queued and when answered.
 * enabled_count changes only when a block is read from the device or a written one is accepted, so
 * poll lengths follow the device's confirmed set.
 */
#include "modules/virtual_sensor/virtual_sensor.h"

#include "core/pacing.h"

#include <cstring>

namespace __zrb_m_virtual_sensor {

namespace {
// The two class-wide counters: the settings fetch and the reading/status poll.
constexpr int settings_ticks = 0;
constexpr int poll_ticks = 1;
} // namespace

CZRB_virtual_sensor::CZRB_virtual_sensor(quint16 type_word, link_context* context, quint8 module_number,
                                         void* owner_data)
    : CZRB_module_base(QStringLiteral("Виртуальные преобразователи"), type_word, 10, context, module_number,
                       owner_data) {
    // The settings answer is expected to be exactly the size of the whole block.
    settings_answer_size = int(sizeof settings);
}

void CZRB_virtual_sensor::apply_settings() {
    set_settings(block_bytes(settings), sizeof settings);
}

quint8 CZRB_virtual_sensor::first_enabled_channel() const {
    for (quint8 c = 0; c < channel_count; ++c)
        if (settings.axis_enable[c] != 0)
            return c;
    // channel_count serves as "no channel"; every caller tests c < channel_count before using the
    // result.
    return channel_count;
}

quint8 CZRB_virtual_sensor::next_enabled_channel(quint8 c) const {
    for (int n = int(c) + 1; n < channel_count; ++n)
        if (settings.axis_enable[n] != 0)
            return quint8(n);
    return channel_count;
}

quint8 CZRB_virtual_sensor::channel_of_axis(quint8 axis) const {
    // With flags on channels 1, 4 and 7, axis 2 steps 1, 4, 7 and gives channel 7. Axis 3 gives
    // channel_count, which send_to_axis and set_axis_offset reject.
    quint8 c = first_enabled_channel();
    for (int n = 0; n < axis && c < channel_count; ++n)
        c = next_enabled_channel(c);
    return c;
}

void CZRB_virtual_sensor::count_enabled_channels() {
    quint8 n = 0;
    for (quint8 flag : settings.axis_enable)
        if (flag != 0)
            ++n;
    enabled_count = n;
}

void CZRB_virtual_sensor::periodic_request() {
    if (state != 0)
        return;
    // No poll runs until the block is known, since the poll lengths depend on the enabled count.
    if (settings_needed != 0) {
        request_settings_paced<CZRB_virtual_sensor, settings_ticks>(*this, true, 4, 0);
        return;
    }
    if (indication_open == 0)
        return;
    // Of the four rotation positions, 0 asks for readings and 2 for statuses; the other two send
    // nothing.
    switch (pacer<CZRB_virtual_sensor, poll_ticks>::rotation(4)) {
    // One entry per channel in use as the device confirmed it (a reading is 10 bytes, a status 1).
    case 0:
        queue(22, nullptr, 0, enabled_count * int(sizeof(__zrb_m_sensor::__SENS_DATA_TYPEDEF)));
        break;
    case 2:
        queue(23, nullptr, 0, enabled_count);
        break;
    default:
        break;
    }
}

void CZRB_virtual_sensor::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 7:
        if (take_settings(answer, &settings, sizeof settings))
            count_enabled_channels();
        break;
    case 8:
        // Accepted: the block just written is the device's now.
        if (report_answer(answer, QStringLiteral("настройки изменены"),
                          QStringLiteral("в изменении настроек отказано")))
            count_enabled_channels();
        break;
    case 22:
        take_entries(answer, sizeof(__zrb_m_sensor::__SENS_DATA_TYPEDEF));
        break;
    case 23:
        take_entries(answer, 1);
        break;
    case 25:
        report_answer(answer, QStringLiteral("запущен процесс поиска референтной метки"),
                      QStringLiteral("в поиске референтной метки отказано"));
        break;
    case 26:
        report_answer(answer, QStringLiteral("поиск рефрентной метки остановлен"),
                      QStringLiteral("в освтановке поиска референтной метки отказано"));
        break;
    case 27:
        report_answer(answer, QStringLiteral("система отсчета изменена"),
                      QStringLiteral("в изменении системы отсчета отказано"));
        break;
    case 28:
        report_answer(answer, QStringLiteral("смещение установлено"),
                      QStringLiteral("в установке смещения отказано"));
        break;
    case 29:
        report_answer(answer, QStringLiteral("начало координат текущей системы отсчета установлено"),
                      QStringLiteral("в установке начала координат отказано"));
        break;
    default:
        // 3 to 6; 7 and 8 are ours, the rest finds no submodule.
        standard_answer(answer);
        break;
    }
}

void CZRB_virtual_sensor::take_entries(const command_data& answer, int entry_size) {
    // Another length: the device's set of channels is not the one we counted; read it again.
    if (answer.length != enabled_count * entry_size || (answer.length > 0 && !answer.data)) {
        settings_needed = 1;
        return;
    }
    const quint8* entry = answer.data;
    int left = enabled_count;
    // Entries are packed one per enabled channel in channel order. left stops the walk after
    // enabled_count entries even if more flags are set.
    for (quint8 c = first_enabled_channel(); c < channel_count && left > 0; c = next_enabled_channel(c)) {
        if (entry_size == 1)
            channel_status[c] = __VIRTUAL_AXIS_STATUS::__TYPEDEF(*entry);
        else
            std::memcpy(&channel_data[c], entry, sizeof channel_data[c]);
        entry += entry_size;
        --left;
    }
}

void CZRB_virtual_sensor::send_request(quint8 command, const quint8* payload, quint8 length,
                                       const QString& action) {
    queue_logged(command, payload, length, action,
                 action + QStringLiteral(" отложен, т.к. буфер связи переполнен"));
}

void CZRB_virtual_sensor::send_to_axis(quint8 command, quint8 axis, const QString& action) {
    const quint8 channel = channel_of_axis(axis);
    if (channel >= channel_count)
        return;
    // The payload is the single channel byte, not the axis number.
    send_request(command, &channel, 1, action);
}

void CZRB_virtual_sensor::set_axis_offset(quint8 axis, qint64 offset) {
    const quint8 channel = channel_of_axis(axis);
    if (channel >= channel_count)
        return;
    // Nine bytes: the channel in one byte followed by the offset as eight little-endian bytes.
    block_writer out(9);
    out.le(channel);
    out.le(offset);
    send_request(28, out.bytes(), out.length(), QStringLiteral("запрос установки смещения оси"));
}

void CZRB_virtual_sensor::set_origin() {
    send_request(29, nullptr, 0,
                 QStringLiteral("запрос установки начала координат действующей системы отсчета"));
}

void CZRB_virtual_sensor::set_coordinate_system(quint8 system) {
    send_request(27, &system, 1, QStringLiteral("запрос смены системы отсчета"));
}

void CZRB_virtual_sensor::start_ref_search(quint8 axis) {
    send_to_axis(25, axis, QStringLiteral("запрос поиска референтной метки"));
}

void CZRB_virtual_sensor::stop_ref_search(quint8 axis) {
    send_to_axis(26, axis, QStringLiteral("запрос отмены поиска референтной метки"));
}

} // namespace __zrb_m_virtual_sensor
