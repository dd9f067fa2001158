#pragma once

#include "core/awaited_answer.h"
#include "core/module_base.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace __zrb_m_telemetry {

// Measured channels of the device: once the module is on it reads each channel's name, unit and
// decimal places one query at a time, then one channel value every fourth tick, round the channels.
class CZRB_telemetry : public __zrb_module::CZRB_module_base {
public:
    // Steps of the description fetch.
    enum fetch_step {
        not_started = 0,
        count_due = 1,
        count_wait = 2,
        name_due = 3,
        name_wait = 4,
        unit_due = 5,
        unit_wait = 6,
        decimals_due = 7,
        decimals_wait = 8,
        fetched = 9,
        failed = 10,
    };

    CZRB_telemetry(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // The text a channel shows: the value scaled by its decimal places.
    static QString value_text(qint32 value, quint8 decimals);

    int get_fetch_state() const { return fetch_state; }
    quint8 get_channel_count() const { return channel_count; }
    quint8 get_channel() const { return channel; }
    const QVector<qint32>& get_values() const { return values; }
    const QVector<quint8>& get_decimals() const { return decimals; }
    const QStringList& get_names() const { return names; }
    const QStringList& get_units() const { return units; }

protected:
    // Queues a fetch query; once it is in the packet, waits for its answer in `next_state`. A query
    // turned away for lack of answer room stays due.
    void ask(quint8 command, int answer_size, int next_state);
    // One tick of that wait; after 10 the fetch has failed.
    void wait_for_answer();

    qint32 fetch_state = not_started;
    // Ticks spent waiting for the current fetch answer; a lost one is asked for once more.
    awaited_answer answer_wait = awaited_answer::read();
    QVector<qint32> values;
    QVector<quint8> decimals;
    QStringList names;
    QStringList units;
    quint8 channel_count = 0;
    quint8 channel = 0;
    bool value_pending = false; // a 24 is out and its answer not in yet
};

} // namespace __zrb_m_telemetry
