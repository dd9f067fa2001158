// The system module's model without its window: answers, the settings fetch, function names and
// the programming-mode request.
#include "core/tick_counter.h"
#include "modules/system/system.h"
#include "tests/harness/harness.h"

#include <QtTest>

using __zrb_m_system::CZRB_system;
using zrb_test::harness;
using zrb_test::log_line;
using zrb_test::record;

namespace {

// Exposes the system module's model for testing: gui_update does nothing, so answers are handled
// without any window, and settings_needed can be read.
class system_model : public CZRB_system {
public:
    // The defaults give the type word 0x0A00 and no device description.
    system_model(link_context* c, quint16 type_word = 0x0A00, const device_info* info = nullptr)
        : CZRB_system(type_word, c, 0, info, nullptr) {}
    void gui_update() override {}
    // Shows whether the model still wants its settings fetched; 1 until a settings answer of the
    // right length arrives.
    quint8 needed() const { return settings_needed; }
};

QByteArray bytes(std::initializer_list<quint8> list) {
    QByteArray b;
    for (quint8 x : list)
        b.append(char(x));
    return b;
}

// The name prefix, with two spaces, that the model puts before its answer and version lines; the
// programming-mode line below has none.
const QString prefix = QStringLiteral("Системный:  ");

} // namespace

class test_system_model : public QObject {
    Q_OBJECT

private slots:
    // The tick counter belongs to the class, not to one module, so a value left by one test would
    // shift which tick asks for settings in the next.
    void init() { class_tick_counter<CZRB_system>::set(0); }

    // In every row, state, cycle time and settings_needed start at 1, so each expected value shows
    // whether the answer changed it.
    void answers_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("state");      // after the answer (1 before)
        QTest::addColumn<int>("cycle_time"); // after the answer (1 before)
        QTest::addColumn<int>("needed");     // settings_needed after the answer (1 before)
        QTest::addColumn<QString>("line");   // without the name prefix; empty: nothing logged
        QTest::addColumn<int>("level");

        // A one-byte state answer sets the state, even to 0; a two-byte one leaves it at 1.
        QTest::newRow("state 2") << 3 << bytes({2}) << 2 << 1 << 1 << QString() << 0;
        QTest::newRow("state 0 asks for nothing") << 3 << bytes({0}) << 0 << 1 << 1 << QString() << 0;
        QTest::newRow("state of two bytes") << 3 << bytes({0, 0}) << 1 << 1 << 1 << QString() << 0;
        // The payload is read low byte first: 0x96 + 0x01 × 256 = 406 becomes the cycle time,
        // settings_needed drops to 0, and a level-2 line is logged. Payloads of one or three bytes
        // change nothing.
        QTest::newRow("settings") << 7 << bytes({0x96, 0x01}) << 1 << 406 << 0
                                  << QStringLiteral("настройки обновлены") << 2;
        QTest::newRow("settings of one byte") << 7 << bytes({5}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("settings of three bytes") << 7 << bytes({5, 0, 0}) << 1 << 1 << 1 << QString() << 0;
        // An answer of F0 is logged at level 2 and 01 at level 3; a two-byte payload is ignored.
        QTest::newRow("set accepted")
            << 8 << bytes({0xF0}) << 1 << 1 << 1 << QStringLiteral("настройки установлены") << 2;
        QTest::newRow("set refused") << 8 << bytes({0x01}) << 1 << 1 << 1
                                     << QStringLiteral("в изменении настроек отказано") << 3;
        QTest::newRow("set of two bytes") << 8 << bytes({0xF0, 0}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("save all accepted")
            << 25 << bytes({0xF0}) << 1 << 1 << 1
            << QStringLiteral("настройки успешно сохранены в память устройства") << 2;
        // The refused rows use 00 and FF; only F0 counts as success in these rows.
        QTest::newRow("save all refused")
            << 25 << bytes({0x00}) << 1 << 1 << 1
            << QStringLiteral("сохранение настроек в память устройства не удалось") << 3;
        QTest::newRow("load all accepted")
            << 26 << bytes({0xF0}) << 1 << 1 << 1
            << QStringLiteral("настройки успешно загружены из памяти устройства") << 2;
        QTest::newRow("load all refused")
            << 26 << bytes({0xFF}) << 1 << 1 << 1
            << QStringLiteral("загрузка настроек из памяти устройства не удалась") << 3;
        // An empty answer logs nothing.
        QTest::newRow("load all empty") << 26 << QByteArray() << 1 << 1 << 1 << QString() << 0;
        // Answers the base would report stay silent here.
        QTest::newRow("set state") << 4 << bytes({0xF0}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("get mode") << 5 << bytes({1}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("set mode") << 6 << bytes({0x01}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("programming mode") << 112 << bytes({0xF0}) << 1 << 1 << 1 << QString() << 0;
        QTest::newRow("not supported") << 0x87 << QByteArray() << 1 << 1 << 1 << QString() << 0;
    }
    void answers() {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(int, state);
        QFETCH(int, cycle_time);
        QFETCH(int, needed);
        QFETCH(QString, line);
        QFETCH(int, level);
        harness h;
        auto* m = h.add(new system_model(h.ctx()));
        h.log();
        h.answer(0, quint8(command), payload);
        QCOMPARE(int(m->get_state()), state);
        QCOMPARE(int(m->get_cycle_time()), cycle_time);
        QCOMPARE(int(m->needed()), needed);
        QVector<log_line> expected;
        if (!line.isEmpty())
            expected << log_line{prefix + line, level};
        QCOMPARE(h.log(), expected);
        // No answer makes the model queue a request of its own.
        QVERIFY(h.queued().isEmpty());
    }

    // The first system module of a run asks on its 2nd, 4th ... tick, whatever its state, until a
    // settings answer of the right length; after that it never asks by itself again.
    void settings_on_every_second_tick() {
        harness h;
        auto* m = h.add(new system_model(h.ctx()));
        h.log();
        QVector<int> asked;
        for (int tick = 1; tick <= 8; ++tick) {
            if (tick == 5)
                h.answer(0, 7, {1, 2, 3}); // wrong length: still needed
            h.tick();
            if (!h.queued().isEmpty()) {
                // The only request is module 0, command 7, with no payload.
                QCOMPARE(h.queued(), (QVector<record>{{0, 7}}));
                asked << tick;
            }
            // The queue is emptied after every tick, so each tick is judged on its own.
            h.clear_queue();
        }
        // Tick 6 still asks, because the three-byte answer before tick 5 did not count.
        QCOMPARE(asked, (QVector<int>{2, 4, 6, 8}));
        QCOMPARE(h.log().first(), (log_line{prefix + QStringLiteral("обновление настроек модуля..."), 0}));

        // {100, 0}, read low byte first, gives a cycle time of 100.
        h.answer(0, 7, {100, 0});
        QCOMPARE(m->get_cycle_time(), quint16(100));
        const qint32 counter = class_tick_counter<CZRB_system>::value();
        h.answer(0, 3, {1});
        h.answer(0, 3, {0}); // turning on does not ask again
        h.tick(6);
        QVERIFY(h.queued().isEmpty());
        // Once the settings have arrived, six more ticks neither queue a request nor move the
        // class counter.
        QCOMPARE(class_tick_counter<CZRB_system>::value(), counter);
    }

    // A module created later goes by the counter's parity.
    void second_module_follows_the_counter() {
        // Starting from 7 instead of 0 moves the request to the first tick, where from 0 it came
        // on the second.
        class_tick_counter<CZRB_system>::set(7);
        harness h;
        h.add(new system_model(h.ctx()));
        h.tick();
        QCOMPARE(h.queued(), (QVector<record>{{0, 7}}));
    }

    void function_names() {
        harness h;
        auto* m = h.add(new system_model(h.ctx()));
        QCOMPARE(m->input_function_name(0), QStringLiteral("Запись в буфер"));
        QCOMPARE(m->output_function_name(0), QStringLiteral("Переполнение буфера"));
        // Only code 0 has names; 1 and 255 stand for the rest.
        for (quint8 code : {quint8(1), quint8(255)}) {
            QCOMPARE(m->input_function_name(code), QStringLiteral("Неизвестный"));
            QCOMPARE(m->output_function_name(code), QStringLiteral("Неизвестный"));
        }
    }

    void programming_mode_request() {
        harness h;
        auto* m = h.add(new system_model(h.ctx()));
        h.log();
        QVERIFY(m->programming_request_fits());
        QVERIFY(m->enter_programming_mode());
        // A single record for module 0, command 112, with two fixed payload bytes.
        QCOMPARE(h.queued(), (QVector<record>{{0, 112, {0x3C, 0x5A}}}));
        QCOMPARE(h.log(),
                 (QVector<log_line>{{QStringLiteral("Перевод устройства в режим программирования"), 1}}));

        // Five bytes are what the record takes.
        h.clear_queue();
        h.fill_queue(5);
        QVERIFY(m->programming_request_fits());
        h.clear_queue();
        h.fill_queue(4);
        QVERIFY(!m->programming_request_fits());
        // A refused request must leave the outgoing packet as it was and add no log line.
        const QByteArray before = h.tx_packet();
        QVERIFY(!m->enter_programming_mode());
        QCOMPARE(h.tx_packet(), before);
        QCOMPARE(h.log(),
                 (QVector<log_line>{{QStringLiteral("Перевод устройства в режим программирования"), 1}}));
    }

    void version_check() {
        harness h;
        // Type word 0x0C00 passes without a warning; 0x0D00 gives two level-3 lines.
        h.add(new system_model(h.ctx(), 0x0C00));
        QVERIFY(h.log().isEmpty());
        h.add(new system_model(h.ctx(), 0x0D00));
        QCOMPARE(
            h.log(),
            (QVector<log_line>{
                {prefix + QStringLiteral("модуль имеет более новую версию, чем поддерживает программа"), 3},
                {prefix + QStringLiteral("рекомендуется обновить программу"), 3}}));
    }

    // The description is the module's own copy.
    void description_is_copied() {
        device_info info;
        info.model_code = 41;
        device_info::set_text(info.serial, "123");
        harness h;
        auto* m = h.add(new system_model(h.ctx(), 0x0A00, &info));
        // The caller's struct is changed after construction, and the module must still report the
        // values it was given.
        info.model_code = 27;
        device_info::set_text(info.serial, "999");
        QCOMPARE(m->get_device_info().model_code, quint16(41));
        QCOMPARE(device_info::text(m->get_device_info().serial), QStringLiteral("123"));
        auto* empty = h.add(new system_model(h.ctx()));
        // With no description passed, the model code reads 0.
        QCOMPARE(empty->get_device_info().model_code, quint16(0));
    }
};

QTEST_MAIN(test_system_model)
#include "test_system_model.moc"
