// The simulated device's inputs/outputs and telemetry modules as the program sees them on the wire:
// bit array lengths by version, output switching and its refusals, channel queries and unknown channels.
#include "tests/sim/modules/io.h"
#include "tests/sim/modules/telemetry.h"
#include "tests/sim/sim_device.h"

#include <QtTest>

using namespace zrb_sim;

namespace {
// One request record for the given module and command, with an empty payload by default.
request_record rec(int module, int command, const QByteArray& payload = QByteArray()) {
    return request_record{quint8(module), quint8(command), payload};
}
// The expected payloads below are written as hex text.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A device of a system module and the module under test (number 1), behaviours installed.
struct one_module {
    device dev;
    // The behaviours are installed so that the modules answer their commands.
    explicit one_module(quint16 type_word, const QVariantMap& params) : dev(profile(type_word, params)) {
        install_behaviours(dev);
    }
    static device_profile profile(quint16 type_word, const QVariantMap& params) {
        device_profile p;
        module_profile system, m;
        system.type_word = 0x0A00;
        m.type_word = type_word;
        m.values = params;
        // The order sets the numbers: the system module is 0 and the tested module is 1, the
        // number ask sends to.
        p.modules = {system, m};
        return p;
    }
    // The answer payload (and command code) to one request.
    QPair<int, QByteArray> ask(int command, const QByteArray& payload = QByteArray()) {
        QVector<request_record> out;
        // Sends one packet with one record through the device's whole packet handling, bounded by
        // serial_ceiling, and parses the answer. A parse failure, or anything other than one
        // record, gives command -1 and no payload.
        if (!parse_packet(dev.handle_packet(build_packet({rec(1, command, payload)}), serial_ceiling), out) ||
            out.size() != 1)
            return {-1, QByteArray()};
        return {out[0].command, out[0].payload};
    }
};
} // namespace

class test_io_telemetry_sim : public QObject {
    Q_OBJECT
private slots:
    void io_counts_bits_and_outputs() {
        one_module v11(0x0B03, {{"inputs", 20}, {"outputs", 6}, {"moving", false}});
        auto* io = v11.dev.behaviour_as<io_behaviour>(1);
        QVERIFY(io);
        // Bit 0 and bits 16 to 19 are set.
        io->hold_inputs(0x000F0001); // input 16 on: past what two bytes carry
        // The counts come as two bytes: 0x14 is 20 inputs and 0x06 is 6 outputs.
        QCOMPARE(v11.ask(24), qMakePair(24, hex("1406")));
        // Version 11 answers with two bytes: input 0 shows, while bits 16 to 19 do not.
        QCOMPARE(v11.ask(22), qMakePair(22, hex("0100")));
        // The payload is the output number and then the state. Output 1 is set on and accepted
        // with F0; the read that follows shows 0x02, bit 1.
        QCOMPARE(v11.ask(23, hex("0101")), qMakePair(23, hex("F0")));
        QCOMPARE(v11.ask(21), qMakePair(21, hex("0200")));
        QCOMPARE(v11.ask(23, hex("0601")), qMakePair(23, hex("01"))); // past the count
        QCOMPARE(v11.ask(23, hex("0102")), qMakePair(23, hex("01"))); // not a state
        // A request too short to hold a state is refused as well.
        QCOMPARE(v11.ask(23, hex("01")), qMakePair(23, hex("01")));
        QCOMPARE(v11.ask(23, hex("0100")), qMakePair(23, hex("F0")));
        QCOMPARE(v11.ask(21), qMakePair(21, hex("0000")));

        one_module v12(0x0C03, {{"inputs", 20}, {"outputs", 0}, {"moving", false}});
        v12.dev.behaviour_as<io_behaviour>(1)->hold_inputs(0x000F0001);
        // Version 12 sizes the array by the count: 20 inputs take 3 bytes, the third holding bits
        // 16 to 19, and 0 outputs give an empty answer.
        QCOMPARE(v12.ask(22), qMakePair(22, hex("01000F")));
        QCOMPARE(v12.ask(21), qMakePair(21, QByteArray()));
    }

    void io_inputs_move_by_themselves() {
        one_module m(0x0C03, {{"inputs", 4}, {"outputs", 1}});
        // Together with the final read, 3 × steady_packets packets are handled in all; 4 inputs at
        // version 12 fit in one byte.
        for (int i = 0; i < io_behaviour::steady_packets * 3 - 1; ++i)
            m.ask(3);
        QCOMPARE(m.ask(22), qMakePair(22, hex("03")));
    }

    void telemetry_channels() {
        const QVariantList channels{
            QVariantMap{{"name", "Температура"}, {"unit", "°C"}, {"decimals", 1}, {"value", -5}},
            QVariantMap{{"name", "Счётчик"}, {"unit", "имп"}, {"decimals", 0}, {"value", 7}, {"step", 3}}};
        one_module m(0x0A08, {{"channels", channels}});
        // The channel count.
        QCOMPARE(m.ask(20), qMakePair(20, hex("02")));
        QCOMPARE(m.ask(22, hex("00")),
                 qMakePair(22, QByteArray("\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0")));
        QCOMPARE(m.ask(23, hex("00")), qMakePair(23, QByteArray("\xB0\x43")));
        // The decimals of channel 0.
        QCOMPARE(m.ask(21, hex("00")), qMakePair(21, hex("01")));
        // The value -5 as four little-endian bytes of 0xFFFFFFFB.
        QCOMPARE(m.ask(24, hex("00")), qMakePair(24, hex("FBFFFFFF")));
        for (quint8 command : {21, 22, 23, 24}) {
            QCOMPARE(m.ask(command, hex("02")), qMakePair(command | 0x80, QByteArray())); // unknown channel
            // A request with no channel byte at all is refused the same way: the command with bit
            // 7 set and no payload.
            QCOMPARE(m.ask(command), qMakePair(command | 0x80, QByteArray()));
        }
        for (int i = 0; i < telemetry_behaviour::steady_packets; ++i)
            m.ask(3);
        // 7 plus two steps of 3 is 13, which is 0x0D in the first of four little-endian bytes.
        QCOMPARE(m.ask(24, hex("01")), qMakePair(24, hex("0D000000"))); // moved on packets 10 and 20
    }
};

QTEST_MAIN(test_io_telemetry_sim)
#include "test_io_telemetry_sim.moc"
