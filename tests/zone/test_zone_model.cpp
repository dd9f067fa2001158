// The zones model on a real link_context: the count fetch, the table load and write, the table
// ceiling per link and the answers it must not take.
#include "core/tick_counter.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "modules/zone/zone.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <memory>

using namespace zrb_test;
using __zrb_m_zone::CZRB_zone;
using __zrb_m_zone::zone_record;

namespace {

// Drives a zones module through a harness with a real link_context, feeding it answers by module
// and command and reading back the queued requests and log lines. A fixture builds the module as
// module 0 on a serial link. Its count and load helpers take the module through the on-state
// answer (command 3), the count request (command 20) and the table answer (command 7), so each
// test starts from a known step. Tests cover the tick schedule of the fetch, the retry and failure
// of the count wait, the 12-record table ceiling per link, answers that arrive out of turn, and
// the table write with command 8. The three texts are the log lines for a failed fetch, a finished
// load and a write refused before the load.
const QString failed_text = QStringLiteral("Зоны:  не удалось получить параметры модуля");
const QString loaded_text = QStringLiteral("Зоны:  настройки модуля обновлены");
const QString wait_text = QStringLiteral("Зоны:  необходимо дождаться получения всех параметров модуля");

// Packs one record as raw bytes in the layout the module reads and writes, so tables can be built
// and compared byte for byte. The tests treat a record as 20 bytes, so two records make a 40-byte
// table.
QByteArray zone_bytes(qint64 c1, qint64 c2, quint8 mode, quint8 gsys, quint8 spare0 = 0, quint8 spare1 = 0) {
    zone_record z;
    z.coordinate1 = c1;
    z.coordinate2 = c2;
    z.mode = mode;
    z.gsys = gsys;
    z.spare[0] = spare0;
    z.spare[1] = spare1;
    return QByteArray(reinterpret_cast<const char*>(&z), sizeof z);
}

// A zones model as module 0 of a harness, on a serial link (not opened: only its ceilings count).
struct fixture {
    harness h;
    // Held here rather than in the context so a test can swap in an ethernet or usb link; the
    // context only borrows the raw pointer.
    std::unique_ptr<link_base> link = std::make_unique<link_com>();
    CZRB_zone* zone;

    fixture() {
        h.context.link = link.get();
        // Index 0 matches the first argument of every h.answer call in these tests.
        zone = h.add(new CZRB_zone(0x0B09, h.ctx(), 0, nullptr));
        // Drains the lines logged while building the module, so later log() checks see only what
        // the test itself causes.
        h.log();
    }
    // link is declared after h, so it is destroyed before h. Clearing the context first keeps the
    // harness from holding a pointer to a destroyed link during its own teardown.
    ~fixture() { h.context.link = nullptr; }

    // Switched on, the count asked and answered.
    void count(quint8 n) {
        // State answer 0 switches the module on. The first tick arms the fetch and the second
        // queues the count request, which is then cleared so callers see only what follows.
        h.answer(0, 3, {0});
        h.tick(2);
        h.clear_queue();
        h.answer(0, 20, {n});
    }
    // And the table loaded.
    void load(const QByteArray& table) {
        // The count is derived from the table length at 20 bytes a record: a 40-byte table gives
        // 2.
        count(quint8(table.size() / 20));
        h.answer(0, 7, table);
        // Dropping the load's log lines and requests leaves a clean slate for the test.
        h.log();
        h.clear_queue();
    }
};

} // namespace

class test_zone_model : public QObject {
    Q_OBJECT
private slots:
    void fetch_asks_the_count_on_the_second_tick_then_the_table_every_second_tick() {
        fixture f;
        f.h.tick(3); // off: nothing
        QVERIFY(f.h.queued().isEmpty());
        f.h.answer(0, 3, {0});
        f.h.tick(); // arms the fetch
        QVERIFY(f.h.queued().isEmpty());
        f.h.tick();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 20}}));
        QCOMPARE(f.zone->get_init_state(), 2);
        f.h.clear_queue();
        f.h.tick(); // waiting: nothing more
        QVERIFY(f.h.queued().isEmpty());

        f.h.answer(0, 20, {2});
        QCOMPARE(f.zone->get_zone_count(), quint8(2));
        QCOMPARE(f.zone->get_init_state(), 3);
        // Fresh records: off, the current system.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.zone->zone(1)), 20), zone_bytes(0, 0, 0, 4));
        // Resetting the class counter fixes the phase of the every-second-tick schedule, so four
        // ticks give exactly two table requests, each with its progress line in the log.
        class_tick_counter<CZRB_zone>::set(0);
        f.h.tick(4);
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 7}, {0, 7}}));
        QCOMPARE(f.h.log_texts().count(QStringLiteral("Зоны:  обновление настроек модуля...")), 2);

        // A table of another length is ignored; the right one ends the load.
        f.h.answer(0, 7, zone_bytes(1, 2, 1, 1));
        // A 20-byte answer against a count of 2, which expects 40 bytes, leaves the load open.
        QVERIFY(f.zone->needs_settings());
        // The spare bytes are set to 0xAA and 0x55 so the write-back below shows they are kept,
        // not zeroed.
        const QByteArray table = zone_bytes(-5, 7, 1, 3, 0xAA, 0x55) + zone_bytes(100, 10, 2, 4);
        f.h.answer(0, 7, table);
        QVERIFY(!f.zone->needs_settings());
        QCOMPARE(f.h.log(), (QVector<log_line>{{loaded_text, 2}}));
        QCOMPARE(qint64(f.zone->zone(0)->coordinate1), qint64(-5));
        QCOMPARE(f.zone->zone(1)->mode, quint8(2));
        f.h.clear_queue();
        // Once the table is loaded, the schedule stops asking for it.
        f.h.tick(4);
        QVERIFY(f.h.queued().isEmpty());

        // "Применить" sends the table back as it came, spare bytes too.
        f.zone->apply_settings();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 8, table}}));
    }

    // The count is asked once more, silently, when its answer is lost; the second loss fails.
    void count_wait_runs_out_twice_and_a_late_count_is_still_taken() {
        fixture f;
        f.h.answer(0, 3, {0});
        f.h.tick(2);
        f.h.clear_queue();
        // Nine ticks after the request the wait still holds. The tenth drops the state to 1
        // without sending, and the tick after that asks again.
        f.h.tick(9);
        QCOMPARE(f.zone->get_init_state(), 2);
        f.h.tick();
        QCOMPARE(f.zone->get_init_state(), 1);
        QVERIFY(f.h.queued().isEmpty());
        f.h.tick();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 20}}));
        // The second wait runs the same ten ticks, but its end logs the failure and sets state 4
        // instead of retrying.
        f.h.tick(9);
        QCOMPARE(f.zone->get_init_state(), 2);
        QVERIFY(f.h.log().isEmpty());
        f.h.tick();
        QCOMPARE(f.zone->get_init_state(), 4);
        QCOMPARE(f.h.log(), (QVector<log_line>{{failed_text, 3}}));
        // Apply before a finished load is refused with the wait line instead of a write.
        f.zone->apply_settings();
        QCOMPARE(f.h.log(), (QVector<log_line>{{wait_text, 3}}));
        // A count that arrives after the failure is still accepted and moves the state to 3.
        f.h.answer(0, 20, {3});
        QCOMPARE(f.zone->get_init_state(), 3);
        QCOMPARE(f.zone->get_zone_count(), quint8(3));
    }

    void wrong_length_count_is_asked_again() {
        fixture f;
        f.h.answer(0, 3, {0});
        f.h.tick(2);
        f.h.clear_queue();
        // A two-byte count answer is rejected: the state falls back to 1 and the next tick repeats
        // the request.
        f.h.answer(0, 20, {4, 0});
        QCOMPARE(f.zone->get_init_state(), 1);
        f.h.tick();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 20}}));
    }

    // The table travels whole in one record: 12 zones (240 bytes) on every link.
    void table_ceiling_per_link_data() {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("taken");
        const char* names[] = {"serial", "ethernet protocol 0", "ethernet protocol 1", "usb"};
        // Each link is tried at the empty table, around the ceiling and at the largest byte count.
        // Only counts up to 12 are expected to be taken.
        for (int l = 0; l < 4; ++l)
            for (int n : {0, 11, 12, 13, 255})
                QTest::addRow("%s, %d zones", names[l], n) << l << n << (n <= 12);
    }
    void table_ceiling_per_link() {
        QFETCH(int, link);
        QFETCH(int, count);
        QFETCH(bool, taken);
        fixture f;
        if (link == 1 || link == 2) {
            auto eth = std::make_unique<link_eth>();
            // The third field is link - 1, so rows 1 and 2 give ethernet protocols 0 and 1.
            eth_settings s{{127, 0, 0, 1}, 9090, link - 1, 247};
            eth->configure(&s, sizeof s);
            f.link = std::move(eth);
        } else if (link == 3) {
            f.link = std::make_unique<link_usb>();
        }
        // Repoint the context after the swap, because moving into f.link destroyed the serial link
        // the context was still pointing at.
        f.h.context.link = f.link.get();
        f.count(quint8(count));
        // A refused count leaves the count at 0, sets state 4 and puts the count into the logged
        // text. Thirty ticks then show that no table request follows.
        if (!taken) {
            QCOMPARE(f.zone->get_init_state(), 4);
            QCOMPARE(f.zone->get_zone_count(), quint8(0));
            QCOMPARE(
                f.h.log(),
                (QVector<log_line>{
                    {QStringLiteral("Зоны:  число зон (%1): таблица не помещается в пакет").arg(count), 3}}));
            f.h.tick(30);
            QVERIFY(f.h.queued().isEmpty()); // asks for nothing that cannot come
            return;
        }
        QCOMPARE(f.zone->get_init_state(), 3);
        // A table of count records filled with 0x01 bytes. For 0 zones it is empty and still ends
        // the load.
        f.h.answer(0, 7, QByteArray(20 * count, '\x01'));
        QVERIFY(!f.zone->needs_settings());
        f.zone->apply_settings();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 8, QByteArray(20 * count, '\x01')}}));
    }

    void answers_out_of_turn_change_nothing() {
        fixture f;
        // Before the count: a table answer (even an empty one) does not end the load.
        f.h.answer(0, 3, {0});
        f.h.answer(0, 7, QByteArray());
        QVERIFY(f.zone->needs_settings());
        f.h.answer(0, 20, {2}); // not asked yet
        QCOMPARE(f.zone->get_zone_count(), quint8(0));

        const QByteArray table = zone_bytes(1, 2, 1, 1) + zone_bytes(3, 4, 2, 2);
        f.load(table);
        f.zone->zone(0)->coordinate1 = 77; // the user's edit
        f.h.answer(0, 20, {2});            // a repeated count after the load
        f.h.answer(0, 20, {5});
        // Neither repeated count resizes or reloads the table, so both the edit and the loaded
        // values stay.
        QCOMPARE(f.zone->get_zone_count(), quint8(2));
        QCOMPARE(qint64(f.zone->zone(0)->coordinate1), qint64(77));
        QCOMPARE(qint64(f.zone->zone(1)->coordinate2), qint64(4));
    }

    void zero_zones_load_and_write_an_empty_table() {
        fixture f;
        // A zero count is a valid size: state 3, no record at index 0, an empty table answer ends
        // the load, and apply sends command 8 with no payload.
        f.count(0);
        QCOMPARE(f.zone->get_init_state(), 3);
        QVERIFY(f.zone->zone(0) == nullptr);
        f.h.answer(0, 7, QByteArray());
        QVERIFY(!f.zone->needs_settings());
        f.h.clear_queue();
        f.zone->apply_settings();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 8}}));
    }

    void switched_off_and_on_the_table_is_read_again_without_the_count() {
        fixture f;
        f.load(zone_bytes(1, 2, 1, 1));
        // State answer 1 then 0 switches the module off and on, which reopens the load but keeps
        // the known count.
        f.h.answer(0, 3, {1});
        f.h.answer(0, 3, {0});
        QVERIFY(f.zone->needs_settings());
        // With the counter at 1, a single tick is enough to queue the table request, and no count
        // request comes first.
        class_tick_counter<CZRB_zone>::set(1);
        f.h.tick();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 7}}));
    }

    // Commands 4, 8 and 6 each log one fixed line at the level shown, even though no load has
    // happened.
    void common_answers() {
        fixture f;
        f.h.answer(0, 4, {0xF0});
        f.h.answer(0, 8, {0x01});
        f.h.answer(0, 6, {0xF0});
        QCOMPARE(f.h.log(), (QVector<log_line>{{QStringLiteral("Зоны:  состояние изменено"), 2},
                                               {QStringLiteral("Зоны:  в изменении настроек отказано"), 3},
                                               {QStringLiteral("Зоны:  режим изменен"), 2}}));
    }

    void output_function_names_data() {
        // Output codes 0 to 9 name zones 1 to 10 (code 4 gives zone 5). Any higher code, here 10
        // and 255, is unknown.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Зона 1";
        QTest::newRow("4") << 4 << "Зона 5";
        QTest::newRow("9") << 9 << "Зона 10";
        QTest::newRow("10") << 10 << "Неизвестный";
        QTest::newRow("255") << 255 << "Неизвестный";
    }
    void output_function_names() {
        QFETCH(int, code);
        QFETCH(QString, text);
        fixture f;
        QCOMPARE(f.zone->output_function_name(quint8(code)), text);
        // Input names are unknown for every code tested.
        QCOMPARE(f.zone->input_function_name(quint8(code)), QStringLiteral("Неизвестный"));
    }
};

QTEST_GUILESS_MAIN(test_zone_model)
#include "test_zone_model.moc"
