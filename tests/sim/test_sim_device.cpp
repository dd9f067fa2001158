/*
 * Tests the simulated device with Qt Test, starting from raw bytes on the link. It covers serial
 * frames with a CRC, TCP frames with a length header, and the frame_splitter that cuts packets out
 * of a chunked stream. It also covers packet parsing, replies to common and discovery commands,
 * per-link size ceilings, fault switches and frame schedules, module behaviours, and profiles read
 * from JSON. Most tests build a fresh device from fixture(), send it a packet made with
 * build_packet and compare the reply with another built packet, so each case reads as a pair of
 * record lists. A packet is a count byte followed by records; each record is a length byte that
 * counts itself, a module byte, a command byte and the payload. An unsupported command comes back
 * with 0x80 added.
 */
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_frame.h"
#include "tests/sim/sim_profile.h"

#include <QtTest>

using namespace zrb_sim;

// addColumn and QFETCH can only carry QVector<QByteArray> as a test data column once it is
// registered as a metatype.
Q_DECLARE_METATYPE(QVector<QByteArray>)

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals
// below only group bytes for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Module and command are cut to quint8, so a value such as 40 + 0x80 = 168 still fits in the
// command byte.
request_record rec(int module, int command, const QByteArray& payload = QByteArray()) {
    return request_record{quint8(module), quint8(command), payload};
}

// Module 0 system (2-byte block), 1 with two submodules (blocks of 4 and 3 bytes; valid states 0, 1, 2),
// 2 without submodules or block, 3 customer-specific with custom id 0x01020304.
device_profile fixture() {
    device_profile p;
    // Discovery sends multi-byte numbers low byte first, so 0x1234 goes out as 34 12 and 23 goes
    // out as 17 00.
    p.model_code = 0x1234;
    p.software_version = 23;
    p.hardware_version = 11;
    p.serial = QByteArray("SN-7");
    p.modification = QByteArray("mod");
    // Command 32 answers with the three numbers as three bytes, followed by the text padded to 17
    // bytes.
    p.version = device_profile::version_info{{{1, 2, 3}}, QByteArray("vt")};
    module_profile system;
    system.type_word = 0x0A00;
    system.settings = hex("0A00");
    module_profile sensor;
    sensor.type_word = 0x0F01;
    // The sensor starts in state 1 and accepts only 0, 1 or 2, so common_commands sees a request
    // to set 7 refused.
    sensor.state = 1;
    sensor.valid_states = {0, 1, 2};
    sensor.settings = hex("11223344");
    // Submodule types and submodule settings pair up by index; the mode, 0 at start, selects which
    // settings commands 9 and 10 reach.
    sensor.submodule_types = {0x0A00, 0x0B02};
    sensor.submodule_settings = {hex("01020304"), hex("AABBCC")};
    // io has no settings block and no submodules, so block and submodule commands on module 2 are
    // refused or unsupported.
    module_profile io;
    io.type_word = 0x0C03;
    module_profile custom;
    custom.type_word = 0x0A0D;
    // With a custom id set, command 20 on this module answers the id instead of being unsupported.
    custom.custom_id = 0x01020304;
    p.modules = {system, sensor, io, custom};
    return p;
}

// A module behaviour that answers command 40 with how many packets it has seen, and nothing else.
struct counting_behaviour : module_behaviour {
    // Returning false hands the record back to the device, which then tries its common commands;
    // returning true makes answer the reply payload.
    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        if (r.command != 40)
            return false;
        answer = QByteArray(1, char(m.values.value(QStringLiteral("ticks")).toInt()));
        return true;
    }
    // The behaviour test shows this running once per packet: an empty packet and then the packet
    // carrying command 40 make the count 2.
    void tick(module_state& m) override {
        m.values[QStringLiteral("ticks")] = m.values.value(QStringLiteral("ticks")).toInt() + 1;
    }
};

} // namespace

// QTest runs each private slot as a test case, and a slot ending in _data supplies the rows for
// the slot of the same name.
class test_sim_device : public QObject {
    Q_OBJECT

private slots:
    // --- frames ---------------------------------------------------------------------------------

    void answer_frames_byte_for_byte_data() {
        // Protocol 0 selects serial framing and 1 selects TCP; frame_splitter takes the same
        // numbers.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("frame");
        // A serial frame is F7 (address 247), the bytes 2B 01, the packet, and two CRC bytes at
        // the end.
        QTest::newRow("serial, empty packet") << 0 << hex("00") << hex("F72B010043C8");
        QTest::newRow("serial, one record") << 0 << hex("01030003") << hex("F72B0101030003 17E9");
        // The length 7 covers only what follows the header: 3 bytes F7 2B 01 plus the 4-byte
        // packet.
        QTest::newRow("tcp answer counts the bytes after the length")
            << 1 << hex("01030000") << hex("000000000007 F72B01 01030000");
    }
    void answer_frames_byte_for_byte() {
        QFETCH(int, protocol);
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, frame);
        // Both builders get address 247, so the frames below all start with F7.
        QCOMPARE(protocol == 0 ? frame::serial(247, packet) : frame::tcp_answer(0, 247, packet), frame);
    }

    void request_frames_byte_for_byte_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("serial") << 0 << hex("F72B0101030003 17E9") << hex("01030003");
        QTest::newRow("serial, empty packet") << 0 << hex("F72B010043C8") << hex("00");
        // A request length of 0x0D = 13 counts the whole frame: 6 header bytes, plus F7 2B 01,
        // plus the 4-byte packet.
        QTest::newRow("tcp request counts the whole frame")
            << 1 << hex("00000000000D F72B01 01030003") << hex("01030003");
    }
    void request_frames_byte_for_byte() {
        QFETCH(int, protocol);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, packet);
        // Serial requests use the same frame layout as answers, so for them only the splitting
        // side is checked.
        if (protocol == 1)
            QCOMPARE(frame::tcp_request(0, 247, packet), frame);
        // Fed the whole frame at once, the splitter must yield exactly one request with the packet
        // and address, leave nothing buffered and count nothing as malformed.
        frame_splitter s(protocol);
        s.feed(frame);
        frame_splitter::request r;
        QVERIFY(s.next(r));
        QCOMPARE(r.packet, packet);
        QCOMPARE(r.address, quint8(247));
        QCOMPARE(s.buffered(), 0);
        QCOMPARE(s.malformed(), 0);
    }

    // Chunks of a byte stream as they arrive, the packets cut out of them and the stretches dropped.
    void splitter_reassembles_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QVector<QByteArray>>("chunks");
        QTest::addColumn<bool>("final"); // a pause after the last chunk
        QTest::addColumn<QVector<QByteArray>>("packets");
        QTest::addColumn<int>("malformed");
        // These frames come from the code under test, so the rows check splitting; the rows above
        // pin the byte layout.
        const QByteArray a = frame::serial(247, hex("01030003"));
        const QByteArray b = frame::serial(247, hex("02030103 04000607"));
        const QByteArray ta = frame::tcp_request(7, 247, hex("01030003"));
        const QByteArray tb = frame::tcp_request(8, 247, hex("00"));
        using V = QVector<QByteArray>;
        // The cuts after byte 1 and byte 5 end the pieces inside the header and inside the packet.
        QTest::newRow("serial split in three")
            << 0 << V{a.left(1), a.mid(1, 4), a.mid(5)} << false << V{hex("01030003")} << 0;
        QTest::newRow("serial, two merged")
            << 0 << V{a + b} << false << V{hex("01030003"), hex("02030103 04000607")} << 0;
        // The two leading bytes are dropped as one malformed stretch before the frame is found.
        QTest::newRow("serial, garbage first") << 0 << V{hex("0011") + a} << false << V{hex("01030003")} << 1;
        QByteArray bad_crc = a;
        // Flipping bit 0x40 of the last CRC byte spoils frame a, and the splitter must still find
        // b directly after it.
        bad_crc[bad_crc.size() - 1] = char(bad_crc[bad_crc.size() - 1] ^ 0x40);
        QTest::newRow("serial, bad crc then a good frame")
            << 0 << V{bad_crc + b} << false << V{hex("02030103 04000607")} << 1;
        // Without a pause, six bytes of a frame stay buffered and nothing is counted as malformed.
        QTest::newRow("serial, incomplete frame waits") << 0 << V{a.left(6)} << false << V{} << 0;
        QTest::newRow("serial, incomplete frame given up after a pause")
            << 0 << V{a.left(6)} << true << V{} << 1;
        // Count 2 but one record: the records do not add up, the CRC still ends the frame.
        QTest::newRow("serial, malformed packet inside a good frame")
            << 0 << V{frame::serial(247, hex("02030003"))} << true << V{hex("02030003")} << 0;
        // The splitter passes on a CRC-framed packet it cannot parse; judging the records is left
        // to the device.
        QTest::newRow("serial, record length below 3 inside a good frame")
            << 0 << V{frame::serial(247, hex("01020003"))} << false << V{hex("01020003")} << 0;
        QTest::newRow("tcp split") << 1 << V{ta.left(5), ta.mid(5, 3), ta.mid(8)} << false
                                   << V{hex("01030003")} << 0;
        QTest::newRow("tcp, two merged") << 1 << V{ta + tb} << false << V{hex("01030003"), hex("00")} << 0;
        // A request whose length is counted as an answer's (7 instead of 13) yields no packet and
        // counts as malformed.
        QTest::newRow("tcp, length counted the answer's way")
            << 1 << V{hex("000000000007 F72B01 01030003")} << false << V{} << 1;
        // 2C in place of 2B is rejected and counted, yet tb right after it is still cut out.
        QTest::newRow("tcp, wrong function code then a good frame")
            << 1 << V{hex("00000000000D F72C01 01030003") + tb} << false << V{hex("00")} << 1;
        QTest::newRow("tcp, incomplete frame given up after a pause")
            << 1 << V{ta.left(10)} << true << V{} << 1;
    }
    void splitter_reassembles() {
        QFETCH(int, protocol);
        QFETCH(QVector<QByteArray>, chunks);
        QFETCH(bool, final);
        QFETCH(QVector<QByteArray>, packets);
        QFETCH(int, malformed);
        frame_splitter s(protocol);
        QVector<QByteArray> got;
        frame_splitter::request r;
        // Draining after each chunk, as a reader would, returns merged frames in order and split
        // frames only once they are complete.
        for (const QByteArray& c : chunks) {
            s.feed(c);
            while (s.next(r))
                got.append(r.packet);
        }
        // Passing true to next means a pause followed the data: anything incomplete is given up
        // and counted, and the buffer must end empty.
        while (final && s.next(r, true))
            got.append(r.packet);
        QCOMPARE(got, packets);
        QCOMPARE(s.malformed(), malformed);
        if (final)
            QCOMPARE(s.buffered(), 0);
    }

    void splitter_survives_noise() {
        // Random bytes with good frames between them: no crash, every good frame that follows
        // a pause is found, and the buffer never grows without bound.
        QRandomGenerator rng(1234);
        frame_splitter s(0);
        const QByteArray good = frame::serial(247, hex("01030003"));
        int found = 0;
        frame_splitter::request r;
        for (int round = 0; round < 200; ++round) {
            // Each round adds between 0 and 299 random bytes.
            QByteArray noise(int(rng.bounded(300)), '\0');
            for (char& c : noise)
                c = char(rng.bounded(256));
            s.feed(noise);
            while (s.next(r))
                ;
            while (s.next(r, true)) // the pause
                ;
            // Nothing of the noise may survive the pause, which is what keeps the buffer bounded.
            QCOMPARE(s.buffered(), 0);
            // The good frame fed after each pause must be found exactly once per round, 200 times
            // in all.
            s.feed(good);
            while (s.next(r))
                found += r.packet == hex("01030003") ? 1 : 0;
        }
        QCOMPARE(found, 200);
    }

    // --- common commands -------------------------------------------------------------------------

    void common_commands_data() {
        // Both columns hold whole packets built from record lists.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        using R = QVector<request_record>;
        // Going by the rows below, F0 accepts a set, store or load, and REF (01) refuses it.
        const QByteArray F0 = hex("F0"), REF = hex("01");
        auto packet = [](const R& r) { return build_packet(r); };
        // Each get answers the current value: sensor state 1, sensor mode 0 and system state 0.
        QTest::newRow("get state and mode")
            << packet({rec(1, 3), rec(1, 5), rec(0, 3)})
            << packet({rec(1, 3, hex("01")), rec(1, 5, hex("00")), rec(0, 3, hex("00"))});
        QTest::newRow("set state, then read it")
            << packet({rec(1, 4, hex("02")), rec(1, 3)}) << packet({rec(1, 4, F0), rec(1, 3, hex("02"))});
        // 7 is not in valid_states {0, 1, 2}, so the set is refused and the state stays 1.
        QTest::newRow("set state to a value the module does not take")
            << packet({rec(1, 4, hex("07")), rec(1, 3)}) << packet({rec(1, 4, REF), rec(1, 3, hex("01"))});
        QTest::newRow("set state without a value") << packet({rec(1, 4)}) << packet({rec(1, 4, REF)});
        // The mode is the active submodule index; after it is set to 1, command 9 reads the second
        // submodule's block AABBCC.
        QTest::newRow("set mode to the last submodule")
            << packet({rec(1, 6, hex("01")), rec(1, 5), rec(1, 9)})
            << packet({rec(1, 6, F0), rec(1, 5, hex("01")), rec(1, 9, hex("AABBCC"))});
        // Index 2 is past the two submodules, so the set is refused and the mode stays 0.
        QTest::newRow("set mode past the submodules")
            << packet({rec(1, 6, hex("02")), rec(1, 5)}) << packet({rec(1, 6, REF), rec(1, 5, hex("00"))});
        QTest::newRow("set mode on a module without submodules")
            << packet({rec(2, 6, hex("00"))}) << packet({rec(2, 6, REF)});
        // A settings write must match the block length exactly, 4 bytes here; a shorter or longer
        // write is refused and the block is kept.
        QTest::newRow("settings at their exact length")
            << packet({rec(1, 8, hex("55667788")), rec(1, 7)})
            << packet({rec(1, 8, F0), rec(1, 7, hex("55667788"))});
        QTest::newRow("settings one byte short") << packet({rec(1, 8, hex("556677")), rec(1, 7)})
                                                 << packet({rec(1, 8, REF), rec(1, 7, hex("11223344"))});
        QTest::newRow("settings one byte long")
            << packet({rec(1, 8, hex("5566778899"))}) << packet({rec(1, 8, REF)});
        // An empty block reads back as an empty payload, and writing to it is refused.
        QTest::newRow("module without a block")
            << packet({rec(2, 7), rec(2, 8)}) << packet({rec(2, 7), rec(2, 8, REF)});
        // The active submodule 0 has a 4-byte block, so the 3-byte write is refused.
        QTest::newRow("submodule settings of the active submodule")
            << packet({rec(1, 10, hex("05060708")), rec(1, 9), rec(1, 10, hex("050607"))})
            << packet({rec(1, 10, F0), rec(1, 9, hex("05060708")), rec(1, 10, REF)});
        // Reading submodule settings on a module without submodules is unsupported (9 + 0x80 =
        // 0x89), while the write is only refused.
        QTest::newRow("submodule settings without submodules")
            << packet({rec(2, 9), rec(2, 10, hex("00"))}) << packet({rec(2, 0x89), rec(2, 10, REF)});
        // Store (11) saves the settings and the mode; after zeroing the block and picking
        // submodule 1, load (12) brings back 11223344 and mode 0.
        QTest::newRow("store, change, load back")
            << packet({rec(1, 11), rec(1, 8, hex("00000000")), rec(1, 6, hex("01")), rec(1, 12), rec(1, 7),
                       rec(1, 5)})
            << packet({rec(1, 11, F0), rec(1, 8, F0), rec(1, 6, F0), rec(1, 12, F0),
                       rec(1, 7, hex("11223344")), rec(1, 5, hex("00"))});
        // Load with nothing stored restores the profile's values, here the first submodule's
        // 01020304.
        QTest::newRow("load without store gives the start values")
            << packet({rec(1, 10, hex("00000000")), rec(1, 12), rec(1, 9)})
            << packet({rec(1, 10, F0), rec(1, 12, F0), rec(1, 9, hex("01020304"))});
        // An unknown command is answered with 0x80 added and no payload.
        QTest::newRow("unknown command") << packet({rec(2, 40, hex("01"))}) << packet({rec(2, 40 + 0x80)});
        // Module 9 does not exist, so its record is left out and the answer's count falls to one.
        QTest::newRow("module past the end gets no answer")
            << packet({rec(9, 3), rec(0, 3)}) << packet({rec(0, 3, hex("00"))});
        // A packet with count 0 gets a count-0 packet back.
        QTest::newRow("empty request") << hex("00") << hex("00");
    }
    void common_commands() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        // A fresh device per row keeps stored values and faults from leaking between rows.
        device d(fixture());
        // Comparing as spaced hex makes a failing row print readable bytes.
        QCOMPARE(d.handle_packet(request, serial_ceiling).toHex(' '), answer.toHex(' '));
        QVector<request_record> records;
        QVERIFY(parse_packet(request, records));
        // received() logs every parsed request record, including one that got no answer, such as
        // the module 9 record.
        QCOMPARE(d.received(), records);
        QCOMPARE(d.malformed(), 0);
    }

    // --- discovery -------------------------------------------------------------------------------

    void discovery_answers_data() {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("answer_command");
        QTest::addColumn<QByteArray>("answer");
        // 0x1234 is sent low byte first, as 34 12.
        QTest::newRow("model code") << 0 << 21 << QByteArray() << 21 << hex("3412");
        QTest::newRow("hardware version") << 0 << 22 << QByteArray() << 22 << hex("0B00");
        QTest::newRow("software version") << 0 << 23 << QByteArray() << 23 << hex("1700");
        // The serial is padded with zeros to 15 bytes; SN-7 is 4 bytes, so 11 zeros follow.
        QTest::newRow("serial, 15 bytes zero padded")
            << 0 << 24 << QByteArray() << 24 << QByteArray("SN-7").append(QByteArray(11, '\0'));
        QTest::newRow("modification, 100 bytes")
            << 0 << 31 << QByteArray() << 31 << QByteArray("mod").append(QByteArray(97, '\0'));
        // The answer is 3 number bytes, then the text padded to 17 bytes: vt followed by 15 zeros.
        QTest::newRow("version, 3 numbers and 17 bytes of text")
            << 0 << 32 << QByteArray() << 32 << hex("010203").append("vt").append(QByteArray(15, '\0'));
        // Command 20 on module 0 gives the module count, four in the fixture.
        QTest::newRow("module count") << 0 << 20 << QByteArray() << 20 << hex("04");
        // Module 1's type word 0x0F01, low byte first.
        QTest::newRow("type word") << 1 << 0 << QByteArray() << 0 << hex("010F");
        QTest::newRow("submodule count") << 1 << 1 << QByteArray() << 1 << hex("02");
        QTest::newRow("submodule count, none") << 2 << 1 << QByteArray() << 1 << hex("00");
        // The payload is the submodule index; index 1 is 0x0B02.
        QTest::newRow("submodule type") << 1 << 2 << hex("01") << 2 << hex("020B");
        // An index past the end and a missing index both give 2 + 0x80 with an empty payload.
        QTest::newRow("submodule type past the end") << 1 << 2 << hex("02") << 0x82 << QByteArray();
        QTest::newRow("submodule type without an index") << 1 << 2 << QByteArray() << 0x82 << QByteArray();
        // Custom id 0x01020304, low byte first.
        QTest::newRow("custom id") << 3 << 20 << QByteArray() << 20 << hex("04030201");
        // Command 20 on a module that is neither module 0 nor has a custom id is unsupported: 20 +
        // 0x80 = 0x94.
        QTest::newRow("20 on an ordinary module") << 2 << 20 << QByteArray() << 0x94 << QByteArray();
        // Device-wide queries belong to module 0, so 21 on module 1 gives 0x95.
        QTest::newRow("device query on another module") << 1 << 21 << QByteArray() << 0x95 << QByteArray();
    }
    void discovery_answers() {
        QFETCH(int, module);
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(int, answer_command);
        QFETCH(QByteArray, answer);
        device d(fixture());
        QCOMPARE(d.handle_packet(build_packet({rec(module, command, payload)}), serial_ceiling),
                 build_packet({rec(module, answer_command, answer)}));
    }

    void not_supported_items_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("model code") << 21;
        QTest::newRow("hardware version") << 22;
        QTest::newRow("software version") << 23;
        QTest::newRow("serial") << 24;
        QTest::newRow("modification") << 31;
        QTest::newRow("version") << 32;
    }
    // With the optional item reset, the query is answered as command + 0x80 with no payload.
    void not_supported_items() {
        QFETCH(int, command);
        device_profile p = fixture();
        p.model_code.reset();
        p.hardware_version.reset();
        p.software_version.reset();
        p.serial.reset();
        p.modification.reset();
        p.version.reset();
        device d(p);
        QCOMPARE(d.handle_packet(build_packet({rec(0, command)}), serial_ceiling),
                 build_packet({rec(0, command + 0x80)}));
    }

    // --- what a link can carry -------------------------------------------------------------------

    void ceilings_data() {
        QTest::addColumn<int>("block"); // settings block of module 0
        QTest::addColumn<int>("ceiling");
        QTest::addColumn<bool>("fits");
        // One record of block + 3 bytes after the count byte.
        QTest::newRow("serial, 250 exactly") << 246 << serial_ceiling << true;
        QTest::newRow("serial, one over") << 247 << serial_ceiling << false;
        QTest::newRow("usb, 250 exactly") << 246 << usb_ceiling << true;
        QTest::newRow("usb, one over") << 247 << usb_ceiling << false;
        // The TCP ceiling is 4 lower: 242 + 4 = 246.
        QTest::newRow("tcp protocol 1, 246 exactly") << 242 << tcp_ceiling << true;
        QTest::newRow("tcp protocol 1, one over") << 243 << tcp_ceiling << false;
        // A 251-byte block makes a 254-byte record and a 255-byte packet.
        QTest::newRow("largest record in a 255-byte packet") << 251 << 255 << true;
    }
    void ceilings() {
        QFETCH(int, block);
        QFETCH(int, ceiling);
        QFETCH(bool, fits);
        device_profile p = fixture();
        // Filling with 0x5A makes the big record easy to spot in a failure.
        p.modules[0].settings = QByteArray(block, '\x5A');
        device d(p);
        // The big record first: when it is left out, the small ones after it still go.
        const QByteArray answer = d.handle_packet(build_packet({rec(0, 7), rec(1, 3), rec(0, 3)}), ceiling);
        // However the answer is cut, it must stay within the ceiling and still parse.
        QVERIFY(answer.size() <= ceiling);
        QVector<request_record> got;
        QVERIFY(parse_packet(answer, got));
        QVector<request_record> expected{rec(1, 3, hex("01")), rec(0, 3, hex("00"))};
        // The two small answers take 4 bytes each, 8 in all. With the big record the packet is 1 +
        // block + 3 bytes; block 246 on serial makes 250, the ceiling itself, so only the big
        // record goes. With 247 the big record would make 251, so it is left out and the two small
        // records go.
        if (fits && 1 + block + 3 + 8 <= ceiling)
            expected.prepend(rec(0, 7, QByteArray(block, '\x5A')));
        else if (fits)
            expected = {rec(0, 7, QByteArray(block, '\x5A'))}; // the big one fills the packet
        QCOMPARE(got, expected);
    }

    // --- bad input -------------------------------------------------------------------------------

    void malformed_packets_data() {
        QTest::addColumn<QByteArray>("packet");
        // Not even a count byte.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("count without records") << hex("01");
        // Length 2 is below the 3 bytes taken by length, module and command.
        QTest::newRow("record length below 3") << hex("01020003");
        // Length 5, but only 4 bytes are left.
        QTest::newRow("record running past the end") << hex("0105000301");
        QTest::newRow("fewer records than counted") << hex("0203000303000503");
        QTest::newRow("bytes after the last record") << hex("0103000300");
        // Count 1 and a record of length 255 that matches its data, making 256 bytes in all; only
        // the total size is wrong.
        QTest::newRow("longer than 255 bytes") << hex("01").append(char(255)).append(QByteArray(254, '\0'));
    }
    void malformed_packets() {
        QFETCH(QByteArray, packet);
        device d(fixture());
        // A malformed packet gets no answer, is counted once and adds nothing to received().
        QCOMPARE(d.handle_packet(packet, serial_ceiling), QByteArray());
        QCOMPARE(d.malformed(), 1);
        QVERIFY(d.received().isEmpty());
        // The device goes on answering.
        QCOMPARE(d.handle_packet(hex("01030003"), serial_ceiling), hex("0104000300"));
    }

    // --- fault switches --------------------------------------------------------------------------

    void record_faults_hit_only_matching_records() {
        device d(fixture());
        // set_fault takes the kind, module, command and a count of answers; here refuse hits only
        // module 1 command 4, and only once.
        d.set_fault(fault::refuse, 1, 4, 1);
        // With no count given, this fault stays until cleared.
        d.set_fault(fault::wrong_length, 0, 3);
        d.set_fault(fault::no_answer, 1, 5);
        const QByteArray request = build_packet({rec(1, 4, hex("00")), rec(1, 3), rec(0, 3), rec(1, 5)});
        // Refused: not carried out. Wrong length: one byte more. No answer: left out.
        QCOMPARE(d.handle_packet(request, serial_ceiling),
                 build_packet({rec(1, 4, hex("01")), rec(1, 3, hex("01")), rec(0, 3, hex("0000"))}));
        // The refused set was not carried out.
        QCOMPARE(d.module(1).state, quint8(1));
        // The refusal was for one answer only; the others stay.
        QCOMPARE(d.handle_packet(request, serial_ceiling),
                 build_packet({rec(1, 4, hex("F0")), rec(1, 3, hex("00")), rec(0, 3, hex("0000"))}));
        // clear_faults drops the remaining wrong_length and no_answer switches.
        d.clear_faults();
        QCOMPARE(d.handle_packet(build_packet({rec(0, 3), rec(1, 5)}), serial_ceiling),
                 build_packet({rec(0, 3, hex("00")), rec(1, 5, hex("00"))}));
    }

    void no_answer_drops_the_whole_answer() {
        device d(fixture());
        // -1 for module and command matches any record, and count 2 silences the next two packets
        // whole.
        d.set_fault(fault::no_answer, -1, -1, 2);
        QCOMPARE(d.handle_packet(build_packet({rec(0, 4, hex("01"))}), serial_ceiling), QByteArray());
        QCOMPARE(d.module(0).state, quint8(1)); // carried out, only the answer is lost
        // The empty packet is the second silenced answer.
        QCOMPARE(d.handle_packet(hex("00"), serial_ceiling), QByteArray());
        // The switch is used up, so the count-0 packet is answered again.
        QCOMPARE(d.handle_packet(hex("00"), serial_ceiling), hex("00"));
        // A packet whose only records are all silenced sends nothing either.
        d.set_fault(fault::no_answer, 2);
        // When every record is dropped, nothing is sent, not even a count-0 packet.
        QCOMPARE(d.handle_packet(build_packet({rec(2, 3), rec(2, 5)}), serial_ceiling), QByteArray());
        // Silenced answers do not count as malformed.
        QCOMPARE(d.malformed(), 0);
    }

    void wrong_length_shortens_a_full_record() {
        device_profile p = fixture();
        // A 251-byte block fills a 255-byte packet exactly, so the fault cannot add a byte; it
        // cuts one off instead, leaving 250.
        p.modules[0].settings = QByteArray(251, '\x01');
        device d(p);
        // With no module, command or count, the fault hits every record until cleared.
        d.set_fault(fault::wrong_length);
        QCOMPARE(d.handle_packet(build_packet({rec(0, 7)}), 255),
                 build_packet({rec(0, 7, QByteArray(250, '\x01'))}));
    }

    void frame_faults_are_reported_for_matching_frames_data() {
        QTest::addColumn<int>("kind");
        // Rows are named with fault_name, the same names that fault_names_round_trip checks.
        for (fault f : {fault::late, fault::duplicate, fault::bad_crc, fault::split, fault::wrong_address})
            QTest::newRow(qPrintable(fault_name(f))) << int(f);
    }
    void frame_faults_are_reported_for_matching_frames() {
        QFETCH(int, kind);
        const fault f = fault(kind);
        device d(fixture());
        // The fault matches frames whose request has a record for module 1 command 7, for two
        // answers.
        d.set_fault(f, 1, 7, 2);
        // Picks the frame_effects flag that belongs to the fault under test.
        auto effect = [f](const frame_effects& fx) {
            return f == fault::late        ? fx.late
                   : f == fault::duplicate ? fx.duplicate
                   : f == fault::bad_crc   ? fx.bad_crc
                   : f == fault::split     ? fx.split
                                           : fx.wrong_address;
        };
        frame_effects fx;
        const QByteArray other = build_packet({rec(1, 3), rec(0, 7)});
        const QByteArray matching = build_packet({rec(0, 3), rec(1, 7)});
        // other holds module 1 command 3 and module 0 command 7, but not the pair 1/7, so no flag
        // is set.
        QCOMPARE(d.process(other, serial_ceiling, fx),
                 build_packet({rec(1, 3, hex("01")), rec(0, 7, hex("0A00"))}));
        // fx is reused across calls; the check after the third call shows that process clears it
        // each time.
        QVERIFY(!fx.any());
        // The answer itself is whole; the link layer does the damage.
        QCOMPARE(d.process(matching, serial_ceiling, fx),
                 build_packet({rec(0, 3, hex("00")), rec(1, 7, hex("11223344"))}));
        // The matching frame sets the flag for this fault.
        QVERIFY(effect(fx));
        d.process(matching, serial_ceiling, fx);
        QVERIFY(effect(fx));
        d.process(matching, serial_ceiling, fx); // used up after two answers
        QVERIFY(!fx.any());
    }

    void frame_schedule_hits_the_nth_answer() {
        device d(fixture());
        QVector<quint64> asked;
        // The schedule is asked with a 0-based index once per well-formed request frame and may
        // return a fault for that answer.
        d.set_frame_schedule([&asked](quint64 index) -> std::optional<fault> {
            asked.append(index);
            if (index == 1)
                return fault::no_answer;
            if (index == 2)
                return fault::refuse;
            if (index == 3)
                return fault::split;
            return std::nullopt;
        });
        const QByteArray request = build_packet({rec(0, 3), rec(1, 4, hex("00"))});
        frame_effects fx;
        // Index 0 gets no fault, so the answer is normal.
        QCOMPARE(d.process(request, serial_ceiling, fx),
                 build_packet({rec(0, 3, hex("00")), rec(1, 4, hex("F0"))}));
        d.module(1).state = 1;
        // Index 1, no_answer: nothing is sent, yet the set state is carried out.
        QCOMPARE(d.process(request, serial_ceiling, fx), QByteArray());
        QCOMPARE(d.module(1).state, quint8(0));
        d.module(1).state = 1;
        // Index 2, refuse: every record in the frame answers REF 01, and the state stays 1.
        QCOMPARE(d.process(request, serial_ceiling, fx),
                 build_packet({rec(0, 3, hex("01")), rec(1, 4, hex("01"))}));
        QCOMPARE(d.module(1).state, quint8(1));
        // Record faults set no frame effects.
        QVERIFY(!fx.any());
        d.process(request, serial_ceiling, fx);
        // Index 3 has the split effect.
        QVERIFY(fx.split);
        // A malformed packet takes an index too: the schedule counts request frames.
        d.process(hex("05"), serial_ceiling, fx);
        d.process(request, serial_ceiling, fx);
        // Index 4 went to the malformed packet without asking the schedule, and frames() counts
        // all six.
        QCOMPARE(asked, (QVector<quint64>{0, 1, 2, 3, 5}));
        QCOMPARE(d.frames(), quint64(6));
    }

    void fault_names_round_trip() {
        // The loop relies on fault values running from 0 up to wrong_address with no gaps.
        for (int i = 0; i <= int(fault::wrong_address); ++i) {
            fault f;
            QVERIFY(fault_from_name(fault_name(fault(i)), f));
            QCOMPARE(int(f), i);
        }
        fault f;
        // An unknown name is rejected.
        QVERIFY(!fault_from_name(QStringLiteral("slow"), f));
    }

    // --- module behaviours -----------------------------------------------------------------------

    void behaviour_answers_its_module_type_first() {
        device d(fixture());
        // The behaviour is keyed by type code 3, the low byte of module 2's type word 0x0C03;
        // module 1 has type code 1 and is untouched.
        d.set_behaviour(3, std::make_shared<counting_behaviour>());
        // This packet gives the first tick, and the next packet brings the count to 2.
        d.handle_packet(hex("00"), serial_ceiling);
        // Its own command on its type; the common commands fall through; other types are untouched.
        QCOMPARE(d.handle_packet(build_packet({rec(2, 40), rec(2, 3), rec(1, 40)}), serial_ceiling),
                 build_packet({rec(2, 40, hex("02")), rec(2, 3, hex("00")), rec(1, 40 + 0x80)}));
        // Passing nullptr removes the behaviour, so command 40 is unknown again.
        d.set_behaviour(3, nullptr);
        QCOMPARE(d.handle_packet(build_packet({rec(2, 40)}), serial_ceiling),
                 build_packet({rec(2, 40 + 0x80)}));
    }

    // --- profiles --------------------------------------------------------------------------------

    void demo_profile() {
        const device_profile p = device_profile::demo();
        // Modules join the demo as they are built; these come first and the unknown one last.
        const QVector<int> types{0, 1, 3, 12};
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(int(p.modules.at(i).type_code()), types.at(i));
        // The last module's type code is 20.
        QCOMPARE(int(p.modules.last().type_code()), 20);
        // type_code is the low byte of the type word; module 1's submodules all have 0x0A in the
        // high byte and codes 0 to 4.
        QCOMPARE(p.modules.at(1).submodule_types, (QVector<quint16>{0x0A00, 0x0A01, 0x0A02, 0x0A03, 0x0A04}));
        QCOMPARE(p.modules.at(1).settings.size(), 39);
        QCOMPARE(p.modules.at(1).submodule_settings.at(1).size(), 11);
        QCOMPARE(p.modules.at(3).settings.size(), 232);
        QVERIFY(p.modules.at(2).settings.isEmpty());
        QVERIFY(p.serial && !p.serial->isEmpty());
        QVERIFY(p.modification && p.version);
        // What the program will show: a whole discovery of it over the device logic.
        device d(p);
        // The module count equals the profile's size, module 1 reports five submodules, and index
        // 2 is 0x0A02.
        QCOMPARE(d.handle_packet(build_packet({rec(0, 20), rec(1, 1), rec(1, 2, hex("02"))}), serial_ceiling),
                 build_packet({rec(0, 20, QByteArray(1, char(p.modules.size()))), rec(1, 1, hex("05")),
                               rec(1, 2, hex("020A"))}));
    }

    void profile_json() {
        // Settings may be an array of hex strings joined in order, with either case and spaces
        // allowed; "not supported" makes an item absent.
        const QByteArray json = R"({
            "model_code": 41, "software_version": "not supported", "serial": "X1",
            "modification": "not supported", "version": "not supported",
            "modules": [
              { "type": 13, "version": 11, "custom_id": 72031, "state": 2, "valid_states": [0, 2],
                "settings": ["0a 0B", " ff"],
                "submodules": [ { "type": 4, "settings": "01" }, { "type": 7, "version": 20 } ] }
            ] })";
        device_profile p;
        QString error;
        QVERIFY2(device_profile::from_json(json, p, &error), qPrintable(error));
        QCOMPARE(p.model_code, std::optional<quint16>(41));
        QVERIFY(!p.software_version);
        QCOMPARE(p.hardware_version, std::optional<quint16>(10)); // not given: the default
        QCOMPARE(p.serial, std::optional<QByteArray>("X1"));
        QVERIFY(!p.modification && !p.version);
        const module_profile& m = p.modules.at(0);
        // Type 13 with version 11 gives 0x0B0D, with the version in the high byte.
        QCOMPARE(m.type_word, quint16(0x0B0D));
        QCOMPARE(m.custom_id, quint32(72031));
        QCOMPARE(m.state, quint8(2));
        QCOMPARE(m.valid_states, (QVector<quint8>{0, 2}));
        QCOMPARE(m.settings, hex("0A0BFF"));
        // A submodule without a version gets the default 10, so type 4 gives 0x0A04; version 20
        // with type 7 gives 0x1407.
        QCOMPARE(m.submodule_types, (QVector<quint16>{0x0A04, 0x1407}));
        // A submodule without settings gets an empty block.
        QCOMPARE(m.submodule_settings, (QVector<QByteArray>{hex("01"), QByteArray()}));
    }

    void profile_errors_data() {
        QTest::addColumn<QByteArray>("json");
        // where is how the error message must begin: the JSON path of the bad item, or offset for
        // a parse error.
        QTest::addColumn<QString>("where");
        QTest::newRow("not JSON") << QByteArray("{ modules: ") << "offset";
        QTest::newRow("no modules") << QByteArray(R"({ "model_code": 1 })") << "modules";
        // 65536 is one past the largest quint16.
        QTest::newRow("number too big")
            << QByteArray(R"({ "model_code": 65536, "modules": [] })") << "model_code";
        QTest::newRow("fraction") << QByteArray(R"({ "hardware_version": 1.5, "modules": [] })")
                                  << "hardware_version";
        // 16 characters, one more than the 15 bytes the serial answer carries.
        QTest::newRow("serial too long")
            << QByteArray(R"({ "serial": "0123456789ABCDEF", "modules": [] })") << "serial";
        // 18 characters against the 17-byte text field.
        QTest::newRow("version text too long")
            << QByteArray(
                   R"({ "version": { "numbers": [1,2,3], "text": "0123456789ABCDEFG!" }, "modules": [] })")
            << "version.text";
        QTest::newRow("two version numbers")
            << QByteArray(R"({ "version": { "numbers": [1,2] }, "modules": [] })") << "version.numbers";
        QTest::newRow("module without type")
            << QByteArray(R"({ "modules": [ { "version": 10 } ] })") << "modules[0]";
        QTest::newRow("not a hex digit")
            << QByteArray(R"({ "modules": [ { "type": 0, "settings": "0G" } ] })") << "modules[0].settings";
        QTest::newRow("odd hex digits")
            << QByteArray(R"({ "modules": [ { "type": 0, "settings": "012" } ] })") << "modules[0].settings";
        // 252 bytes, one more than the 251 that fit a 255-byte packet.
        QTest::newRow("block too long for a record")
            << (QByteArray(R"({ "modules": [ { "type": 0, "settings": ")") + QByteArray(252, 'A').toHex() +
                QByteArray(R"(" } ] })"))
            << "modules[0].settings";
        QTest::newRow("bad submodule")
            << QByteArray(R"({ "modules": [ { "type": 1, "submodules": [ 5 ] } ] })")
            << "modules[0].submodules[0]";
    }
    void profile_errors() {
        QFETCH(QByteArray, json);
        QFETCH(QString, where);
        device_profile p;
        // Preset so the test can see that a failed read leaves the profile as it was.
        p.model_code = 77;
        QString error;
        QVERIFY(!device_profile::from_json(json, p, &error));
        // QVERIFY2 prints the error text if the check fails.
        QVERIFY2(error.startsWith(where), qPrintable(error));
        QCOMPARE(p.model_code, std::optional<quint16>(77)); // untouched
    }

    void profile_file_missing() {
        device_profile p;
        QString error;
        // A missing file must fail, and the error must name the path.
        QVERIFY(!device_profile::load(QStringLiteral("/nonexistent/profile.json"), p, &error));
        QVERIFY(error.contains(QStringLiteral("/nonexistent/profile.json")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(test_sim_device)
#include "test_sim_device.moc"
