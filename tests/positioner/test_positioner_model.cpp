// The positioner and discrete-submodule models without windows: the settings block's layout, the
// answers they take and the ones they drop, what goes on to the submodule, the motion commands'
// records and the answer texts.
#include "core/dummy.h"
#include "modules/positioner/positioner.h"
#include "submodules/positioner_discrete/positioner_discrete.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <cstring>

using namespace zrb_test;
using __zrb_m_positioner::CZRB_positioner;
using __zrb_sm_positioner_discrete::CZRB_sm_positioner_discrete;

namespace {

// A test double of the positioner model whose gui_update does nothing, so answers change only the
// model and nothing is drawn. The optional number becomes the module number that queued records
// carry, as motion_commands shows with 4.
struct positioner : CZRB_positioner {
    positioner(link_context* ctx, quint8 number = 0) : CZRB_positioner(0x0B06, ctx, number, nullptr) {}
    void gui_update() override {}
};
// The discrete submodule in the same form, with an empty gui_update, so its zones can be checked
// through get_settings and settings_awaited alone.
struct discrete : CZRB_sm_positioner_discrete {
    discrete(link_context* ctx, quint8 number = 0)
        : CZRB_sm_positioner_discrete(0x0B00, ctx, number, nullptr) {}
    void gui_update() override {}
};
// Records every answer it is handed.
struct probe : __zrb_sm_dummy::CZRB_submodule_dummy {
    probe(link_context* ctx) : CZRB_submodule_dummy(0x0A09, ctx, 0, nullptr) {}
    // Copies each record's command and its a.length payload bytes into got, with module 0, so a
    // test can compare exactly what the positioner handed on, empty payloads included.
    void process_answer(const command_data& a) override {
        got.append(record(0, a.command, QByteArray(reinterpret_cast<const char*>(a.data), a.length)));
    }
    QVector<record> got;
};

// A payload of n copies of fill, for answers where only the length matters.
QByteArray bytes(int n, char fill = 0x11) {
    return QByteArray(n, fill);
}
// Builds the 8-byte little-endian image of v by shifting. The cast to quint64 puts negatives in
// two's complement, so -5 gives FB followed by seven FF bytes.
QByteArray int64_le(qint64 v) {
    QByteArray out(8, 0);
    for (int i = 0; i < 8; ++i)
        out[i] = char(quint64(v) >> (8 * i));
    return out;
}

// Holds everything an answer could change on the positioner. Two equal snapshots taken around an
// answer show that the answer left no trace.
struct snapshot {
    QByteArray settings;
    quint8 state, motion_state, motion_result, direction, active;
    quint16 speed;
    bool operator==(const snapshot& o) const {
        return settings == o.settings && state == o.state && motion_state == o.motion_state &&
               motion_result == o.motion_result && direction == o.direction && speed == o.speed &&
               active == o.active;
    }
};
// Copies 28 raw bytes of the settings struct, the length the block test proves it has, so a change
// to any field shows up as a byte difference.
snapshot take(CZRB_positioner& m) {
    return {QByteArray(reinterpret_cast<const char*>(&m.get_settings()), 28),
            m.get_state(),
            m.get_motion_state(),
            m.get_motion_result(),
            m.get_direction(),
            m.get_active_submodule(),
            m.get_speed()};
}

} // namespace

class test_positioner_model : public QObject {
    Q_OBJECT

private slots:
    void settings_block_is_read_at_its_offsets() {
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        const auto& d = m->get_settings();
        // The defaults the device starts from.
        QCOMPARE(quint32(d.tolerance), 5u);
        QCOMPARE(quint16(d.max_speed), quint16(3));
        QCOMPARE(quint16(d.backlash_timeout), quint16(10000));
        QCOMPARE(int(d.steps[1].action), 3);
        QCOMPARE(int(d.steps[1].capture), 2);
        QCOMPARE(int(d.take_up_backlash), 1);

        // The 28-byte block is a 32-bit tolerance, seven 16-bit words that must land in order as 1
        // to 7, and two 4-byte steps of action, capture and 16-bit speed. Then come the
        // take-up-backlash byte and the external-signal byte. Every value is little-endian, so
        // 1027 reads as 0x2710 = 10000.
        const QByteArray block = QByteArray::fromHex("A0860100" // tolerance 100000
                                                     "0100"
                                                     "0200"
                                                     "0300"
                                                     "0400"
                                                     "0500"
                                                     "0600"
                                                     "0700"
                                                     "01001027" // step 1: left, mark, 10000
                                                     "02023075" // step 2: zeroing, no capture, 30000
                                                     "00"
                                                     "01");
        // An answer 7 of exactly this length replaces the whole block and logs one update line.
        h.answer(0, 7, block);
        QCOMPARE(h.log_texts(), QStringList{QStringLiteral("Позиционер:  настройки модуля обновлены")});
        QCOMPARE(quint32(d.tolerance), 100000u);
        const quint16 words[] = {d.backlash_speed,    d.max_speed,        d.manual_speed,
                                 d.stop_detect_range, d.stop_detect_time, d.sensor_error_series,
                                 d.backlash_timeout};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(words[i], quint16(i + 1));
        // Step 1 takes action 1 and capture 0 from its first two bytes.
        QCOMPARE(int(d.steps[0].action), 1);
        QCOMPARE(int(d.steps[0].capture), 0);
        QCOMPARE(quint16(d.steps[0].speed), quint16(10000));
        // Step 2's action goes from the default 3 to the 2 that was sent.
        QCOMPARE(int(d.steps[1].action), 2);
        QCOMPARE(quint16(d.steps[1].speed), quint16(30000));
        // The take-up flag goes from its default 1 to the 0 that was sent.
        QCOMPARE(int(d.take_up_backlash), 0);
        QCOMPARE(int(d.external_signal), 1);
        // The raw bytes equal the block that was sent, so each field sits at the offset the answer
        // uses, with no padding between fields.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&d), 28), block);
    }

    void status_answers() {
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        // Answers 24, 25 and 27 each carry their value in one byte. Answer 26 carries two
        // little-endian bytes, so 34 12 gives speed 0x1234.
        h.answer(0, 24, {2});
        h.answer(0, 25, {11});
        h.answer(0, 26, {0x34, 0x12});
        h.answer(0, 27, {0});
        QCOMPARE(int(m->get_motion_state()), 2);
        QCOMPARE(int(m->get_motion_result()), 11);
        QCOMPARE(m->get_speed(), quint16(0x1234));
        QCOMPARE(int(m->get_direction()), 0);
        // Answer 3: the first byte, whatever follows; an empty one carries nothing.
        h.answer(0, 3, {0, 7});
        QCOMPARE(int(m->get_state()), 0);
        h.answer(0, 3, QByteArray());
        QCOMPARE(int(m->get_state()), 0);
        // A one-byte answer 3 after the empty one still sets the state, so the empty answer was
        // dropped without disturbing anything.
        h.answer(0, 3, {4});
        QCOMPARE(int(m->get_state()), 4);
        // None of these status answers writes a log line.
        QVERIFY(h.log().isEmpty());
    }

    // Each row pairs a command with a payload length the model must refuse. Answer 7 needs exactly
    // 28 bytes, 26 needs two, and 5, 24, 25, 27 and the 21 and 23 acknowledgements take one byte
    // each.
    void wrong_lengths_change_nothing_and_go_nowhere_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("7 short") << 7 << bytes(27);
        QTest::newRow("7 long") << 7 << bytes(29);
        QTest::newRow("7 empty") << 7 << QByteArray();
        QTest::newRow("5 two bytes") << 5 << bytes(2, 1);
        QTest::newRow("24 two bytes") << 24 << bytes(2, 2);
        QTest::newRow("25 empty") << 25 << QByteArray();
        QTest::newRow("26 one byte") << 26 << bytes(1, 5);
        QTest::newRow("26 three bytes") << 26 << bytes(3, 5);
        QTest::newRow("27 two bytes") << 27 << bytes(2, 0);
        QTest::newRow("21 two bytes") << 21 << QByteArray("\xF0\xF0", 2);
        QTest::newRow("23 empty") << 23 << QByteArray();
    }
    // A probe is attached as the submodule, so a wrongly sized answer that leaked past the
    // positioner would show up in got. The snapshot before and after must match, and nothing may
    // be logged.
    void wrong_lengths_change_nothing_and_go_nowhere() {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        auto* sub = new probe(h.ctx());
        m->add_submodule(sub);
        const snapshot before = take(*m);
        h.answer(0, quint8(command), payload);
        QVERIFY(take(*m) == before);
        QVERIFY(sub->got.isEmpty());
        QVERIFY(h.log().isEmpty());
    }

    // Each command gets two rows. An answer byte of 0xF0 must give the accepted text at level 2,
    // and 0x01 the refused text at level 3.
    void answer_texts_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        const struct {
            int command;
            const char* accepted;
            const char* refused;
        } rows[] = {
            {4, "состояние изменено", "в изменении состояния отказано"},
            {6, "режим изменен", "в изменении режима отказано"},
            {8, "настройки изменены", "в изменении настроек отказано"},
            {20, "поиск референтной метки начат", "в поиске референтной метки отказано"},
            {21, "начато перемещение в заданную координату", "в перемещении в заданную координату отказано"},
            {22, "начато перемещение в заданную координату с ограничением скорости",
             "в перемещении в заданную координату с ограничением скорости отказано"},
            {23, "команда остановки принята", "в остановке отказано"},
        };
        for (const auto& r : rows) {
            QTest::addRow("%d accepted", r.command)
                << r.command << 0xF0 << QString::fromUtf8(r.accepted) << 2;
            QTest::addRow("%d refused", r.command) << r.command << 0x01 << QString::fromUtf8(r.refused) << 3;
        }
    }
    void answer_texts() {
        QFETCH(int, command);
        QFETCH(int, byte);
        QFETCH(QString, text);
        QFETCH(int, level);
        harness h;
        h.add(new positioner(h.ctx()));
        h.answer(0, quint8(command), {quint8(byte)});
        // Every line starts with the module name followed by two spaces.
        QCOMPARE(h.log(), (QVector<log_line>{{QStringLiteral("Позиционер:  ") + text, level}}));
    }

    void other_answers_go_to_the_active_submodule() {
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        auto* zones = new discrete(h.ctx());
        auto* other = new probe(h.ctx());
        m->add_submodule(zones);
        m->add_submodule(other);
        // Before any answer 5: index 0 is in range, so 9 and 10 reach the discrete submodule.
        const QByteArray block = QByteArray::fromHex("64000000F4010000D007000088130000");
        h.answer(0, 9, block);
        QCOMPARE(quint32(zones->get_settings().braking_zone_2), 2000u);
        // Once it has a block of the right length, the submodule stops waiting for its settings.
        QVERIFY(!zones->settings_awaited());
        // An answer 10 with 0xF0 acknowledges a settings write and is logged under the submodule's
        // name.
        h.answer(0, 10, {0xF0});
        QCOMPARE(h.log_texts(), (QStringList{QStringLiteral("Дискретный:  настройки подмодуля обновлены"),
                                             QStringLiteral("Дискретный:  настройки установлены")}));
        // Answer 5 selects the other one: from then on the rest is its, "not supported" codes too.
        h.answer(0, 5, {1});
        // These answers reach the probe whole: 9 with its two bytes, 0x97 empty, and 2.
        h.answer(0, 9, {1, 2});
        h.answer(0, 0x97, QByteArray());
        h.answer(0, 2, {9});
        QCOMPARE(other->got, (QVector<record>{{0, 9, {1, 2}}, {0, 0x97}, {0, 2, {9}}}));
        // A selection past the list hands nothing on.
        h.answer(0, 5, {7});
        h.answer(0, 9, block);
        // Index 7 lies beyond the two submodules, so the block reaches neither and the probe still
        // holds only its three records.
        QCOMPARE(other->got.size(), 3);
        QVERIFY(h.log().isEmpty());
    }

    void a_module_without_submodules_drops_their_answers() {
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        const snapshot before = take(*m);
        // With no submodule, answers 9 and 10 are dropped without touching the positioner's state
        // or the log.
        h.answer(0, 9, bytes(16));
        h.answer(0, 10, {0xF0});
        QVERIFY(take(*m) == before);
        QVERIFY(h.log().isEmpty());
    }

    void submodule_block_only_at_its_length_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("15") << 15;
        QTest::newRow("17") << 17;
        QTest::newRow("empty") << 0;
    }
    // Only an answer 9 of 16 bytes is taken. With 15, 17 or 0 bytes, brake_zone stays at its 0 and
    // the submodule keeps waiting, with nothing logged.
    void submodule_block_only_at_its_length() {
        QFETCH(int, length);
        harness h;
        auto* zones = new discrete(h.ctx());
        auto* m = h.add(new positioner(h.ctx()));
        m->add_submodule(zones);
        h.answer(0, 9, bytes(length, 0x22));
        QCOMPARE(quint32(zones->get_settings().brake_zone), 0u);
        QVERIFY(zones->settings_awaited());
        QVERIFY(h.log().isEmpty());
        // The fetch goes on: command 9 on one of every two ticks.
        int requests = 0;
        for (int i = 0; i < 4; ++i) {
            // Each call is counted by what it queues, and the queue is cleared between calls so no
            // request is counted twice.
            zones->periodic_request();
            requests += h.queued().size();
            h.clear_queue();
        }
        // Two of four calls queue a request, which is one every second call.
        QCOMPARE(requests, 2);
    }

    // Each row names the call to make, the command it must send and the exact payload. go_to sends
    // the target as 8 little-endian bytes, go_to_limited appends the speed item as a 16-bit word,
    // and stop and reference_search send nothing.
    void motion_commands_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("go to -5") << 0 << 21 << int64_le(-5);
        QTest::newRow("go to 999999999") << 1 << 21 << int64_le(999999999);
        QTest::newRow("limited, speed 1") << 2 << 22 << int64_le(-123456789) + QByteArray("\x01\x00", 2);
        QTest::newRow("limited, speed 3") << 3 << 22 << int64_le(7) + QByteArray("\x03\x00", 2);
        QTest::newRow("stop") << 4 << 23 << QByteArray();
        QTest::newRow("reference search") << 5 << 20 << QByteArray();
    }
    void motion_commands() {
        QFETCH(int, which);
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        harness h;
        // Module number 4, so the queued record shows that its number comes from the module.
        auto* m = h.add(new positioner(h.ctx(), 4));
        const auto send = [&] {
            switch (which) {
            case 0:
                m->go_to(-5);
                break;
            case 1:
                m->go_to(999999999);
                break;
            case 2:
                m->go_to_limited(-123456789, 1);
                break;
            case 3:
                m->go_to_limited(7, 3);
                break;
            case 4:
                m->stop();
                break;
            default:
                m->reference_search();
                break;
            }
        };
        send();
        // Exactly one record goes out, addressed to module 4, and one request line is logged at
        // level 0.
        QCOMPARE(h.queued(), (QVector<record>{{4, quint8(command), payload}}));
        QCOMPARE(h.log(),
                 (QVector<log_line>{{QStringLiteral("Позиционер:  запрос выполнения команды..."), 0}}));
        // No room: nothing queued, the deferral logged.
        h.clear_queue();
        // The queue is filled using the payload size plus two. The unchanged queue size below
        // shows that the record then no longer fits.
        h.fill_queue(payload.size() + 2);
        const int before = h.queued().size();
        send();
        QCOMPARE(h.queued().size(), before);
        // When the record does not fit, the only log line is the deferral at level 3.
        QCOMPARE(h.log(),
                 (QVector<log_line>{
                     {QStringLiteral(
                          "Позиционер:  запрос выполнения команды отложен, т.к. буфер связи переполнен"),
                      3}}));
    }

    // Input names exist for codes 0 to 6 and output names for codes 0 to 9. Every code past these,
    // up to 255, gives the unknown name.
    void function_names_data() {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("in 0") << true << 0 << QStringLiteral("Зона референтной метки");
        QTest::newRow("in 6") << true << 6 << QStringLiteral("Ручное управление - вправо");
        QTest::newRow("in 7") << true << 7 << QStringLiteral("Неизвестный");
        QTest::newRow("in 200") << true << 200 << QStringLiteral("Неизвестный");
        QTest::newRow("out 0") << false << 0 << QStringLiteral("Мотор включен");
        QTest::newRow("out 9") << false << 9 << QStringLiteral("Выбор оси");
        QTest::newRow("out 10") << false << 10 << QStringLiteral("Неизвестный");
        QTest::newRow("out 255") << false << 255 << QStringLiteral("Неизвестный");
    }
    void function_names() {
        QFETCH(bool, input);
        QFETCH(int, code);
        QFETCH(QString, name);
        harness h;
        auto* m = h.add(new positioner(h.ctx()));
        QCOMPARE(input ? m->input_function_name(quint8(code)) : m->output_function_name(quint8(code)), name);
    }
};

QTEST_MAIN(test_positioner_model)
#include "test_positioner_model.moc"
