/*
 * Telemetry runs in two phases. First it fetches, once, the channel count (20) and then each
 * channel's name (22), unit (23) and decimals (21), one query at a time. Then it polls the values
 * (24) round-robin. periodic_request sends the query that fetch_state calls for, and
 * process_answer accepts only the answer matching the current wait state before advancing it.
 * wait_for_answer repeats a query or marks the fetch failed, and a later switch-on (answer 3)
 * restarts a failed fetch. value_text turns a raw integer and its decimals into fixed-point text.
 */
#include "modules/telemetry/module_telemetry.h"

#include "core/device_text.h"
#include "core/pacing.h"

namespace __zrb_m_telemetry {

namespace {
// Names and units are single-byte texts of the device.
QString text_of(const command_data& a) {
    return device_text::from_1251(a.data, a.length);
}
} // namespace

CZRB_telemetry::CZRB_telemetry(quint16 type_word, link_context* context, quint8 module_number,
                               void* owner_data)
    : CZRB_module_base(QStringLiteral("Телеметрия"), type_word, 10, context, module_number, owner_data) {}

QString CZRB_telemetry::value_text(qint32 value, quint8 places) {
    if (places == 0)
        return QStringLiteral("%1").arg(double(value), 0, 'g');
    // From the integer's digits: a float would lose the last places of large values.
    const qint64 wide = value;
    // For example, -1234 with 2 places gives "1234", then "12.34", then "-12.34"; 5 with 3 places
    // is padded to "0005" and gives "0.005".
    QString digits = QString::number(wide < 0 ? -wide : wide);
    if (digits.size() <= places)
        digits = QString(places + 1 - digits.size(), QLatin1Char('0')) + digits;
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void CZRB_telemetry::ask(quint8 command, int answer_size, int next_state) {
    // The count query has no payload; the other queries carry the current channel number.
    const bool count = command == 20;
    // If queuing fails, fetch_state stays at its due state, so the next tick tries again.
    if (!queue(command, count ? nullptr : &channel, count ? 0 : 1, answer_size))
        return;
    fetch_state = next_state;
    answer_wait.sent();
}

void CZRB_telemetry::wait_for_answer() {
    // A wait that gives up sets failed, which stays until a switch-on answer restarts the fetch.
    if (answer_wait.tick(*this))
        fetch_state = failed;
    else if (answer_wait.idle())
        --fetch_state; // the same query once more
}

void CZRB_telemetry::periodic_request() {
    // Nothing is asked while the module is not in state 0.
    if (state != 0)
        return;
    // Any other settings_needed value skips straight to value polling.
    if (settings_needed == 1) {
        switch (fetch_state) {
        case not_started:
            fetch_state = count_due;
            answer_wait.reset();
            return;
        case count_due:
            ask(20, 1, count_wait);
            return;
        case name_due:
            // Names and units are as long as the device makes them: room for the longest answer.
            ask(22, zrb_records::largest_answer(context), name_wait);
            return;
        case unit_due:
            ask(23, zrb_records::largest_answer(context), unit_wait);
            return;
        case decimals_due:
            ask(21, 1, decimals_wait);
            return;
        case fetched:
            // Falls through to value polling on the same tick.
            settings_needed = 0;
            break;
        case failed:
            return;
        default:
            wait_for_answer();
            return;
        }
    }
    answer_wait.reset();
    // A pending flag stays set even if this queue call fails.
    if (pacer<CZRB_telemetry>::every(4, 2) && channel_count > 0)
        value_pending = queue(24, &channel, 1, 4) || value_pending;
}

void CZRB_telemetry::process_answer(const command_data& a) {
    const bool has_data = a.length > 0 && a.data;
    switch (a.command) {
    case 3: {
        // Switched on again after a failed fetch: the fetch starts over from the count.
        const bool was_on = state == 0;
        standard_answer(a);
        // For example, a fetch that failed while on, then off and on again, restarts from the
        // count query.
        if (!was_on && state == 0 && fetch_state == failed) {
            fetch_state = count_due;
            answer_wait.reset();
        }
        break;
    }
    case 4:
    case 5:
    case 6:
    case 8:
        standard_answer(a);
        break;
    case 20:
        // Late, repeated or malformed answers are ignored, so a stale answer cannot move the
        // fetch.
        if (fetch_state != count_wait || a.length != 1 || !has_data)
            break;
        answer_wait.take();
        channel_count = a.data[0];
        values = QVector<qint32>(channel_count, 0);
        decimals = QVector<quint8>(channel_count, 0);
        names.clear();
        for (int i = 0; i < channel_count; ++i)
            names.append(QString());
        // Names and units get one empty entry per channel, so they can be indexed by channel.
        units = names;
        channel = 0;
        value_pending = false;
        // No channels: nothing to describe and nothing to poll.
        fetch_state = channel_count == 0 ? fetched : name_due;
        break;
    case 22:
        if (fetch_state != name_wait || channel >= channel_count)
            break;
        answer_wait.take();
        // An empty answer asks for the same channel's name again.
        if (!has_data) {
            fetch_state = name_due;
            break;
        }
        names[channel] = text_of(a);
        fetch_state = unit_due;
        break;
    case 23:
        if (fetch_state != unit_wait || channel >= channel_count)
            break;
        answer_wait.take();
        if (!has_data) {
            fetch_state = unit_due;
            break;
        }
        units[channel] = text_of(a);
        fetch_state = decimals_due;
        break;
    case 21:
        if (fetch_state != decimals_wait || channel >= channel_count)
            break;
        answer_wait.take();
        if (a.length != 1 || !has_data) {
            fetch_state = decimals_due;
            break;
        }
        decimals[channel] = a.data[0];
        // With 3 channels, decimals for channels 0, 1 and 2 are fetched in turn, then channel
        // returns to 0 for polling.
        if (channel + 1 >= channel_count) {
            fetch_state = fetched;
            channel = 0;
        } else {
            fetch_state = name_due;
            ++channel;
        }
        break;
    case 24:
        if (!value_pending || a.length != 4 || !has_data || channel >= channel_count)
            break;
        // Least significant byte first, read as signed: FF FF FF FF gives -1.
        values[channel] = qint32(quint32(a.data[0]) | quint32(a.data[1]) << 8 | quint32(a.data[2]) << 16 |
                                 quint32(a.data[3]) << 24);
        // Wraps around: with 3 channels, 2 goes to 0.
        channel = quint8((channel + 1) % channel_count);
        value_pending = false;
        break;
    default:
        break;
    }
}

} // namespace __zrb_m_telemetry
