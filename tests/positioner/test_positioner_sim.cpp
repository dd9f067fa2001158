// The simulated device's positioner: how its axis answers the motion commands packet by packet.
#include "tests/sim/modules/positioner.h"
#include "tests/sim/sim_device.h"

#include <QtEndian>
#include <QtTest>

using namespace zrb_sim;

namespace {

// The 8-byte little-endian target that commands 21 and 22 carry.
QByteArray int64_le(qint64 v) {
    QByteArray out(8, 0);
    qToLittleEndian<qint64>(v, reinterpret_cast<uchar*>(out.data()));
    return out;
}

// One positioner (module 0) with the given maximum speed, on.
device_profile profile(quint16 max_speed, bool external_signal = false) {
    module_profile m;
    m.type_word = 0x0B06;
    // These are the first 27 bytes of the block: tolerance 5, backlash speed 1, and a zero maximum
    // speed that is overwritten below. Then come the remaining words and two steps, ending with
    // take-up-backlash 1.
    m.settings = QByteArray::fromHex("05000000"
                                     "0100"
                                     "0000"
                                     "0200"
                                     "0200"
                                     "6400"
                                     "0A00"
                                     "1027"
                                     "00000000"
                                     "02020000"
                                     "01");
    // The last byte is the external-signal flag. When it is set, a move waits for the axis-select
    // signal before starting.
    m.settings.append(char(external_signal ? 1 : 0));
    // The maximum speed sits at bytes 6 and 7, after the 4-byte tolerance and the 2-byte backlash
    // speed.
    qToLittleEndian<quint16>(max_speed, reinterpret_cast<uchar*>(m.settings.data()) + 6);
    device_profile p;
    p.modules = {m};
    return p;
}

struct axis {
    device d;
    // install_behaviours attaches the simulated behaviours, so b() can read module 0's axis
    // directly.
    explicit axis(const device_profile& p) : d(p) { install_behaviours(d); }
    positioner_behaviour& b() { return *d.behaviour_as<positioner_behaviour>(0); }
    // One request packet; the answer payload of its single record.
    QByteArray ask(quint8 command, const QByteArray& payload = {}) {
        QVector<request_record> answers;
        // A packet that fails to parse, anything other than one answer, or an answer to another
        // command yields "?", which no expected payload equals.
        if (!parse_packet(d.handle_packet(build_packet({{0, command, payload}}), serial_ceiling), answers) ||
            answers.size() != 1 || answers[0].command != command)
            return QByteArray("?");
        return answers[0].payload;
    }
    // {state, result, direction, speed} in one packet (each packet moves the axis once).
    QVector<int> status() {
        QVector<request_record> answers;
        parse_packet(d.handle_packet(build_packet({{0, 24, {}}, {0, 25, {}}, {0, 27, {}}, {0, 26, {}}}),
                                     serial_ceiling),
                     answers);
        // If an answer is missing or the speed is not two bytes, the empty vector returned fails
        // every comparison.
        if (answers.size() != 4 || answers[3].payload.size() != 2)
            return {};
        // Commands 24, 25, 27 and 26 are sent in that order, so the values come out as motion
        // state, result, direction and speed.
        return {quint8(answers[0].payload.at(0)), quint8(answers[1].payload.at(0)),
                quint8(answers[2].payload.at(0)), qFromLittleEndian<quint16>(answers[3].payload.constData())};
    }
};

// The one-byte answers the device gives to an accepted and to a refused command.
const QByteArray accepted(1, char(accept_byte));
const QByteArray refused(1, char(refuse_byte));

} // namespace

class test_positioner_sim : public QObject {
    Q_OBJECT

private slots:
    void go_to_moves_at_the_maximum_speed_then_stops() {
        axis a(profile(40));
        // Before any command: motion state 0, result 3, direction 1, speed 0.
        QCOMPARE(a.status(), (QVector<int>{0, 3, 1, 0}));
        QCOMPARE(a.ask(21, int64_le(-100)), accepted);
        // Each packet moves the axis by 40 toward -100: the polls themselves are packets.
        QCOMPARE(a.status(), (QVector<int>{2, 0, 0, 40}));
        // Two more packets carry the axis the rest of the way. At no more than 40 per packet, the
        // 100 units are covered without overshooting -100.
        a.ask(3);
        a.ask(3);
        QCOMPARE(a.b().position, qint64(-100));
        QCOMPARE(int(a.b().motion_state), 3); // stopping for one packet
        QCOMPARE(int(a.b().motion_result), 3);
        // After the one stopping packet, motion state and speed are back to 0 and result 3 is
        // kept.
        QCOMPARE(a.status(), (QVector<int>{0, 3, 0, 0}));
        // A move right turns the direction.
        QCOMPARE(a.ask(21, int64_le(1000)), accepted);
        QCOMPARE(int(a.b().direction), 1);
    }

    void speed_limit_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("step");
        // With maximum speed 30, the three speed items give steps of 10, 20 and 30, a third each.
        // Speeds 0, 4 and 256 (bytes 00 01), a one-byte speed and a 7-byte go-to target are all
        // refused.
        QTest::newRow("1") << int64_le(500) + QByteArray("\x01\x00", 2) << true << 10;
        QTest::newRow("2") << int64_le(500) + QByteArray("\x02\x00", 2) << true << 20;
        QTest::newRow("3") << int64_le(500) + QByteArray("\x03\x00", 2) << true << 30;
        QTest::newRow("0") << int64_le(500) + QByteArray("\x00\x00", 2) << false << 0;
        QTest::newRow("4") << int64_le(500) + QByteArray("\x04\x00", 2) << false << 0;
        QTest::newRow("256") << int64_le(500) + QByteArray("\x00\x01", 2) << false << 0;
        QTest::newRow("short") << int64_le(500) + QByteArray("\x01", 1) << false << 0;
        QTest::newRow("go to, short") << int64_le(500).left(7) << false << 0;
    }
    void speed_limit() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, ok);
        QFETCH(int, step);
        axis a(profile(30));
        // Payloads of 9 bytes or more go out as command 22 and shorter ones as 21, so the last row
        // exercises command 21.
        const quint8 command = payload.size() >= 9 ? 22 : 21;
        QCOMPARE(a.ask(command, payload), ok ? accepted : refused);
        QCOMPARE(int(a.b().speed), step);
        // A refused command leaves speed 0 and motion state 0.
        QCOMPARE(int(a.b().motion_state), ok ? 2 : 0);
    }

    void stop_and_reference_search() {
        axis a(profile(5));
        // A far target at speed 5 keeps the axis moving when the stop arrives.
        a.ask(21, int64_le(100000));
        a.ask(3);
        QCOMPARE(a.ask(23), accepted);
        QCOMPARE(int(a.b().motion_state), 3);
        // A stop ends with result 8 and speed 0.
        QCOMPARE(a.status(), (QVector<int>{0, 8, 1, 0}));
        const qint64 stopped_at = a.b().position;
        // A further packet does not move a stopped axis.
        a.ask(3);
        QCOMPARE(a.b().position, stopped_at);

        // Reference search sets result 1 and motion state 2 at once. After reference_search_length
        // packets plus one to stop, the axis ends at position 0 with result 3.
        QCOMPARE(a.ask(20), accepted);
        QCOMPARE(int(a.b().motion_result), 1);
        QCOMPARE(int(a.b().motion_state), 2);
        for (int i = 0; i < positioner_behaviour::reference_search_length + 1; ++i)
            a.ask(3);
        QCOMPARE(a.status(), (QVector<int>{0, 3, 1, 0}));
        QCOMPARE(a.b().position, qint64(0));
    }

    void waits_for_the_axis_select_signal_when_set() {
        axis a(profile(10, true));
        a.ask(21, int64_le(-1000));
        // With the external-signal flag set, the move stays in motion state 1 for axis_select_wait
        // packets and only then starts.
        QCOMPARE(int(a.b().motion_state), 1);
        for (int i = 0; i < positioner_behaviour::axis_select_wait; ++i)
            a.ask(3);
        QCOMPARE(int(a.b().motion_state), 2);
    }

    void refused_while_off() {
        axis a(profile(10));
        // Module state 1 means off, and while off commands 20, 21 and 23 are all refused.
        a.d.module(0).state = 1;
        for (quint8 c : {20, 21, 23})
            QCOMPARE(a.ask(c, c == 21 ? int64_le(5) : QByteArray()), refused);
        a.d.module(0).state = 0;
        // A long move started while on is ended by switching off. It finishes with result 8, as a
        // stop command would.
        a.ask(21, int64_le(5000));
        a.d.module(0).state = 1;
        a.ask(3);
        QCOMPARE(a.status(), (QVector<int>{0, 8, 1, 0})); // switched off: the axis stops
    }
};

QTEST_MAIN(test_positioner_sim)
#include "test_positioner_sim.moc"
