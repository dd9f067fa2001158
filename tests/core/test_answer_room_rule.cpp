// The answers asked for in one packet fit one answer packet: a request whose answer has no room
// waits and is served first in a following packet, one that can never fit is refused once, and an
// answer longer than its request declared is counted.
#include "core/event_log.h"
#include "core/link_context.h"
#include "core/record_helpers.h"

#include <QtTest>

namespace {

// Without a link the answer packet is the whole 255-byte area: 254 bytes after the count byte.
constexpr int capacity = 254;

struct fresh_context {
    link_context context;
    fresh_context() {
        event_log::instance().reset();
        context.start_request();
    }
    ~fresh_context() { event_log::instance().reset(); }
    link_context::queue_result ask(quint8 module, quint8 command, int answer) {
        return context.queue(module, command, nullptr, 0, answer);
    }
    int records() const { return context.tx.data()[0]; }
};

} // namespace

class test_answer_room_rule : public QObject {
    Q_OBJECT

private slots:
    void answers_share_the_answer_packet() {
        fresh_context f;
        QCOMPARE(f.context.answer_room(), capacity);
        QCOMPARE(f.ask(1, 7, 100), link_context::queued);
        QCOMPARE(f.ask(2, 7, 100), link_context::queued);
        QCOMPARE(f.context.answer_room(), capacity - 206);
        // 48 bytes left: a 46-byte answer (49 with its record) queues nothing, a 45-byte one fits exactly.
        QCOMPARE(f.ask(3, 20, 46), link_context::answer_waits);
        QCOMPARE(f.records(), 2);
        QCOMPARE(f.ask(3, 20, 45), link_context::queued);
        QCOMPARE(f.context.answer_room(), 0);
        QCOMPARE(f.ask(4, 3, 0), link_context::answer_waits);
        QCOMPARE(f.records(), 3);
    }

    // A poll that takes room on every tick cannot keep a large answer out: the one turned away holds
    // its room in the next packet, and the poll waits instead.
    void a_request_turned_away_goes_first_next_time() {
        fresh_context f;
        QCOMPARE(f.ask(1, 21, 200), link_context::queued); // the every-tick poll
        QCOMPARE(f.ask(2, 7, 100), link_context::answer_waits);
        f.context.start_request();
        QCOMPARE(f.ask(1, 21, 200), link_context::answer_waits); // 203 > 254 − 103 held
        QCOMPARE(f.ask(5, 3, 1), link_context::queued);          // small ones still fit beside
        QCOMPARE(f.ask(2, 7, 100), link_context::queued);
        f.context.start_request();
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
    }

    // A waiting request that is not asked for again gives its room back after eight packets.
    void held_room_is_given_back() {
        fresh_context f;
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
        QCOMPARE(f.ask(2, 7, 100), link_context::answer_waits);
        for (int packet = 1; packet <= 8; ++packet) {
            f.context.start_request();
            QCOMPARE(f.ask(1, 21, 200), link_context::answer_waits);
        }
        f.context.start_request(); // the 9th packet without it
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
    }

    void an_answer_that_never_fits_is_refused_once() {
        fresh_context f;
        const QString name = QStringLiteral("Модуль");
        QVERIFY(!zrb_records::queue(name, &f.context, 1, 30, nullptr, 0, capacity - 2));
        QVERIFY(!zrb_records::queue_logged(name, &f.context, 1, 30, nullptr, 0, QStringLiteral("запрос..."),
                                           QStringLiteral("отложено"), capacity - 2));
        event_log_entry e;
        QVERIFY(event_log::instance().take(e));
        QCOMPARE(e.level, 3);
        QCOMPARE(e.text, QStringLiteral("Модуль:  запрос (команда 30) не отправлен: его ответ (252 байт) не "
                                        "помещается в пакет связи"));
        QVERIFY(!event_log::instance().take(e)); // once
        QCOMPARE(f.records(), 0);
        // The largest that fits an empty packet goes out.
        QVERIFY(zrb_records::queue(name, &f.context, 1, 30, nullptr, 0, capacity - 3));
    }

    // A waiting request is not logged; it is logged when it goes out.
    void a_waiting_request_logs_nothing() {
        fresh_context f;
        const QString name = QStringLiteral("Модуль");
        QVERIFY(f.ask(1, 21, 240) == link_context::queued);
        QVERIFY(!zrb_records::queue_logged(name, &f.context, 2, 7, nullptr, 0, QStringLiteral("запрос..."),
                                           QStringLiteral("отложено"), 100));
        event_log_entry e;
        QVERIFY(!event_log::instance().take(e));
        f.context.start_request();
        QVERIFY(zrb_records::queue_logged(name, &f.context, 2, 7, nullptr, 0, QStringLiteral("запрос..."),
                                          QStringLiteral("отложено"), 100));
        QVERIFY(event_log::instance().take(e));
        QCOMPARE(e.text, QStringLiteral("Модуль:  запрос..."));
        QCOMPARE(e.level, 0);
    }

    // A command has nobody to ask for it again: it may take room held for a waiting fetch, and
    // when the answer packet is full to the last byte it is postponed aloud.
    void a_command_takes_held_room_or_is_postponed_aloud() {
        const QString name = QStringLiteral("Модуль");
        const QString action = QStringLiteral("запрос...");
        const QString postponed = QStringLiteral("запрос отложен");
        event_log_entry e;
        {
            fresh_context f;
            QCOMPARE(f.ask(1, 21, 240), link_context::queued);
            QCOMPARE(f.ask(2, 7, 20), link_context::answer_waits); // holds its room from now on
            f.context.start_request();
            QCOMPARE(f.ask(3, 21, 225), link_context::queued);    // 228 of the 231 not held
            QCOMPARE(f.ask(4, 3, 1), link_context::answer_waits); // a poll leaves the held room alone
            QVERIFY(zrb_records::queue_logged(name, &f.context, 4, 30, nullptr, 0, action, postponed));
            QVERIFY(event_log::instance().take(e));
            QCOMPARE(e.text, QStringLiteral("Модуль:  запрос..."));
            QCOMPARE(f.ask(2, 7, 20), link_context::answer_waits); // the fetch waits one packet more
            f.context.start_request();
            QCOMPARE(f.ask(2, 7, 20), link_context::queued);
        }
        fresh_context f;
        QCOMPARE(f.ask(1, 21, 251), link_context::queued); // the answer packet full to its last byte
        QVERIFY(!zrb_records::queue_logged(name, &f.context, 4, 30, nullptr, 0, action, postponed));
        QVERIFY(event_log::instance().take(e));
        QCOMPARE(e.text, QStringLiteral("Модуль:  запрос отложен"));
        QCOMPARE(e.level, 3);
    }

    void a_full_request_packet_is_still_full() {
        fresh_context f;
        static const quint8 block[250] = {};
        QCOMPARE(f.context.queue(1, 8, block, 250, 1), link_context::queued);
        QCOMPARE(f.context.queue(1, 8, block, 2, 1), link_context::packet_full);
        QCOMPARE(f.context.answer_room(), capacity - 4);
    }

    // Answers are checked against what the packet sent last asked for, each request once.
    void answers_longer_than_declared_are_counted() {
        fresh_context f;
        QCOMPARE(f.ask(1, 7, 4), link_context::queued);
        QCOMPARE(f.ask(2, 7, 4), link_context::queued);
        f.context.start_request(); // sent
        f.context.answer_arrived(1, 7, 4);
        QCOMPARE(f.context.answers_over_declared, 0);
        QTest::ignoreMessage(QtWarningMsg, "answer of module 2 to command 7: 5 bytes where 4 were expected");
        f.context.answer_arrived(2, 7, 5);
        QCOMPARE(f.context.answers_over_declared, 1);
        f.context.answer_arrived(2, 7, 9); // no request left for it
        f.context.answer_arrived(3, 20, 200);
        QCOMPARE(f.context.answers_over_declared, 1);
    }
};

QTEST_MAIN(test_answer_room_rule)
#include "test_answer_room_rule.moc"
