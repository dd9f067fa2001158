// Discovery's state machine fed by hand: late and malformed answers, the wait, the text copies.

#include "discovery/device_investigator.h"
#include "tests/harness/harness.h"

#include <QTabWidget>
#include <QtTest>

using namespace zrb_test;

namespace {
// A good answer to each query of a device with one customer-specific module (type 13, one
// submodule, custom id 1), so that every query comes up once.
QByteArray good_answer(quint8 command) {
    switch (command) {
    case 21:
        return QByteArray::fromHex("2900");
    case 23:
        return QByteArray::fromHex("0C00");
    case 22:
        return QByteArray::fromHex("0A00");
    case 24:
        return QByteArray("SN-1").leftJustified(15, '\0');
    case 31:
        return QByteArray("mod").leftJustified(100, '\0');
    case 32:
        return QByteArray::fromHex("010203") + QByteArray("txt").leftJustified(17, '\0');
    case 0:
        return QByteArray::fromHex("0D0A");
    case 1:
        return QByteArray::fromHex("01");
    case 2:
        return QByteArray::fromHex("0001");
    default:
        return QByteArray();
    }
}

struct fixture {
    QTabWidget tabs; // outlives the module list of the harness
    harness h;
    Cdevice_invetigator* d;
    quint8 module_count = 1; // what module 0 answers to 20

    fixture() : d(h.add(new Cdevice_invetigator(h.ctx(), &tabs, nullptr))) { d->start(); }

    // The one query of this tick, or none.
    QVector<record> tick() {
        h.clear_queue();
        h.tick();
        return h.queued();
    }
    // Answers every query well until the query `command` (the `nth` time it comes) has been sent.
    bool reach(quint8 command, int nth = 1) {
        for (int i = 0; i < 100; ++i) {
            const QVector<record> q = tick();
            if (q.size() != 1)
                continue;
            if (q[0].command == command && --nth == 0)
                return true;
            // module 0 answers 20 with the module count
            const QByteArray a = q[0].command == 20 && q[0].module == 0 && d->modules_found() == 0
                                     ? QByteArray(1, char(module_count))
                                     : good_answer(q[0].command);
            h.answer(q[0].module, q[0].command, a);
        }
        return false;
    }
};
} // namespace

class test_discovery_states : public QObject {
    Q_OBJECT
private slots:
    // An answer moves the state to what follows its own query, whatever discovery is waiting
    // for; a bad length asks the same query again at the next tick.
    void answers_move_the_state_data() {
        QTest::addColumn<int>("waiting_for");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("next_query"); // -1: none, still waiting
        QTest::newRow("21 good") << 21 << 21 << QByteArray::fromHex("2900") << 23;
        QTest::newRow("21 of 1 byte") << 21 << 21 << QByteArray::fromHex("29") << 21;
        QTest::newRow("second 21 while waiting for 23") << 23 << 21 << QByteArray::fromHex("2900") << 23;
        QTest::newRow("late 23 while waiting for 24") << 24 << 23 << QByteArray::fromHex("0C00") << 22;
        QTest::newRow("24 of 14 bytes") << 24 << 24 << QByteArray(14, 'x') << 24;
        QTest::newRow("31 of 99 bytes") << 31 << 31 << QByteArray(99, 'x') << 31;
        QTest::newRow("0x9F empty") << 31 << 0x9F << QByteArray() << 32;
        QTest::newRow("0x9F with bytes") << 31 << 0x9F << QByteArray::fromHex("0102") << 32;
        QTest::newRow("32 of 21 bytes") << 32 << 32 << QByteArray(21, 'x') << 32;
        QTest::newRow("0xA0") << 32 << 0xA0 << QByteArray() << 20;
        QTest::newRow("count of 2 bytes") << 20 << 20 << QByteArray::fromHex("0100") << 20;
        QTest::newRow("type of 1 byte") << 0 << 0 << QByteArray::fromHex("01") << 0;
        QTest::newRow("submodule count of 2 bytes") << 1 << 1 << QByteArray::fromHex("0100") << 1;
        QTest::newRow("submodule type of 3 bytes") << 2 << 2 << QByteArray::fromHex("000100") << 2;
        QTest::newRow("answers 3 and 5 are not discovery's") << 23 << 3 << QByteArray::fromHex("00") << -1;
        QTest::newRow("0x95 (21 unsupported) is not looked at") << 21 << 0x95 << QByteArray() << -1;
    }
    void answers_move_the_state() {
        QFETCH(int, waiting_for);
        QFETCH(int, answer);
        QFETCH(QByteArray, payload);
        QFETCH(int, next_query);
        fixture f;
        QVERIFY(f.reach(quint8(waiting_for)));
        const quint8 module = f.d->modules_found();
        f.h.answer(module, quint8(answer), payload);
        const QVector<record> q = f.tick();
        if (next_query < 0) {
            QCOMPARE(q, QVector<record>{});
        } else {
            QCOMPARE(q.size(), 1);
            QCOMPARE(int(q[0].command), next_query);
        }
    }

    // Sent on tick 0, waiting on ticks 1 to 20, the retry message on tick 21, sent again on
    // tick 22; an answer read on tick 21 is still taken.
    void wait_and_retry_data() {
        QTest::addColumn<int>("answer_on_tick"); // 0: never
        QTest::newRow("silent") << 0;
        QTest::newRow("answer on tick 21") << 21;
    }
    void wait_and_retry() {
        QFETCH(int, answer_on_tick);
        fixture f;
        QVERIFY(f.reach(24));
        take_log();
        for (int t = 1; t <= 22; ++t) {
            if (t == answer_on_tick)
                f.h.answer(0, 24, good_answer(24));
            const QVector<record> q = f.tick();
            const QVector<log_line> lines = take_log();
            if (answer_on_tick == 0 && t == 21) {
                QCOMPARE(lines, (QVector<log_line>{
                                    {"Не удалось получить информацию о модуле 0. Повторная попытка...", 1}}));
            } else {
                QCOMPARE(lines, QVector<log_line>{});
            }
            if (t == answer_on_tick)
                QCOMPARE(q, (QVector<record>{{0, 31}}));
            else if (answer_on_tick == 0 && t == 22)
                QCOMPARE(q, (QVector<record>{{0, 24}}));
            else if (t < answer_on_tick || answer_on_tick == 0)
                QCOMPARE(q, QVector<record>{});
        }
    }

    // The retry message names the module being asked about.
    void retry_names_the_module() {
        fixture f;
        QVERIFY(f.reach(2)); // module 0 is the only module; its submodule type is asked
        take_log();
        for (int t = 0; t < 21; ++t)
            f.tick();
        QCOMPARE(take_log(),
                 (QVector<log_line>{{"Не удалось получить информацию о модуле 0. Повторная попытка...", 1}}));
        QCOMPARE(f.tick(), (QVector<record>{{0, 2, {0}}}));
    }

    // Device texts are copied up to the first zero byte, never past their field.
    void device_texts_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("modification");
        QTest::addColumn<QString>("version_text");
        QTest::addColumn<QString>("version");
        const QString unknown = QStringLiteral("неизвестно");
        QTest::newRow("serial of 15 non-zero bytes")
            << 24 << QByteArray("ABCDEFGHIJKLMNO") << "ABCDEFGHIJKLMNO"
            << ""
            << ""
            << "0.0.0";
        QTest::newRow("serial with a zero inside") << 24 << QByteArray("ABC\0EFGHIJKLMNO", 15) << "ABC"
                                                   << ""
                                                   << ""
                                                   << "0.0.0";
        QTest::newRow("modification of 100 bytes")
            << 31 << QByteArray(100, 'm') << "" << QString(100, QLatin1Char('m')) << ""
            << "0.0.0";
        QTest::newRow("modification in UTF-8")
            << 31 << QStringLiteral("стенд").toUtf8().leftJustified(100, '\0') << ""
            << "стенд"
            << ""
            << "0.0.0";
        QTest::newRow("modification unsupported") << 0x9F << QByteArray() << "" << unknown << ""
                                                  << "0.0.0";
        QTest::newRow("version of 20 bytes")
            << 32 << QByteArray::fromHex("010402") + QByteArray(17, 'v') << ""
            << "" << QString(17, QLatin1Char('v')) << "1.4.2";
        QTest::newRow("version unsupported") << 0xA0 << QByteArray() << ""
                                             << "" << unknown << "0.0.0";
    }
    void device_texts() {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(QString, serial);
        QFETCH(QString, modification);
        QFETCH(QString, version_text);
        QFETCH(QString, version);
        QTabWidget tabs;
        harness h;
        auto* d = h.add(new Cdevice_invetigator(h.ctx(), &tabs, nullptr));
        d->start();
        // a full modification and version text right behind the field under test
        if (command != 31 && command != 0x9F)
            h.answer(0, 31, QByteArray(100, 'X'));
        if (command != 32 && command != 0xA0)
            h.answer(0, 32, QByteArray(20, '\0'));
        h.answer(0, quint8(command), payload);
        const device_info info = d->description();
        if (command == 24)
            QCOMPARE(device_info::text(info.serial), serial);
        if (command == 31 || command == 0x9F)
            QCOMPARE(device_info::text(info.modification), modification);
        if (command == 32 || command == 0xA0) {
            QCOMPARE(device_info::text(info.version_text), version_text);
            QCOMPARE(
                QStringLiteral("%1.%2.%3").arg(info.version[0]).arg(info.version[1]).arg(info.version[2]),
                version);
        }
        QCOMPARE(device_info::text(info.serial).size(), serial.size());
    }

    // A count of 0 finishes at once: nothing more is asked, later answers are not taken.
    void module_count_zero() {
        fixture f;
        QVERIFY(f.reach(20));
        take_log();
        f.h.answer(0, 20, {0});
        QCOMPARE(take_log(), (QVector<log_line>{{"Устройство имеет 0 модулей", 1},
                                                {"Определение типа модулей...", 1},
                                                {"Структура устройства определена", 1}}));
        QCOMPARE(f.d->state(), 0);
        f.h.answer(0, 21, QByteArray::fromHex("2900"));
        f.h.answer(0, 20, {1});
        QCOMPARE(f.d->state(), 0);
        for (int t = 0; t < 30; ++t)
            QCOMPARE(f.tick(), QVector<record>{});
        QCOMPARE(take_log(), QVector<log_line>{});
        QCOMPARE(f.h.structure.modules.size(), 1);
    }

    // A customer-specific module 0 is asked for its id with command 20 like the count: its
    // 4-byte answer is taken as the id.
    void customer_specific_module_zero() {
        fixture f;
        QVERIFY(f.reach(20, 2));
        QCOMPARE(f.d->state(), 22);
        f.h.answer(0, 20, {1, 0, 0, 0});
        QCOMPARE(f.d->state(), 0);
        QCOMPARE(f.h.structure.modules.size(), 2);
        QCOMPARE(f.h.structure.modules[0]->get_name(), QStringLiteral("Тессарон"));
        QCOMPARE(f.tabs.count(), 1);
    }

    // A customer-specific module 0 asked for its id may answer with the one-byte module count: it
    // has no id, is made with id 0 and discovery goes on.
    void customer_specific_module_zero_without_id() {
        fixture f;
        f.module_count = 2;
        QVERIFY(f.reach(20, 2));
        QCOMPARE(f.d->state(), 22);
        f.h.answer(0, 20, {2});
        QCOMPARE(f.h.structure.modules.size(), 2);
        QCOMPARE(f.h.structure.modules[0]->get_name(), QStringLiteral("Неизвестный"));
        QCOMPARE(f.h.structure.modules[0]->get_submodule_count(), quint8(1));
        QCOMPARE(f.tick(), (QVector<record>{{1, 0}})); // the next module's type
    }

    // Answers that are no answer to what discovery asks of module k > 0 change nothing: the
    // device description (it belongs to module 0) and a custom id other than that of a type-13
    // module whose id is due.
    void answers_that_do_not_belong_data() {
        QTest::addColumn<int>("query"); // the query of module 1 last sent ...
        QTest::addColumn<int>("nth");   // ... for the nth time
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("next_query"); // -1: none, still waiting
        QTest::addColumn<int>("modules");    // entries of the module list afterwards
        const QByteArray id = QByteArray::fromHex("01000000");
        QTest::newRow("21 at module 1") << 0 << 2 << 21 << QByteArray::fromHex("2900") << -1 << 2;
        QTest::newRow("23 at module 1") << 0 << 2 << 23 << QByteArray::fromHex("0C00") << -1 << 2;
        QTest::newRow("22 at module 1") << 0 << 2 << 22 << QByteArray::fromHex("0A00") << -1 << 2;
        QTest::newRow("24 at module 1") << 0 << 2 << 24 << QByteArray(15, 'x') << -1 << 2;
        QTest::newRow("31 at module 1") << 0 << 2 << 31 << QByteArray(100, 'x') << -1 << 2;
        QTest::newRow("32 at module 1") << 0 << 2 << 32 << QByteArray(20, 'x') << -1 << 2;
        QTest::newRow("0x9F at module 1") << 0 << 2 << 0x9F << QByteArray() << -1 << 2;
        QTest::newRow("0xA0 at module 1") << 0 << 2 << 0xA0 << QByteArray() << -1 << 2;
        QTest::newRow("21 of bad length at module 1") << 0 << 2 << 21 << QByteArray::fromHex("29") << -1 << 2;
        QTest::newRow("id while the type is asked") << 0 << 2 << 20 << id << -1 << 2;
        QTest::newRow("id while the submodule count is asked") << 1 << 2 << 20 << id << -1 << 2;
        QTest::newRow("id while a submodule type is asked") << 2 << 2 << 20 << id << -1 << 2;
        QTest::newRow("id when due") << 20 << 3 << 20 << id << -1 << 3;
        QTest::newRow("id of bad length when due") << 20 << 3 << 20 << QByteArray::fromHex("01") << 20 << 2;
    }
    void answers_that_do_not_belong() {
        QFETCH(int, query);
        QFETCH(int, nth);
        QFETCH(int, answer);
        QFETCH(QByteArray, payload);
        QFETCH(int, next_query);
        QFETCH(int, modules);
        fixture f;
        f.module_count = 3;
        QVERIFY(f.reach(quint8(query), nth));
        QCOMPARE(int(f.d->modules_found()), 1);
        take_log();
        f.h.answer(1, quint8(answer), payload);
        QCOMPARE(f.h.structure.modules.size(), modules);
        const QVector<record> q = f.tick();
        if (next_query < 0) {
            if (modules == 2)
                QCOMPARE(q, QVector<record>{});
        } else {
            QCOMPARE(q, (QVector<record>{{1, quint8(next_query)}}));
        }
        if (modules == 2)
            QCOMPARE(take_log(), QVector<log_line>{});
    }
};

QTEST_MAIN(test_discovery_states)
#include "test_discovery_states.moc"
