/*
 * Simulates the telemetry module. configure builds the channels from the profile once, at the
 * first tick or handle. tick steps every channel's value every steady_packets request packets
 * while moving is set, turning back at the channel's bounds. handle answers 20 with the channel
 * count, and 21 to 24 with one channel's decimals, name, unit or value.
 */
#include "tests/sim/modules/telemetry.h"

#include "tests/sim/sim_device.h"

#include <QTextCodec>
#include <QVariantList>

namespace zrb_sim {

namespace {
QByteArray cp1251(const QString& text) {
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    // Falls back to Latin-1 when Qt has no Windows-1251 codec.
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

qint32 whole(const QVariantMap& m, const char* key, qint32 fallback) {
    const QVariant v = m.value(QLatin1String(key));
    // A missing key gives the fallback; a present value is cut to 32 bits.
    return v.isValid() ? qint32(v.toLongLong()) : fallback;
}
} // namespace

void telemetry_behaviour::configure(const module_state& module) {
    if (configured)
        return;
    configured = true;
    moving = module.values.value(QStringLiteral("moving"), true).toBool();
    const QVariantList list = module.values.value(QStringLiteral("channels")).toList();
    // At most 255 channels are kept, so that command 20's count fits in one byte.
    for (int i = 0; i < list.size() && i < 255; ++i) {
        const QVariantMap c = list.at(i).toMap();
        channel ch;
        ch.name = cp1251(c.value(QStringLiteral("name")).toString());
        ch.unit = cp1251(c.value(QStringLiteral("unit")).toString());
        ch.decimals = quint8(qBound(0, c.value(QStringLiteral("decimals")).toInt(), 255));
        ch.value = whole(c, "value", 0);
        ch.step = whole(c, "step", 0);
        ch.min = whole(c, "min", ch.min);
        ch.max = whole(c, "max", ch.max);
        channels.append(ch);
    }
}

void telemetry_behaviour::tick(module_state& module) {
    configure(module);
    // For example, the values step at packets 10, 20, 30, and so on.
    if (!moving || ++packets % steady_packets != 0)
        return;
    for (channel& c : channels) {
        // Summing in 64 bits keeps the sum from overflowing near the qint32 limits. A step that
        // would cross a bound only reverses the step: for value 9, step 2 and max 10, the sum 11
        // turns the step to -2 and the value stays 9 until the next step gives 7.
        const qint64 next = qint64(c.value) + c.step;
        if (next > c.max || next < c.min)
            c.step = -c.step; // turn back
        else
            c.value = qint32(next);
    }
}

bool telemetry_behaviour::handle(module_state& module, const request_record& request, QByteArray& answer) {
    configure(module);
    if (request.command == 20) {
        answer = QByteArray(1, char(channels.size()));
        return true;
    }
    if (request.command < 21 || request.command > 24)
        return false;
    // Returning false leaves the query unanswered, which reports it as not supported.
    if (request.payload.size() != 1 || quint8(request.payload[0]) >= channels.size())
        return false; // unknown channel: "not supported"
    const channel& c = channels.at(quint8(request.payload[0]));
    switch (request.command) {
    case 21:
        answer = QByteArray(1, char(c.decimals));
        break;
    case 22:
        answer = c.name;
        break;
    case 23:
        answer = c.unit;
        break;
    default:
        answer.clear();
        // Little-endian two's complement; for example, -1 gives FF FF FF FF.
        for (int i = 0; i < 4; ++i)
            answer.append(char(quint32(c.value) >> (8 * i)));
        break;
    }
    return true;
}

void behaviours_telemetry(behaviour_registry& r) {
    r.add_module<telemetry_behaviour>(8);
}

} // namespace zrb_sim
