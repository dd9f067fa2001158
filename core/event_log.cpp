/*
 * Keeps the program-wide message ring as one function-local static instance. It holds a fixed
 * array of 50 entries: write appends at start + count, and take removes from start, so messages
 * come out oldest first. Formatting and colours are static helpers that use no ring state.
 */
#include "core/event_log.h"

event_log& event_log::instance() {
    static event_log log;
    return log;
}

void event_log::write(const QString& text, int level) {
    // When the ring is full the new message is lost and the pending ones are kept.
    if (count >= ring_size)
        return;
    // The slot wraps around the ring: with start 48 and count 5, it is (48 + 5) % 50 = 3.
    event_log_entry& slot = entries[(start + count) % ring_size];
    slot.time = QTime::currentTime();
    slot.text = text;
    slot.level = level;
    ++count;
}

bool event_log::take(event_log_entry& out) {
    if (count == 0)
        return false;
    out = entries[start];
    --count;
    start = quint8((start + 1) % ring_size);
    return true;
}

void event_log::reset() {
    start = 0;
    count = 0;
    // Taken messages leave their texts in the ring; forgetting the messages frees them too.
    for (event_log_entry& e : entries)
        e.text = QString();
}

QString event_log::format_line(const event_log_entry& e) {
    return QStringLiteral("%1:%2:%3\t%4\n")
        .arg(e.time.hour(), 2, 10, QLatin1Char('0'))
        .arg(e.time.minute(), 2, 10, QLatin1Char('0'))
        .arg(e.time.second(), 2, 10, QLatin1Char('0'))
        .arg(e.text);
}

QColor event_log::level_color(int level) {
    // Levels 1 and any value not listed are shown in black.
    switch (level) {
    case 0:
        return QColor(Qt::blue);
    case 2:
        return QColor(Qt::darkGreen);
    case 3:
        return QColor(Qt::red);
    default:
        return QColor(Qt::black);
    }
}
