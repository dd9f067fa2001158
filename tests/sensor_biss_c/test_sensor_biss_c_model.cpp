// The BiSS-C sensor type's model without a window: the width rule, the settings answers, and the
// register operation's steps, their records, waits and the answers each step takes or ignores.
#include "submodules/sensor_biss_c/sensor_biss_c.h"
#include "tests/harness/harness.h"

#include <QtTest>

using namespace zrb_test;
using __zrb_sm_sensor_biss_c::biss_c_settings;
using __zrb_sm_sensor_biss_c::biss_register_operation;
using __zrb_sm_sensor_biss_c::CZRB_sm_sensor_biss_c;

namespace {

// Drives the sensor type's model through a small subclass that feeds hand-built answers into
// process_answer, while the harness collects the records each periodic_request queues and the
// lines the model logs. Register operations move through numbered states that get_reg_state
// reports: 0 is idle, the stray_answers data lists 3, 1, 5 and 6 for a write and 8 to 14 for a
// read. drive walks a fresh operation to a chosen state by answering or ticking as each state
// needs. settle first delivers a settings block so that the settings fetch stops adding records on
// ticks. sensor_number is the module number that both the constructor and every expected record
// use.
constexpr quint8 sensor_number = 1;

// Lets tests inject answers, settings blocks and register values directly; gui_update is emptied
// because no window exists.
struct biss : CZRB_sm_sensor_biss_c {
    explicit biss(link_context* ctx) : CZRB_sm_sensor_biss_c(0x0B02, ctx, sensor_number, nullptr) {}
    void gui_update() override {}
    void answer(quint8 command, const QByteArray& payload) {
        command_data a;
        a.command = command;
        a.kind = 0x0F;
        a.length = quint8(payload.size());
        // data points into payload's own buffer, so it is valid only while the caller's payload
        // lives, which covers the process_answer call; the length is cut to quint8, and every
        // payload in these tests is at most 10 bytes.
        a.data = reinterpret_cast<const quint8*>(payload.constData());
        process_answer(a);
    }
    // Sends the struct's first 8 bytes as answer 9, the answer that settings_answers feeds by
    // hand, so the block is taken as if received; width_rule reads back the fields it set, so
    // those bytes are in the answer's order.
    void set_block(const biss_c_settings& b) { answer(9, QByteArray(reinterpret_cast<const char*>(&b), 8)); }
    void set_registers(int first, const QByteArray& values) {
        // Writes straight into the register image that the write step sends from; first +
        // values.size() must stay within the 128 bytes that get_registers exposes.
        for (int i = 0; i < values.size(); ++i)
            registers[first + i] = quint8(values[i]);
    }
};

// Operation 1 starts a write and 2 a read, as start_refusals names them; 0 and 3 are accepted yet
// start nothing.
biss_register_operation op(quint8 slave, quint8 operation, quint8 first, quint8 count) {
    biss_register_operation d;
    d.slave_id = slave;
    d.operation = operation;
    d.first = first;
    d.count = count;
    return d;
}

// Answers 62, 64, 65 and 10 carry a single result byte, and 0xF0 is the one these tests use for
// acceptance.
QByteArray one(quint8 b) {
    return QByteArray(1, char(b));
}
// A coordinate answer with the status word's high byte.
QByteArray coordinate(quint8 status_high) {
    // read_waits shows that 0x20 in this byte keeps a transfer running while 0x1F ends it;
    // stray_answers shows a 9-byte answer 21 is ignored.
    QByteArray a(10, 0);
    a[9] = char(status_high);
    return a;
}

// Every line the model logs starts with this text, two spaces included, so expected log lines are
// built on it.
const QString prefix = QStringLiteral("BiSS C:  ");

} // namespace

class test_sensor_biss_c_model : public QObject {
    Q_OBJECT

    // Runs an operation (slave 0, registers 16..19) up to `target`, answering every step as the
    // device would; the queue and the log are emptied afterwards.
    static bool drive(harness& h, biss& m, quint8 operation, int target) {
        // Registers 16..19 make four registers, which is why the answer 63 below carries exactly
        // four bytes.
        if (!m.start_register_operation(op(0, operation, 16, 4)))
            return false;
        // At most 16 steps, more than either path needs, so a state that never changes cannot hang
        // the test; the loop stops on reaching target without acting on it.
        for (int i = 0; i < 16 && m.get_reg_state() != target; ++i) {
            switch (m.get_reg_state()) {
            // States 8, 11 and 13 take no answer: they move on by sending their request on a tick.
            case 8:
            case 11:
            case 13:
                m.periodic_request();
                break;
            // The write's first step: 0xF0 accepts the values record 62.
            case 3:
                m.answer(62, one(0xF0));
                break;
            // The transfer command 64 of either path is accepted with 0xF0.
            case 1:
            case 9:
                m.answer(64, one(0xF0));
                break;
            // A coordinate answer with a zero status ends the wait for the transfer.
            case 5:
            case 10:
                m.answer(21, coordinate(0));
                break;
            // Result 3 is taken as success here; in the window tests a result of 2 ends the
            // operation as failed.
            case 6:
            case 12:
                m.answer(65, one(3));
                break;
            // The fetched values, one byte for each of the four requested registers.
            case 14:
                m.answer(63, QByteArray(4, 0x55));
                break;
            // Any other state, idle 0 included, means the path ended before reaching target.
            default:
                return false;
            }
        }
        h.clear_queue();
        // Drained so that the caller's checks see only what its own answer causes.
        h.log();
        // False also when 16 steps pass without reaching target.
        return m.get_reg_state() == target;
    }

    // A settled submodule: settings received, fetch over.
    static void settle(harness& h, biss& m) {
        // Until a settings block arrives, the model requests it every second tick (see
        // settings_answers), which would add record 9 to the queues the tests compare; a
        // value-initialised block is enough to stop that.
        m.set_block(biss_c_settings{});
        h.clear_queue();
        h.log();
    }

private slots:
    void crc_width_data() {
        QTest::addColumn<int>("polynomial");
        QTest::addColumn<int>("width");
        // The width is the position of the polynomial's highest set bit: 0x43 = 0100 0011 has bit
        // 6 on top, so 6; 2 gives 1, and both 1 and 0 give 0.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("0x43") << 0x43 << 6;
        QTest::newRow("0x80") << 0x80 << 7;
        QTest::newRow("0xFF") << 0xFF << 7;
    }
    void crc_width() {
        QFETCH(int, polynomial);
        QFETCH(int, width);
        QCOMPARE(CZRB_sm_sensor_biss_c::crc_width(quint8(polynomial)), width);
    }

    // data + error + CRC width stay within 64; a limit below a field's minimum stores the minimum.
    void width_rule_data() {
        QTest::addColumn<int>("polynomial");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("typing_data");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("stored");
        // Polynomial 0x43 has CRC width 6, so with 2 error bits the data limit is 64 − 2 − 6 = 56
        // and a typed 60 is cut to 56; with 8 error bits the limit is 50, so 51 is cut and 50 is
        // kept.
        QTest::newRow("0x43, 2 errors, data 60") << 0x43 << 21 << 2 << true << 60 << 56;
        QTest::newRow("0x43, 8 errors, data 51") << 0x43 << 21 << 8 << true << 51 << 50;
        QTest::newRow("0x43, 8 errors, data 50") << 0x43 << 21 << 8 << true << 50 << 50;
        // Typing the error bits: with 0x80 (width 7) and 40 data bits the limit is 64 − 40 − 7 =
        // 17, so 8 is kept; the row "errors past the limit" gets 64 − 52 − 7 = 5.
        QTest::newRow("0x80, data 40, errors 8") << 0x80 << 40 << 2 << false << 8 << 8;
        QTest::newRow("0x80, 8 errors, data 55") << 0x80 << 21 << 8 << true << 55 << 49;
        QTest::newRow("polynomial 0, 2 errors, data 62") << 0 << 21 << 2 << true << 62 << 62;
        QTest::newRow("errors past the limit") << 0x80 << 52 << 2 << false << 8 << 5;
        // Here 64 − 200 − 7 is negative and the data bits store 1; in the next row 64 − 62 − 7 =
        // −5 and the error bits store 0.
        QTest::newRow("data limit below 1") << 0x80 << 21 << 200 << true << 30 << 1;
        QTest::newRow("error limit below 0") << 0xFF << 62 << 0 << false << 3 << 0;
    }
    void width_rule() {
        QFETCH(int, polynomial);
        QFETCH(int, data);
        QFETCH(int, errors);
        QFETCH(bool, typing_data);
        QFETCH(int, typed);
        QFETCH(int, stored);
        harness h;
        biss m(h.ctx());
        biss_c_settings b;
        b.crc_polynomial = quint8(polynomial);
        b.data_bits = quint8(data);
        b.error_bits = quint8(errors);
        // The received block is stored without the rule: 200 error bits, or 62 data bits with
        // width 7, are kept as given, as the checks of the untouched field confirm.
        m.set_block(b);
        // Only the typed field changes; the other one keeps what the block gave.
        if (typing_data) {
            m.set_data_bits(typed);
            QCOMPARE(int(m.get_settings().data_bits), stored);
            QCOMPARE(int(m.get_settings().error_bits), errors);
        } else {
            m.set_error_bits(typed);
            QCOMPARE(int(m.get_settings().error_bits), stored);
            QCOMPARE(int(m.get_settings().data_bits), data);
        }
    }

    // 0 data bits until an 8-byte block arrives; fetched every second tick meanwhile; the answer
    // to 10 with its own acceptance text.
    void settings_answers() {
        harness h;
        biss m(h.ctx());
        QCOMPARE(m.get_data_bits(), 0);
        int asked = 0;
        // Four ticks with no settings yet: record 9 is queued on every second one, two in all.
        for (int i = 0; i < 4; ++i) {
            m.periodic_request();
            asked += h.queued().count(record(sensor_number, 9));
            h.clear_queue();
        }
        QCOMPARE(asked, 2);
        // Seven bytes are one short of a block, so the answer is ignored: data bits stay 0 and the
        // fetch is still awaited.
        m.answer(9, QByteArray("\x20\x02\x01\x43\x00\x00\x00", 7));
        QCOMPARE(m.get_data_bits(), 0);
        QVERIFY(m.settings_awaited());
        // A full block: byte 0 holds the data bits (0x20) and byte 7 the shifted-zero flag.
        m.answer(9, QByteArray("\x20\x02\x01\x43\x00\x00\x00\x01", 8));
        QCOMPARE(m.get_data_bits(), 0x20);
        QCOMPARE(int(m.get_settings().shifted_zero), 1);
        // Drains the log so that only the three answers to 10 below are checked.
        h.log();
        // 0xF0 accepts the settings sent with 10, another single byte such as 0x01 refuses them,
        // and the 2-byte answer logs nothing, hence two lines.
        m.answer(10, one(0xF0));
        m.answer(10, one(0x01));
        m.answer(10, QByteArray(2, char(0xF0)));
        QCOMPARE(h.log(), (QVector<log_line>{{prefix + QStringLiteral("настройка установлены"), 2},
                                             {prefix + QStringLiteral("в изменении настроек отказано"), 3}}));
    }

    void start_refusals_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("state");
        // first + count may reach 128 but not pass it: 0 + 128 and 127 + 1 are accepted, while 100
        // + 29 = 129 is refused; slave 7 passes and slave 8 does not; a write starts in 3 and a
        // read in 8.
        QTest::newRow("write") << 7 << 1 << 0 << 128 << true << 3;
        QTest::newRow("read") << 0 << 2 << 127 << 1 << true << 8;
        QTest::newRow("slave 8") << 8 << 2 << 0 << 1 << false << 0;
        QTest::newRow("operation 4") << 0 << 4 << 0 << 1 << false << 0;
        QTest::newRow("past register 127") << 0 << 2 << 100 << 29 << false << 0;
        // Operations 0 and 3 return true yet leave the model idle, so the start result alone does
        // not show that an operation runs.
        QTest::newRow("operation 0 starts nothing") << 0 << 0 << 0 << 1 << true << 0;
        QTest::newRow("operation 3 starts nothing") << 0 << 3 << 0 << 1 << true << 0;
    }
    void start_refusals() {
        QFETCH(int, slave);
        QFETCH(int, operation);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        QFETCH(int, state);
        harness h;
        biss m(h.ctx());
        QCOMPARE(
            m.start_register_operation(op(quint8(slave), quint8(operation), quint8(first), quint8(count))),
            accepted);
        QCOMPARE(m.get_reg_state(), state);
        // busy holds exactly when the state is nonzero.
        QCOMPARE(m.busy(), state != 0);
        // While an operation runs, every start is refused and the running one stays as it is.
        if (m.busy()) {
            QVERIFY(!m.start_register_operation(op(0, 2, 0, 1)));
            QCOMPARE(m.get_reg_state(), state);
            QCOMPARE(int(m.get_operation().first), first);
        }
    }

    // Write steps go out on every tick until answered, each time with their line; a record that
    // does not fit waits for a later tick without a line.
    void write_steps_repeat() {
        harness h;
        biss m(h.ctx());
        // Settled first so that record 9 from the settings fetch does not join the queue compared
        // below.
        settle(h, m);
        // 0x7E and 0x7F are the last two registers of the image; record 62 carries first, count,
        // then the values.
        m.set_registers(0x7E, QByteArray("\x11\x22", 2));
        QVERIFY(m.start_register_operation(op(3, 1, 0x7E, 2)));
        const record values(sensor_number, 62, {0x7E, 2, 0x11, 0x22});
        const log_line line{
            prefix + QStringLiteral("загрузка значений регистров датчика в память устройства..."), 1};
        // Three ticks with no answer: the same record and the same line on each one.
        for (int i = 0; i < 3; ++i) {
            m.periodic_request();
            QCOMPARE(h.queued(), QVector<record>{values});
            QCOMPARE(h.log(), QVector<log_line>{line});
            h.clear_queue();
        }
        h.fill_queue(6); // room for 5 payload bytes at most
        // The record does not fit, so nothing is queued or logged, and the step stays at 3 to send
        // on a later tick.
        m.periodic_request();
        QCOMPARE(h.queued().count(values), 0);
        QVERIFY(h.log().isEmpty());
        QCOMPARE(m.get_reg_state(), 3);
        h.clear_queue();

        // 0xF0 accepts the values; the write moves to 1, which sends command 64 with slave 3,
        // operation 1 and the range.
        m.answer(62, one(0xF0));
        QCOMPARE(m.get_reg_state(), 1);
        // Unlike a read's transfer request, the write's request goes out again on each tick: two
        // ticks give two records.
        m.periodic_request();
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{sensor_number, 64, {3, 1, 0x7E, 2}},
                                              {sensor_number, 64, {3, 1, 0x7E, 2}}}));
    }

    // A read step's request goes out again on the 22nd tick after it was sent; the end of a
    // transfer is waited for without limit.
    void read_waits() {
        harness h;
        biss m(h.ctx());
        settle(h, m);
        // Slave 0 reads 16 registers starting at 0x10.
        QVERIFY(m.start_register_operation(op(0, 2, 0x10, 16)));
        const record transfer(sensor_number, 64, {0, 2, 0x10, 16});
        QVector<int> sent_on;
        // 40 ticks cover the first send and one repeat, on ticks 1 and 1 + 22 = 23; the next would
        // fall on 45.
        for (int tick = 1; tick <= 40; ++tick) {
            m.periodic_request();
            if (h.queued().contains(transfer))
                sent_on << tick;
            h.clear_queue();
        }
        QCOMPARE(sent_on, (QVector<int>{1, 23}));
        // Each send logs its request line, two in all.
        QCOMPARE(
            h.log().count({prefix + QStringLiteral("запрос на выполнение команды чтения значений регистров "
                                                   "датчика в память устройства..."),
                           1}),
            2);

        // Accepting the transfer moves the read to 10, the wait for the transfer's end.
        m.answer(64, one(0xF0));
        QCOMPARE(m.get_reg_state(), 10);
        // No request goes out while waiting, and no count of ticks ends the wait.
        for (int tick = 0; tick < 100; ++tick)
            m.periodic_request();
        QCOMPARE(m.get_reg_state(), 10);
        QVERIFY(h.queued().isEmpty());
        m.answer(21, coordinate(0x20)); // bit 13: still running
        QCOMPARE(m.get_reg_state(), 10);
        // 0x1F sets five bits of the high byte but not bit 13, so the transfer counts as ended and
        // the read moves to 11.
        m.answer(21, coordinate(0x1F));
        QCOMPARE(m.get_reg_state(), 11);
    }

    // Every answer but the one a step waits for leaves the operation and the log as they are.
    void stray_answers_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("awaited"); // the answer the step takes
        // Steps 8, 11 and 13, like the idle state, take no answer at all, so every answer in the
        // list below is stray for them.
        QTest::newRow("idle") << 0 << 0 << QString();
        QTest::newRow("write 3") << 1 << 3 << QStringLiteral("62");
        QTest::newRow("write 1") << 1 << 1 << QStringLiteral("64");
        QTest::newRow("write 5") << 1 << 5 << QStringLiteral("21");
        QTest::newRow("write 6") << 1 << 6 << QStringLiteral("65");
        QTest::newRow("read 8") << 2 << 8 << QString();
        QTest::newRow("read 9") << 2 << 9 << QStringLiteral("64");
        QTest::newRow("read 10") << 2 << 10 << QStringLiteral("21");
        QTest::newRow("read 11") << 2 << 11 << QString();
        QTest::newRow("read 12") << 2 << 12 << QStringLiteral("65");
        QTest::newRow("read 13") << 2 << 13 << QString();
        QTest::newRow("read 14") << 2 << 14 << QStringLiteral("63");
    }
    void stray_answers() {
        QFETCH(int, operation);
        QFETCH(int, step);
        QFETCH(QString, awaited);
        struct stray {
            quint8 command;
            QByteArray payload;
            bool well_formed; // of the length its command has
        };
        // Well-formed lengths are one byte for 62, 64 and 65, ten for 21, and four for 63 because
        // drive asks for four registers; each command also appears with a length it does not take.
        const QVector<stray> answers{{62, one(0xF0), true},
                                     {62, one(0x01), true},
                                     {63, QByteArray(4, 0x55), true},
                                     {63, QByteArray(5, 0x55), false},
                                     {64, one(0xF0), true},
                                     {64, one(0x01), true},
                                     {64, QByteArray(2, 0), false},
                                     {65, one(3), true},
                                     {65, one(2), true},
                                     {65, QByteArray(), false},
                                     {21, coordinate(0), true},
                                     {21, QByteArray(9, 0), false}};
        for (const stray& a : answers) {
            // Only the awaited command's well-formed answers are skipped, both the accepting and
            // the refusing payloads; the same command with a wrong length is still sent and must
            // change nothing.
            if (a.well_formed && awaited == QString::number(a.command))
                continue;
            // A fresh model for each answer, so the effect of one answer cannot carry into the
            // next.
            harness h;
            biss m(h.ctx());
            settle(h, m);
            if (operation != 0)
                QVERIFY(drive(h, m, quint8(operation), step));
            // A snapshot of the whole 128-register image proves the answer wrote nothing.
            const QByteArray image(reinterpret_cast<const char*>(m.get_registers()), 128);
            m.answer(a.command, a.payload);
            QVERIFY2(m.get_reg_state() == step && int(m.get_operation().operation) == operation,
                     qPrintable(QStringLiteral("answer %1 [%2]").arg(a.command).arg(a.payload.size())));
            QVERIFY(h.log().isEmpty());
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(m.get_registers()), 128), image);
            // No values are left waiting for a table either.
            QVERIFY(!m.registers_pending());
        }
    }

    // The awaited answer 63 fills exactly first .. first + count − 1 and ends the read.
    void fetched_values() {
        harness h;
        biss m(h.ctx());
        settle(h, m);
        // At step 14 the read has asked for 63 and waits for the values of registers 16..19.
        QVERIFY(drive(h, m, 2, 14));
        m.answer(63, QByteArray("\x01\x02\x03\x04", 4));
        QCOMPARE(m.get_reg_state(), 0);
        QVERIFY(!m.busy());
        // A finished fetch leaves registers_pending set; table_catches_up_on_its_page shows it
        // cleared once the table's page is shown.
        QVERIFY(m.registers_pending());
        const QByteArray image(reinterpret_cast<const char*>(m.get_registers()), 128);
        // Registers 15 and 20, just outside the range, stay 0, so exactly four bytes were written.
        QCOMPARE(image.mid(15, 6), QByteArray("\x00\x01\x02\x03\x04\x00", 6));
        const log_line done{prefix + QStringLiteral("значение регистров датчика загружены на ПК"), 2};
        // The log holds only this line because drive drained everything before it.
        QCOMPARE(h.log(), QVector<log_line>{done});
    }
};

// A core application is enough, since gui_update is overridden empty and no widget is made.
QTEST_GUILESS_MAIN(test_sensor_biss_c_model)
#include "test_sensor_biss_c_model.moc"
