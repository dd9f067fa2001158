#pragma once

#include <QColor>
#include <QString>
#include <QTime>

struct event_log_entry {
    QTime time;
    QString text;
    int level = 0;
};

// The program-wide message ring. Writers never wait and never grow memory: while
// `ring_size` messages are pending a new one is dropped.
class event_log {
public:
    static constexpr int ring_size = 50;

    static event_log& instance();

    void write(const QString& text, int level);
    // Takes the oldest pending entry; false when none is pending.
    bool take(event_log_entry& out);
    // Forgets every message, pending or taken.
    void reset();

    quint8 pending() const { return count; }
    quint8 first() const { return start; }

    // "hh:mm:ss\ttext\n"
    static QString format_line(const event_log_entry& entry);
    static QColor level_color(int level);

private:
    event_log_entry entries[ring_size];
    quint8 start = 0;
    quint8 count = 0;
};

// Shorthand for plain (unprefixed) messages.
inline void log_event(const QString& text, int level) {
    event_log::instance().write(text, level);
}
