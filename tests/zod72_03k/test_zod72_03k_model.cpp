// The hydraulic-wrench model on a real link_context: the read and write sequences one request at a
// time, answers that come unasked, twice or late, refusals and silence, the key names in
// Windows-1251, and the defaults.
#include "modules/zod72_03k/zod72_03k.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <cstring>

using namespace zrb_test;
using namespace __zrb_m_custom_zod72_03k;

namespace {

const QString name = QStringLiteral("ЗОД-72-03К:  ");

QByteArray block_of(quint8 fill) {
    QByteArray b(51, char(fill));
    b[50] = char(0x12);
    return b;
}

// A 62-byte key record: the name's bytes, then `fill` in every other byte.
QByteArray key_bytes(const QByteArray& name_bytes, quint8 fill) {
    QByteArray r = name_bytes.left(20);
    r.append(QByteArray(20 - r.size(), '\0'));
    r.append(QByteArray(42, char(fill)));
    return r;
}

QByteArray bytes_of(const zod72_03k_key_record& k) {
    return QByteArray(reinterpret_cast<const char*>(&k), sizeof k);
}

struct fixture {
    harness h;
    CZRB_custom_zod72_03k* m;
    fixture() {
        m = h.add(new CZRB_custom_zod72_03k(0x0A0D, h.ctx(), 0, nullptr));
        h.log();
    }
    // One poll tick: the answers first, then the model's request; gives what it queued.
    QVector<record> step(const QByteArray& packet = QByteArray()) {
        h.clear_queue();
        if (!packet.isEmpty())
            h.deliver(packet);
        h.tick();
        return h.queued();
    }
    static QByteArray packet(std::initializer_list<record> rs) {
        QByteArray p(1, char(rs.size()));
        for (const record& r : rs) {
            p.append(char(r.payload.size() + 3)).append(char(r.module)).append(char(r.command));
            p.append(r.payload);
        }
        return p;
    }
    // On and the whole fetch answered; queue and log empty.
    void loaded() {
        h.answer(0, 3, {0});
        step();
        step(packet({{0, 7, block_of(0x21)}}));
        for (int k = 0; k < 5; ++k)
            step(packet({{0, 31, key_bytes("key" + QByteArray::number(k), quint8(k))}}));
        QVERIFY(!m->settings_pending());
        h.clear_queue();
        h.log();
    }
    // Set pressed and the block accepted: the first key record is out.
    void writing() {
        m->save_all();
        step();
        step(packet({{0, 8, QByteArray(1, '\xF0')}}));
    }
};

} // namespace

class test_zod72_03k_model : public QObject {
    Q_OBJECT
private slots:
    void fetch_and_write_one_request_per_answer() {
        fixture f;
        QVERIFY(f.step().isEmpty()); // off: nothing, phase kept
        f.h.answer(0, 3, {0});
        QCOMPARE(f.step(), (QVector<record>{{0, 7}}));
        QCOMPARE(f.step(), QVector<record>()); // waiting
        QCOMPARE(f.step(fixture::packet({{0, 7, block_of(0x21)}})), (QVector<record>{{0, 31, {0}}}));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&f.m->process), 51), block_of(0x21));
        for (quint8 k = 0; k < 5; ++k) {
            const QVector<record> next = f.step(fixture::packet({{0, 31, key_bytes("k", k)}}));
            QCOMPARE(next, k < 4 ? (QVector<record>{{0, 31, {quint8(k + 1)}}}) : QVector<record>());
        }
        QVERIFY(!f.m->settings_pending());
        QCOMPARE(f.m->keys_redisplay, quint8(1));
        QCOMPARE(bytes_of(f.m->keys[3]), key_bytes("k", 3));
        const QVector<log_line> log = f.h.log();
        QCOMPARE(log.first(), (log_line{name + "обновление настроек процесса...", 0}));
        QCOMPARE(log.at(1), (log_line{name + "настройки процесса обновлены", 2}));
        QCOMPARE(log.at(2), (log_line{name + "обновление настроек гидроключа 1...", 0}));
        QCOMPARE(log.last(), (log_line{name + "настройки гидроключа 5 обновлены", 2}));

        f.m->key_names[1] = QStringLiteral("Новый");
        f.m->save_all();
        QCOMPARE(f.h.queued(), (QVector<record>{{0, 8, block_of(0x21)}}));
        f.step();
        for (quint8 k = 0; k < 5; ++k) {
            const QVector<record> next =
                f.step(fixture::packet({{0, quint8(k == 0 ? 8 : 30), QByteArray(1, '\xF0')}}));
            QCOMPARE(next.size(), 1);
            QCOMPARE(next[0].command, quint8(30));
            QCOMPARE(next[0].payload, QByteArray(1, char(k)) + bytes_of(f.m->keys[k]));
        }
        QCOMPARE(f.step(fixture::packet({{0, 30, QByteArray(1, '\xF0')}})), QVector<record>());
        QCOMPARE(f.m->phase, 0);
        QCOMPARE(f.h.log().last(), (log_line{name + "настройки гидроключа 5 изменены", 2}));
        QCOMPARE(f.step(), QVector<record>()); // done: nothing more goes out
    }

    void refusals_resend_the_same_block_or_key() {
        fixture f;
        f.loaded();
        f.m->save_all();
        f.step();
        // Refused block: the block again, with what the model holds now.
        f.m->process.default_cycles = 42;
        const QVector<record> again = f.step(fixture::packet({{0, 8, {0x01}}}));
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].command, quint8(8));
        QCOMPARE(quint8(again[0].payload[26]), quint8(42));
        f.step(fixture::packet({{0, 8, {0xF0}}}));
        f.step(fixture::packet({{0, 30, {0xF0}}}));
        QCOMPARE(f.step(fixture::packet({{0, 30, {0xF0}}}))[0].payload[0], char(2));
        // Key 3 refused: key 3 again, then on.
        QCOMPARE(f.step(fixture::packet({{0, 30, {0x01}}}))[0].payload[0], char(2));
        QCOMPARE(f.step(fixture::packet({{0, 30, {0xF0}}}))[0].payload[0], char(3));
        const QVector<log_line> log = f.h.log();
        QVERIFY(log.contains(log_line{name + "в изменении настроек процесса отказано", 3}));
        QVERIFY(log.contains(log_line{name + "в изменении настроек гидроключа 3 отказано", 3}));
        // A key record of the wrong length during a fetch: the same key is asked again.
        fixture g;
        g.h.answer(0, 3, {0});
        g.step();
        g.step(fixture::packet({{0, 7, block_of(1)}}));
        QCOMPARE(g.step(fixture::packet({{0, 31, QByteArray(61, 'x')}})), (QVector<record>{{0, 31, {0}}}));
    }

    // Answers nobody waits for: they must not move, shift or skip a key, nor start a write.
    void answers_out_of_turn_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("31 twice in one packet") << "dup31";
        QTest::newRow("30 twice in one packet") << "dup30";
        QTest::newRow("8 unasked") << "stray8";
        QTest::newRow("30 and 31 after the sequence") << "after";
    }
    void answers_out_of_turn() {
        QFETCH(QString, situation);
        fixture f;
        if (situation == "dup31") {
            f.h.answer(0, 3, {0});
            f.step();
            f.step(fixture::packet({{0, 7, block_of(1)}}));
            const QByteArray k0 = key_bytes("first", 0);
            QCOMPARE(f.step(fixture::packet({{0, 31, k0}, {0, 31, k0}})), (QVector<record>{{0, 31, {1}}}));
            QCOMPARE(f.m->key_index, quint8(1));
            QCOMPARE(bytes_of(f.m->keys[1]), bytes_of(zod72_03k_key_record()));
        } else if (situation == "dup30") {
            f.loaded();
            f.writing();
            const QVector<record> next = f.step(fixture::packet({{0, 30, {0xF0}}, {0, 30, {0xF0}}}));
            QCOMPARE(next[0].payload[0], char(1));
            QCOMPARE(f.m->key_index, quint8(1));
        } else if (situation == "stray8") {
            f.loaded();
            QVERIFY(f.step(fixture::packet({{0, 8, {0xF0}}})).isEmpty());
            QVERIFY(f.step().isEmpty());
            QVERIFY(f.h.log().isEmpty());
        } else {
            f.loaded();
            f.writing();
            for (int k = 0; k < 5; ++k)
                f.step(fixture::packet({{0, 30, {0xF0}}}));
            f.h.log();
            const zod72_03k_key_record before = f.m->keys[0];
            QVERIFY(f.step(fixture::packet({{0, 30, {0xF0}}, {0, 31, key_bytes("late", 9)}})).isEmpty());
            QVERIFY(f.step().isEmpty());
            QCOMPARE(bytes_of(f.m->keys[0]), bytes_of(before));
            QVERIFY(f.m->key_index < 5);
            QVERIFY(f.h.log().isEmpty());
        }
    }

    void silence_times_out_and_a_late_key_answer_completes_its_own_key() {
        fixture f;
        f.loaded();
        f.writing(); // key 0 out
        f.step(fixture::packet({{0, 30, {0xF0}}}));
        f.step(fixture::packet({{0, 30, {0xF0}}})); // key 2 out
        f.h.log();
        for (int i = 0; i < 9; ++i)
            QVERIFY(f.step().isEmpty());
        QVERIFY(f.h.log().isEmpty());
        f.step(); // the tenth waiting tick
        QCOMPARE(f.h.log(), (QVector<log_line>{{name + "не удалось выполнить команду", 3}}));
        QCOMPARE(f.m->phase, 0);
        // The late answer is key 2's: key 3 goes out next, once; a second late one is not taken.
        const QVector<record> next = f.step(fixture::packet({{0, 30, {0xF0}}, {0, 30, {0xF0}}}));
        QCOMPARE(next.size(), 1);
        QCOMPARE(next[0].payload[0], char(3));
        QCOMPARE(f.h.log(), (QVector<log_line>{{name + "настройки гидроключа 3 изменены", 2},
                                               {name + "изменение настроек гидроключа 4...", 0}}));
        // Once the machine has asked anything else, a late answer is stray again.
        fixture g;
        g.loaded();
        g.writing();
        g.step(); // no answer for key 0 ...
        for (int i = 0; i < 9; ++i)
            g.step();
        QCOMPARE(g.m->phase, 0);
        g.m->save_all(); // ... the user sets again before it comes
        QVERIFY(g.step(fixture::packet({{0, 30, {0xF0}}})).isEmpty());
        QCOMPARE(g.m->phase, 6);
        // A read that runs out is sent once more without its line; the second silence fails, and
        // the fetch starts over from the block while settings are still needed.
        fixture h;
        h.h.answer(0, 3, {0});
        h.step();
        h.h.log();
        for (int i = 0; i < 10; ++i)
            h.step();
        QCOMPARE(h.step(), (QVector<record>{{0, 7}}));
        QVERIFY(h.h.log().isEmpty());
        for (int i = 0; i < 10; ++i)
            h.step();
        QCOMPARE(h.h.log(), (QVector<log_line>{{name + "не удалось выполнить команду", 3}}));
        QCOMPARE(h.step(), QVector<record>()); // phase 0 → 1
        QCOMPARE(h.step(), (QVector<record>{{0, 7}}));
        QCOMPARE(h.h.log(), (QVector<log_line>{{name + "обновление настроек процесса...", 0}}));
        // A key read the same way: asked again, then read on.
        h.step(fixture::packet({{0, 7, block_of(1)}}));
        for (int i = 0; i < 10; ++i)
            h.step();
        QCOMPARE(h.step(), (QVector<record>{{0, 31, {0}}}));
        QCOMPARE(h.step(fixture::packet({{0, 31, key_bytes("k", 0)}})), (QVector<record>{{0, 31, {1}}}));
    }

    // A record turned away for room stays due: nothing is awaited and nothing logged until it goes.
    void a_request_turned_away_stays_due() {
        fixture f;
        f.h.answer(0, 3, {0});
        f.h.clear_queue();
        f.h.fill_queue(2);
        f.h.tick();
        QCOMPARE(f.m->phase, 1);
        QVERIFY(f.h.log().isEmpty());
        QCOMPARE(f.step(), (QVector<record>{{0, 7}}));
        QCOMPARE(f.h.log(), (QVector<log_line>{{name + "обновление настроек процесса...", 0}}));
    }

    // "Применить" sends only what was read from the device: never before the whole fetch, also
    // after the module was switched off (which clears the settings-needed flag).
    void set_before_the_fetch_and_with_a_full_packet_data() {
        QTest::addColumn<int>("parts_read"); // block, then keys, before the module goes off; -1: stays on
        QTest::newRow("on, nothing read") << -1;
        QTest::newRow("off, nothing read") << 0;
        QTest::newRow("off, block and 3 keys read") << 4;
    }
    void set_before_the_fetch_and_with_a_full_packet() {
        QFETCH(int, parts_read);
        fixture f;
        f.h.answer(0, 3, {0});
        f.step();
        if (parts_read >= 0) {
            if (parts_read > 0)
                f.step(fixture::packet({{0, 7, block_of(1)}}));
            for (int k = 0; k + 1 < parts_read; ++k)
                f.step(fixture::packet({{0, 31, key_bytes("k", quint8(k))}}));
            f.h.answer(0, 3, {1});
            QVERIFY(!f.m->settings_pending());
        }
        f.h.clear_queue();
        f.h.log();
        f.m->save_all();
        QVERIFY(f.h.queued().isEmpty());
        QCOMPARE(f.h.log(),
                 (QVector<log_line>{{name + "необходимо дождаться получения всех параметров модуля", 3}}));
        if (parts_read >= 0)
            return;
        f.loaded();
        f.h.fill_queue(10);
        f.m->save_all();
        QCOMPARE(f.h.log(),
                 (QVector<log_line>{
                     {name + "изменение настроек модуля отложено, т.к. буфер связи переполнен", 3}}));
        QCOMPARE(f.m->phase, 0); // nothing awaited
        QVERIFY(f.step().isEmpty());
    }

    void key_names_in_windows_1251_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("field"); // the 20 bytes sent; 'x' = left as it was
        QTest::newRow("cyrillic") << QStringLiteral("Ключ")
                                  << QByteArray("\xCA\xEB\xFE\xF7\0xxxxxxxxxxxxxxx", 20);
        QTest::newRow("20 characters")
            << QStringLiteral("ГидроключНомерДвадца")
            << QByteArray("\xC3\xE8\xE4\xF0\xEE\xEA\xEB\xFE\xF7\xCD\xEE\xEC\xE5\xF0"
                          "\xC4\xE2\xE0\xE4\xF6\xE0",
                          20);
        QTest::newRow("21 characters cut")
            << QStringLiteral("abcdefghijklmnopqrstu") << QByteArray("abcdefghijklmnopqrst");
        QTest::newRow("empty") << QString() << QByteArray("\0xxxxxxxxxxxxxxxxxxx", 20);
        QTest::newRow("outside the page")
            << QStringLiteral("S75 ✓") << QByteArray("S75 ?\0xxxxxxxxxxxxxx", 20);
    }
    void key_names_in_windows_1251() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, field);
        fixture f;
        f.h.answer(0, 3, {0});
        f.step();
        f.step(fixture::packet({{0, 7, block_of(1)}}));
        f.step(fixture::packet({{0, 31, QByteArray(20, 'x') + QByteArray(42, '\x05')}}));
        QCOMPARE(f.m->key_names[0], QStringLiteral("xxxxxxxxxxxxxxxxxxxx")); // all 20, no zero
        for (int k = 1; k < 5; ++k)
            f.step(fixture::packet({{0, 31, key_bytes(field, 0)}}));
        f.m->key_names[0] = typed;
        f.m->save_all();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.m->keys[0].name), 20), field);
        QCOMPARE(quint8(f.m->keys[0].ratio_numerator & 0xFF), quint8(5)); // the rest untouched
        // And back: the name read up to its zero.
        QCOMPARE(f.m->key_names[1],
                 typed.isEmpty() ? QString() : QString(typed).replace(QChar(0x2713), '?').left(20));
    }

    void defaults_keep_alarms_password_and_the_fifth_name() {
        fixture f;
        f.loaded();
        f.m->process.alarm_min_supply_voltage = 111;
        f.m->process.alarm_min_relay_voltage = 112;
        f.m->process.alarm_min_sensor_voltage = 113;
        f.m->process.alarm_min_sensor_current = 114;
        f.m->process.ui_password = 4321;
        f.m->process.cal2_nom_pressure_adc = 7;
        f.m->key_names[4] = QStringLiteral("Пятый");
        f.m->set_defaults();
        zod72_03k_process_settings expected;
        expected.alarm_min_supply_voltage = 111;
        expected.alarm_min_relay_voltage = 112;
        expected.alarm_min_sensor_voltage = 113;
        expected.alarm_min_sensor_current = 114;
        expected.ui_password = 4321;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&f.m->process), 51),
                 QByteArray(reinterpret_cast<const char*>(&expected), 51));
        QCOMPARE(f.m->key_names[0], QStringLiteral("S75"));
        QCOMPARE(f.m->key_names[3], QStringLiteral("S250"));
        QCOMPARE(f.m->key_names[4], QStringLiteral("Пятый"));
        QCOMPARE(quint16(f.m->keys[1].ratio_numerator), quint16(178));
        QCOMPARE(quint16(f.m->keys[3].max_moment), quint16(14445));
        QCOMPARE(quint16(f.m->keys[0].moment_tasks[14]), quint16(909));
        QCOMPARE(quint16(f.m->keys[2].moment_tasks[4]), quint16(1000));
        QCOMPARE(bytes_of(f.m->keys[4]), bytes_of(zod72_03k_key_record()));
        QVERIFY(f.h.queued().isEmpty()); // nothing sent
    }
};

QTEST_GUILESS_MAIN(test_zod72_03k_model)
#include "test_zod72_03k_model.moc"
