// The answers asked for in one packet fit one answer packet. The shown module's state and mode
// queries keep their room in every packet; an owner's request without answer or request room waits
// and is served first in a following packet; a user's action takes held room or is postponed aloud,
// never waits and keeps the order of the user's actions; a record too large to travel beside the state
// queries goes in a packet of its own; one that can never fit is refused; an answer longer than its request
// declared is counted.
#include "core/event_log.h"
#include "core/link_context.h"
#include "core/record_helpers.h"

#include <QtTest>

namespace {

// Without a link both packets are the whole 255-byte area: 254 bytes after the count byte.
constexpr int capacity = 254;
constexpr int state_room = link_context::state_answer_room; // 3 and 5 with their one-byte answers

using who = link_context::asker;

struct fresh_context {
    link_context context;
    // `poll_loop`: the packet keeps room for the state queries, as the main window's do.
    explicit fresh_context(bool poll_loop = false) : poll_loop(poll_loop) {
        event_log::instance().reset();
        next();
    }
    ~fresh_context() { event_log::instance().reset(); }
    // The packet is sent; a fresh one starts.
    void next() {
        context.start_request();
        if (!poll_loop)
            context.leave_out_state_queries();
    }
    link_context::queue_result ask(quint8 module, quint8 command, int answer, who w = link_context::owner) {
        return context.queue(module, command, nullptr, 0, answer, w);
    }
    int records() const { return context.tx.data()[0]; }
    QVector<quint8> commands() const {
        QVector<quint8> out;
        const quint8* p = context.tx.data();
        for (int i = 1; i < context.tx.length(); i += p[i])
            out << p[i + 2];
        return out;
    }
    QStringList log() const {
        QStringList out;
        event_log_entry e;
        while (event_log::instance().take(e))
            out << QStringLiteral("%1 %2").arg(e.level).arg(e.text);
        return out;
    }
    bool poll_loop;
};

const QString name = QStringLiteral("Модуль");
const QString action = QStringLiteral("запрос...");
const QString postponed = QStringLiteral("запрос отложен");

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
        f.next();
        QCOMPARE(f.ask(1, 21, 200), link_context::answer_waits); // 203 > 254 − 103 held
        QCOMPARE(f.ask(5, 3, 1), link_context::queued);          // small ones still fit beside
        QCOMPARE(f.ask(2, 7, 100), link_context::queued);
        f.next();
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
    }

    // The room is held only while its owner keeps asking: eight packets without a request give it
    // back, however long it has been waiting.
    void held_room_lasts_while_its_owner_asks() {
        fresh_context f;
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
        QCOMPARE(f.ask(2, 7, 200), link_context::answer_waits);
        for (int packet = 1; packet <= 20; ++packet) {
            f.next();
            QCOMPARE(f.ask(3, 30, 100, link_context::user), link_context::queued); // takes the held room
            if (packet % 4 == 0) // asked again on its own pacing, and still short of room
                QCOMPARE(f.ask(2, 7, 200), link_context::answer_waits);
        }
        for (int packet = 1; packet <= 8; ++packet) {
            f.next();
            QCOMPARE(f.ask(1, 21, 200), link_context::answer_waits);
        }
        f.next(); // the 9th packet without it
        QCOMPARE(f.ask(1, 21, 200), link_context::queued);
    }

    // Refused with its line: once for an owner (who asks on every tick), every time for a user.
    void an_answer_that_never_fits_is_refused() {
        fresh_context f;
        const QString line = QStringLiteral(
            "3 Модуль:  запрос (команда 30) не отправлен: его ответ (252 байт) не помещается в пакет связи");
        QVERIFY(!zrb_records::queue(name, &f.context, 1, 30, nullptr, 0, capacity - 2));
        QVERIFY(!zrb_records::queue_logged(name, &f.context, 1, 30, nullptr, 0, action, postponed,
                                           capacity - 2, link_context::owner));
        QCOMPARE(f.log(), QStringList{line});
        for (int press = 0; press < 2; ++press)
            QVERIFY(!zrb_records::queue_logged(name, &f.context, 1, 30, nullptr, 0, action, postponed,
                                               capacity - 2));
        QCOMPARE(f.log(), (QStringList{line, line}));
        QCOMPARE(f.records(), 0);
        // The largest that fits an empty packet goes out.
        QVERIFY(zrb_records::queue(name, &f.context, 1, 30, nullptr, 0, capacity - 3));
    }

    // An owner's request that waits is not logged; it is logged when it goes out.
    void a_waiting_request_logs_nothing() {
        fresh_context f;
        QVERIFY(f.ask(1, 21, 240) == link_context::queued);
        QVERIFY(!zrb_records::queue_logged(name, &f.context, 2, 7, nullptr, 0, action, postponed, 100,
                                           link_context::owner));
        QVERIFY(f.log().isEmpty());
        f.next();
        QVERIFY(zrb_records::queue_logged(name, &f.context, 2, 7, nullptr, 0, action, postponed, 100,
                                          link_context::owner));
        QCOMPARE(f.log(), QStringList{QStringLiteral("0 Модуль:  запрос...")});
    }

    // A user's read or command has nobody to ask for it again: it may take the room held for a
    // waiting fetch, and when even that is short it is postponed aloud and holds nothing.
    void a_users_request_takes_held_room_or_is_postponed_aloud() {
        QFETCH(int, answer);
        {
            fresh_context f;
            QCOMPARE(f.ask(1, 21, 240), link_context::queued);
            QCOMPARE(f.ask(2, 7, 20), link_context::answer_waits); // holds its room from now on
            f.next();
            QCOMPARE(f.ask(3, 21, 226 - answer), link_context::queued); // leaves 25 + answer, 23 held
            QCOMPARE(f.ask(4, 3, answer), link_context::answer_waits);  // a poll leaves the held room alone
            QVERIFY(
                zrb_records::queue_logged(name, &f.context, 4, 30, nullptr, 0, action, postponed, answer));
            QCOMPARE(f.log(), QStringList{QStringLiteral("0 Модуль:  запрос...")});
            QCOMPARE(f.ask(2, 7, 20), link_context::answer_waits); // the fetch waits one packet more
            f.next();
            QCOMPARE(f.ask(2, 7, 20), link_context::queued);
        }
        fresh_context f;
        QCOMPARE(f.ask(1, 21, 251 - answer), link_context::queued); // room for less than the answer
        QVERIFY(
            !zrb_records::queue_logged(name, &f.context, 4, 30, nullptr, 0, action, postponed, answer + 1));
        QCOMPARE(f.log(), QStringList{QStringLiteral("3 Модуль:  запрос отложен")});
        // It holds no room: the next packet is all the owners'.
        f.next();
        QCOMPARE(f.ask(1, 21, 251), link_context::queued);
    }
    void a_users_request_takes_held_room_or_is_postponed_aloud_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("command") << 1;
        QTest::newRow("read") << 40;
    }

    void a_full_request_packet_is_still_full() {
        fresh_context f;
        static const quint8 block[250] = {};
        QCOMPARE(f.context.queue(1, 8, block, 250, 1), link_context::queued);
        QCOMPARE(f.context.queue(1, 8, block, 2, 1, link_context::user), link_context::packet_full);
        QCOMPARE(f.context.queue(2, 8, block, 2, 1), link_context::request_waits);
        QCOMPARE(f.context.answer_room(), capacity - 4);
        // A write longer than the link's request packet is postponed, not refused as an answer.
        f.next();
        QCOMPARE(f.context.queue(1, 8, block, 252, 1, link_context::user), link_context::packet_full);
    }

    // A large write short of request room beside polls queued on every tick before it (a program
    // directory behind another module's reading): it waits and holds its request room, so it goes
    // out in the next packet, and it is reported as postponed once per turn-away, as a full packet.
    void a_write_short_of_request_room_holds_it() {
        fresh_context f(true);
        static const quint8 directory[240] = {};
        const quint8 system = 0;
        QCOMPARE(f.ask(2, 30, 1, link_context::user), link_context::queued); // a click between ticks
        f.context.queue_state_queries(9, true);
        QCOMPARE(f.context.queue(1, 21, &system, 1, 10), link_context::queued); // every tick
        QCOMPARE(f.ask(3, 20, 1), link_context::queued);                        // every tick
        QCOMPARE(f.context.queue(4, 34, directory, 240, 1), link_context::request_waits);
        f.next();
        f.context.queue_state_queries(9, true);
        // 254 − 6 for 3 and 5: the poll's 4 bytes fit beside the 243 held, the second poll waits.
        QCOMPARE(f.context.queue(1, 21, &system, 1, 10), link_context::queued);
        QCOMPARE(f.ask(3, 20, 1), link_context::request_waits);
        QCOMPARE(f.context.queue(4, 34, directory, 240, 1), link_context::queued);
        QCOMPARE(f.commands(), (QVector<quint8>{3, 5, 21, 34}));
        f.next();
        f.context.queue_state_queries(9, true);
        QCOMPARE(f.ask(3, 20, 1), link_context::queued);

        // Through the kit: the postponed line, and nothing held once it went out.
        fresh_context g(true);
        g.context.queue_state_queries(9, true);
        QVERIFY(zrb_records::queue(name, &g.context, 1, 21, &system, 1, 10));
        QVERIFY(zrb_records::queue(name, &g.context, 3, 20, nullptr, 0));
        QVERIFY(!zrb_records::queue_logged(name, &g.context, 4, 34, directory, 240, action, postponed, 1,
                                           link_context::owner));
        QCOMPARE(g.log(), QStringList{QStringLiteral("3 Модуль:  запрос отложен")});
        g.next();
        g.context.queue_state_queries(9, true);
        QVERIFY(zrb_records::queue(name, &g.context, 1, 21, &system, 1, 10));
        QVERIFY(!zrb_records::queue(name, &g.context, 3, 20, nullptr, 0)); // before it in module order
        QVERIFY(zrb_records::queue_logged(name, &g.context, 4, 34, directory, 240, action, postponed, 1,
                                          link_context::owner));
        QCOMPARE(g.log(), QStringList{QStringLiteral("0 Модуль:  запрос...")});
    }

    // The state queries keep their room in every packet: requests made before them (a user's
    // between two ticks, an owner's while the answers are handed over) leave it, and a waiting
    // request's held room never takes it.
    void the_state_queries_keep_their_room() {
        fresh_context f(true);
        QCOMPARE(f.ask(2, 30, 100, link_context::user), link_context::queued);
        const int left = capacity - 103 - state_room - 3;
        QCOMPARE(f.ask(1, 21, left + 1), link_context::answer_waits); // one byte over
        QCOMPARE(f.ask(1, 21, left), link_context::queued);
        QCOMPARE(f.ask(3, 30, 0, link_context::user), link_context::packet_full);
        f.context.queue_state_queries(9, true);
        QCOMPARE(f.commands(), (QVector<quint8>{30, 21, 3, 5}));
        QCOMPARE(f.context.answer_room(), 0);

        // A fetch that holds nearly all the room: 3 and 5 go before it all the same.
        f.next();
        f.context.queue_state_queries(9, true);
        QCOMPARE(f.ask(4, 24, 4), link_context::queued);
        QCOMPARE(f.ask(1, 21, 240), link_context::answer_waits); // holds 243 of the 246 after 3 and 5
        f.next();
        f.context.queue_state_queries(9, true);
        QCOMPARE(f.ask(4, 24, 4), link_context::answer_waits);
        QCOMPARE(f.ask(1, 21, 240), link_context::queued);
        QCOMPARE(f.commands(), (QVector<quint8>{3, 5, 21}));
    }

    // A record that fits an empty packet but not beside the state queries (the 240-byte table of 12
    // zones, say) travels alone: at once when the packet is still free of them, else in the next
    // packet; the packet after it carries the state queries again.
    void a_block_too_large_for_the_state_queries_travels_alone() {
        const int big = capacity - 3 - state_room + 1; // one byte too many to travel beside them
        {
            // A user's read between two ticks: in this packet, which leaves 3 and 5 out.
            fresh_context f(true);
            QCOMPARE(f.ask(2, 30, 0, link_context::user), link_context::queued);
            QCOMPARE(f.ask(1, 7, big, link_context::user), link_context::queued);
            QVERIFY(f.context.carries_alone());
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{30, 7}));
            f.next();
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{3, 5}));
        }
        {
            // An owner's read after the state queries: put off to the next packet, where it goes
            // first in place of them; asked again meanwhile, it is not sent twice.
            fresh_context f(true);
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.ask(1, 7, big), link_context::queued);
            QCOMPARE(f.ask(1, 7, big), link_context::answer_waits);
            QCOMPARE(f.commands(), (QVector<quint8>{3, 5}));
            f.next();
            QCOMPARE(f.ask(4, 40, 1, link_context::user), link_context::queued); // a click before the tick
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{40, 7}));
            QCOMPARE(f.ask(1, 7, big), link_context::queued); // asked every tick: put off again
            f.next();
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{3, 5})); // never two such packets in a row
            f.next();
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{7}));
        }
        {
            // A user's click that takes the room first: the put-off read waits for the next packet.
            fresh_context f(true);
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.ask(1, 7, big), link_context::queued);
            f.next();
            QCOMPARE(f.ask(2, 30, 10, link_context::user), link_context::queued);
            f.context.queue_state_queries(9, false);
            QCOMPARE(f.commands(), (QVector<quint8>{30, 3}));
            f.next();
            f.context.queue_state_queries(9, false);
            QCOMPARE(f.commands(), (QVector<quint8>{7}));
        }
        {
            // A user's large write goes in the order of the user's actions: in the packet right
            // after one that carried a block alone too, with a following command behind it. A
            // second one in the same packet, or one made after the state queries, is postponed.
            fresh_context f(true);
            static const quint8 block[252] = {};
            const quint8 length = quint8(capacity - 3 - link_context::state_request_room + 1);
            QCOMPARE(f.ask(1, 7, big, link_context::user), link_context::queued);
            f.next();
            QVERIFY(f.context.sent_alone());
            QCOMPARE(f.context.queue(1, 8, block, length, 1, link_context::user), link_context::queued);
            QCOMPARE(f.context.queue(1, 8, block, length, 1, link_context::user), link_context::packet_full);
            QCOMPARE(f.ask(1, 40, 1, link_context::user), link_context::queued);
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{8, 40}));
            f.next();
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.context.queue(1, 8, block, length, 1, link_context::user), link_context::packet_full);
            QVERIFY(!f.context.can_queue(1, 8, length, 1, link_context::user));
            QCOMPARE(f.commands(), (QVector<quint8>{3, 5}));
        }
        {
            // A write of such a block: the request side decides the same way.
            fresh_context f(true);
            static const quint8 block[252] = {};
            const quint8 length = quint8(capacity - 3 - link_context::state_request_room + 1);
            QCOMPARE(f.context.queue(1, 8, block, length, 1, link_context::user), link_context::queued);
            f.context.queue_state_queries(9, true);
            QCOMPARE(f.commands(), (QVector<quint8>{8}));
        }
    }

    // Answers are checked against what the packet sent last asked for, each request once.
    void answers_longer_than_declared_are_counted() {
        fresh_context f;
        QCOMPARE(f.ask(1, 7, 4), link_context::queued);
        QCOMPARE(f.ask(2, 7, 4), link_context::queued);
        f.next(); // sent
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
