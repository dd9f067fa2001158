// The sensor types' models alone: their settings answers, data width, the SSI frame rules and the
// incremental encoder's commands.
#include "submodules/sensor_analog/sensor_analog.h"
#include "submodules/sensor_biss_b/sensor_biss_b.h"
#include "submodules/sensor_inc/sensor_inc.h"
#include "submodules/sensor_ssi/sensor_ssi.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <functional>

using namespace zrb_test;
using iface = __zrb_submodule::CZRB_submodule_interface;
using __zrb_m_sensor::CZRB_sensor_submodule_interface;

namespace {

// Module number given to every model made here; each expected queued record starts with it.
constexpr quint8 sensor_number = 2;

// The window supplies gui_update; the model alone is tested here, its block open to the test.
template <class M> struct bare : M {
    using M::M;
    // An empty override makes the model concrete without its window, so no widget is touched when
    // the model wants a redraw.
    void gui_update() override {}
    // Hands out the model's own settings block by reference, so tests read it as raw bytes and
    // ssi_frame_rules writes its fields directly.
    auto& block() { return this->settings; }
};

// One row of settings_answers: lambdas that hide each model's type behind iface*, so a single test
// body drives all four sensor types.
struct type_case {
    std::function<iface*(link_context*)> make;
    std::function<QByteArray(iface*)> block;
    std::function<int(iface*)> data_bits; // −1: no data width at all
    std::function<void()> restart_counter;
    QString name;
    QByteArray defaults;
    QByteArray sample; // a block the device may send
    int sample_bits = 0;
    QString accepted;
};

// Builds a row for model M. Each lambda casts iface* back to bare<M>*, so it is only valid on
// objects made by the same row's make.
template <class M>
type_case make_case(const char* name, const char* defaults, const char* sample, int sample_bits,
                    const char* accepted) {
    type_case c;
    // Returns a raw new object; the caller owns it, and the test wraps it in unique_ptr.
    c.make = [](link_context* ctx) -> iface* { return new bare<M>(0x0A00, ctx, sensor_number, nullptr); };
    c.block = [](iface* m) {
        const auto& s = static_cast<bare<M>*>(m)->block();
        // The block is compared as its in-memory bytes, so each row's hex strings must match
        // sizeof the settings struct byte for byte, e.g. four bytes for the incremental type.
        return QByteArray(reinterpret_cast<const char*>(&s), int(sizeof s));
    };
    c.data_bits = [](iface* m) {
        // A model without the sensor interface yields -1, as the analog row expects; the test then
        // treats the width as absent throughout.
        auto* s = dynamic_cast<CZRB_sensor_submodule_interface*>(static_cast<bare<M>*>(m));
        return s ? s->get_data_bits() : -1;
    };
    // The counter is per class, not per object, and other tests tick the same classes, so it is
    // zeroed to fix the phase of the every-second-tick requests.
    c.restart_counter = [] { class_tick_counter<M>::set(0); };
    c.name = QString::fromUtf8(name);
    c.defaults = QByteArray::fromHex(defaults);
    c.sample = QByteArray::fromHex(sample);
    c.sample_bits = sample_bits;
    c.accepted = QString::fromUtf8(accepted);
    return c;
}

// The answer points into payload without copying, so payload must outlive process_answer; length
// is cut to 8 bits, and the payloads here are at most 11 bytes.
command_data answer_of(quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.kind = packet_buffer::answer_kind;
    a.length = quint8(payload.size());
    a.data = reinterpret_cast<const quint8*>(payload.constData());
    return a;
}

// Data bits, status bits and first data bit of an SSI block.
QByteArray bits(int data, int status, int start) {
    QByteArray out;
    // Each count is cut to its low byte; 200 still fits as 0xC8.
    out.append(char(data)).append(char(status)).append(char(start));
    return out;
}

} // namespace

// Needed so QTest columns and QFETCH can carry type_case by value.
Q_DECLARE_METATYPE(type_case)

class test_sensor_types_models : public QObject {
    Q_OBJECT
private slots:
    // In each sample the data width sits at its type's place: SSI byte 2 is 0x20 = 32 and BiSS B
    // byte 0 is 0x40 = 64, matching sample_bits. The accepted texts differ in wording per type and
    // are compared verbatim.
    void settings_answers_data() {
        QTest::addColumn<type_case>("c");
        QTest::newRow("incremental") << make_case<__zrb_sm_sensor_inc::CZRB_sm_sensor_inc>(
            "Инкрементный", "00000000", "0101013F", 0, "настройки установлены");
        QTest::newRow("ssi") << make_case<__zrb_sm_sensor_ssi::CZRB_sm_sensor_ssi>(
            "SSI", "0000180000010001000000", "3412200A02080501010101", 32, "настройка установлены");
        QTest::newRow("analog") << make_case<__zrb_sm_sensor_sui::CZRB_sm_sensor_analog>(
            "Аналоговый", "0000FFFF0000FFFF0100", "64006400C8000A006400", -1, "настройки установлены");
        QTest::newRow("biss_b") << make_case<__zrb_sm_sensor_biss_b::CZRB_sm_sensor_biss_b>(
            "BiSS B", "15010000", "400A0101", 64, "настройка установлены");
    }
    // Exact-length answers 9 only, repeated every second tick until one arrives; the data width
    // is 0 until then and again after each activation; the answers to 10 in each type's words.
    // "Применить" sends the block as it stands, awaited or not.
    void settings_answers() {
        QFETCH(type_case, c);
        harness h;
        std::unique_ptr<iface> m(c.make(h.ctx()));
        QCOMPARE(m->get_name(), c.name);
        QCOMPARE(c.block(m.get()), c.defaults);
        // -1 when the model has no sensor interface, else 0, the width before any block.
        const int no_width = c.data_bits(m.get()) < 0 ? -1 : 0;
        QCOMPARE(c.data_bits(m.get()), no_width);

        // delta -1 sends the sample one byte short, and +1 one byte long. For SSI's 11 bytes that
        // gives 10 and 12.
        for (int delta : {-1, 1}) {
            const QByteArray wrong =
                c.sample.left(c.sample.size() + delta) + QByteArray(qMax(0, delta), '\x07');
            QCOMPARE(wrong.size(), c.sample.size() + delta);
            m->process_answer(answer_of(9, wrong));
            // A wrong length changes nothing and logs nothing.
            QCOMPARE(c.block(m.get()), c.defaults);
            QVERIFY(h.log().isEmpty());
        }
        // Clears the queue, sends the model's current block with set_settings, and returns only
        // what that call queued.
        const auto write = [&](iface* to) {
            h.clear_queue();
            const QByteArray block = c.block(to);
            to->set_settings(reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()));
            return h.queued();
        };
        // Sent while the first block is still awaited, so the defaults go out unchanged.
        QCOMPARE(write(m.get()), (QVector<record>{{sensor_number, 10, c.defaults}})); // awaited
        QCOMPARE(h.log(),
                 (QVector<log_line>{{c.name + QStringLiteral(":  изменение настроек подмодуля..."), 0}}));
        // The class counter decides: a request on every second tick while the block is awaited.
        c.restart_counter();
        QVector<int> asked;
        for (int t = 0; t < 4; ++t) {
            h.clear_queue();
            m->periodic_request();
            asked << h.queued().size();
        }
        // Ticks 0 to 3 after the reset ask on the odd ones only.
        QCOMPARE(asked, (QVector<int>{0, 1, 0, 1}));
        // The request is command 9 with no payload.
        QCOMPARE(h.queued(), (QVector<record>{{sensor_number, 9}}));
        // Discards the lines logged so far, so the next comparison sees only the answer's line.
        h.log();

        // An exact-length answer replaces the block and ends the waiting.
        m->process_answer(answer_of(9, c.sample));
        QCOMPARE(c.block(m.get()), c.sample);
        QCOMPARE(h.log(),
                 (QVector<log_line>{{c.name + QStringLiteral(":  настройки подмодуля обновлены"), 2}}));
        // The width now follows the block, e.g. 32 for SSI, and stays -1 for analog.
        QCOMPARE(c.data_bits(m.get()), no_width < 0 ? -1 : c.sample_bits);
        h.clear_queue();
        m->periodic_request();
        m->periodic_request();
        // Two ticks cover both phases of the counter, so an empty queue shows the requests have
        // stopped.
        QVERIFY(h.queued().isEmpty());

        // 0xF0 is logged as accepted at level 2 and 0x01 as refused at level 3. Command 21 logs
        // nothing and leaves the block alone.
        m->process_answer(answer_of(10, QByteArray(1, '\xF0')));
        m->process_answer(answer_of(10, QByteArray(1, '\x01')));
        m->process_answer(answer_of(21, QByteArray(10, '\0'))); // the coordinate, not ours
        QCOMPARE(h.log(),
                 (QVector<log_line>{{c.name + ":  " + c.accepted, 2},
                                    {c.name + QStringLiteral(":  в изменении настроек отказано"), 3}}));
        QCOMPARE(c.block(m.get()), c.sample);

        // No longer awaited, the write sends the received sample, not the defaults.
        QCOMPARE(write(m.get()), (QVector<record>{{sensor_number, 10, c.sample}}));
        h.log();

        m->deactivate();
        m->activate();
        // Activation clears the width back to 0 until a new block arrives.
        QCOMPARE(c.data_bits(m.get()), no_width);

        // Never active, so never awaiting: its block goes as it stands too.
        std::unique_ptr<iface> idle(c.make(h.ctx()));
        // Deactivated before any tick, it never requests, yet the write still goes out with the
        // same log line.
        idle->deactivate();
        QCOMPARE(write(idle.get()), (QVector<record>{{sensor_number, 10, c.defaults}}));
        QCOMPARE(h.log(),
                 (QVector<log_line>{{c.name + QStringLiteral(":  изменение настроек подмодуля..."), 0}}));
    }

    void ssi_frame_rules_data() {
        QTest::addColumn<QByteArray>("before"); // data bits, status bits, first data bit
        QTest::addColumn<char>("edit");         // d data bits, s status bits, p first data bit
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("after");
        const auto b = [](int d, int s, int p) { return bits(d, s, p); };
        // The frame holds 64 bits: with 16 status bits, 60 data bits clamp to 64 − 16 = 48.
        QTest::newRow("data past the frame") << b(24, 16, 0) << 'd' << 60 << b(48, 16, 0);
        QTest::newRow("data fills the frame") << b(24, 16, 0) << 'd' << 48 << b(48, 16, 0);
        // 60 + 10 exceeds 64, so status becomes 4. The first data bit 9 then clamps to the status
        // count, 4.
        QTest::newRow("status past the frame") << b(60, 0, 9) << 's' << 10 << b(60, 4, 4);
        QTest::newRow("status keeps first bit") << b(40, 16, 3) << 's' << 8 << b(40, 8, 3);
        // The first data bit may not pass the status count, so 12 becomes 5.
        QTest::newRow("first bit past status") << b(24, 5, 0) << 'p' << 12 << b(24, 5, 5);
        QTest::newRow("first bit within") << b(24, 5, 0) << 'p' << 4 << b(24, 5, 4);
        // Counts from the device past the frame: the rest never goes below its minimum, never wraps.
        QTest::newRow("device status 100") << b(24, 100, 0) << 'd' << 10 << b(4, 100, 0);
        QTest::newRow("device data 100") << b(100, 0, 0) << 's' << 5 << b(100, 0, 0);
        // With data already at 200, status falls to 0 and the first bit follows it to 0.
        QTest::newRow("device data 200") << b(200, 3, 2) << 's' << 16 << b(200, 0, 0);
    }
    void ssi_frame_rules() {
        QFETCH(QByteArray, before);
        QFETCH(char, edit);
        QFETCH(int, value);
        QFETCH(QByteArray, after);
        harness h;
        bare<__zrb_sm_sensor_ssi::CZRB_sm_sensor_ssi> m(0x0B01, h.ctx(), sensor_number, nullptr);
        auto& s = m.block();
        // Set directly, bypassing the edit rules, so out-of-frame device values can be staged.
        s.data_bits = quint8(before[0]);
        s.alarm_bits = quint8(before[1]);
        s.data_start = quint8(before[2]);
        if (edit == 'd')
            m.edit_data_bits(value);
        else if (edit == 's')
            m.edit_alarm_bits(value);
        else
            m.edit_data_start(value);
        QCOMPARE(bits(s.data_bits, s.alarm_bits, s.data_start), after);
    }

    // 60, 62 and 63 go out bare at the sensor's number; each answer is judged in its own words.
    void incremental_commands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::newRow("search") << 60 << QStringLiteral("команда поиска референтной метки принята")
                                << QStringLiteral("в поиске референтной метки отказано");
        QTest::newRow("cancel") << 62 << QStringLiteral("отмена поиска референтной метки принята")
                                << QStringLiteral("в отмене поиска референтной метки отказано");
        QTest::newRow("zero") << 63 << QStringLiteral("команда обнуления принята")
                              << QStringLiteral("в обнулении отказано");
    }
    void incremental_commands() {
        QFETCH(int, command);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        using inc = __zrb_sm_sensor_inc::CZRB_sm_sensor_inc;
        harness h;
        bare<inc> m(0x0B00, h.ctx(), sensor_number, nullptr);
        // Commands go out bare: the sensor number and the command, no payload.
        m.send_command(inc::command(command));
        QCOMPARE(h.queued(), (QVector<record>{{sensor_number, quint8(command)}}));
        QCOMPARE(h.log().size(), 1); // the request, level 0
        // Fills the packet so the next command cannot fit; the attempt is logged at level 3.
        h.fill_queue(2);
        m.send_command(inc::command(command));
        QCOMPARE(h.log().at(0).level, 3); // postponed: the packet is full
        const QString name = QStringLiteral("Инкрементный:  ");
        m.process_answer(answer_of(quint8(command), QByteArray(1, '\xF0')));
        m.process_answer(answer_of(quint8(command), QByteArray(1, '\x02')));
        // A two-byte answer is not a verdict and logs nothing.
        m.process_answer(answer_of(quint8(command), QByteArray(2, '\xF0'))); // not a verdict
        QCOMPARE(h.log(), (QVector<log_line>{{name + accepted, 2}, {name + refused, 3}}));
    }
};

// The generated main runs every slot. The .moc include is needed because the Q_OBJECT class lives
// in this .cpp.
QTEST_MAIN(test_sensor_types_models)
#include "test_sensor_types_models.moc"
