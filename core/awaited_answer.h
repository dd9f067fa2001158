#pragma once

#include <QString>

// One query in flight and the ticks spent waiting for its answer. The tick that sends the query
// counts as 0; the wait runs out on the limit-th tick after it (10 by default), unless the answer
// has come by then (answers are handed over before the tick's periodic_request).
//
//   awaited_answer count{awaited_answer::module_failure()};
//   periodic_request:
//     if (count.idle() && queue(20)) count.sent();        // one query at a time
//     else if (count.waiting()) count.tick(*this);        // logs the failure text on expiry
//   process_answer 20:
//     if (count.take()) ...;                              // only while awaited
//
// Whether an answer is taken after the failure (failed()) is the module's decision.
//
// A read (counts, lists, settings, table points) is worth asking once more before it fails: one
// late answer on a busy PC or a noisy line should not end a fetch. Made with `resends` = 1, the
// first wait that runs out puts the query back to idle without a log line, so the owner's idle
// branch sends it again; only the second one fails. A write is never repeated this way.
class awaited_answer {
public:
    enum status { idle_status, waiting_status, failed_status };

    explicit awaited_answer(QString failure = module_failure(), int limit = 10, int resends = 0)
        : failure(std::move(failure)), limit(limit < 1 ? 1 : limit), resends(resends < 0 ? 0 : resends) {}
    // A read: asked once more before it fails.
    static awaited_answer read(QString failure = module_failure(), int limit = 10) {
        return awaited_answer(std::move(failure), limit, 1);
    }

    // The query has gone into the packet on this tick. False (nothing changes) while another
    // query is still awaited.
    bool sent() {
        if (current == waiting_status)
            return false;
        current = waiting_status;
        ticks = 0;
        return true;
    }
    // One tick spent waiting; true on the tick the wait runs out (status failed). Nothing happens
    // unless waiting.
    bool tick() {
        if (current != waiting_status)
            return false;
        if (++ticks < limit)
            return false;
        ticks = 0;
        if (resent < resends) {
            ++resent;
            current = idle_status;
            return false;
        }
        current = failed_status;
        return true;
    }
    // The same, and the failure text goes into the owner's log at level 3.
    template <class Owner> bool tick(Owner& owner) {
        if (!tick())
            return false;
        owner.log(failure, 3);
        return true;
    }
    // An answer came: true when it was awaited; the wait ends either way.
    bool take() {
        const bool was_waiting = current == waiting_status;
        if (was_waiting) {
            current = idle_status;
            resent = 0;
        }
        return was_waiting;
    }
    // Back to idle (a new fetch may start).
    void reset() {
        current = idle_status;
        ticks = 0;
        resent = 0;
    }

    bool idle() const { return current == idle_status; }
    bool waiting() const { return current == waiting_status; }
    bool failed() const { return current == failed_status; }
    status state() const { return current; }
    int waited() const { return ticks; }
    const QString& failure_text() const { return failure; }

    static QString module_failure() { return QStringLiteral("не удалось получить параметры модуля"); }
    static QString submodule_failure() { return QStringLiteral("не удалось получить параметры подмодуля"); }
    static QString command_failure() { return QStringLiteral("не удалось выполнить команду"); }

private:
    QString failure;
    int limit;
    int resends;
    int resent = 0;
    int ticks = 0;
    status current = idle_status;
};
