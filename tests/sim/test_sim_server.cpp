/*
 * Tests the simulated device and its servers by their bytes on the wire. Most tests build a device
 * from small_profile, start an in-process tcp_server or pty_server on it, and connect with
 * tcp_client or with the program's link_com. Requests are built with build_packet and the frame::
 * helpers. The tests compare what comes back byte for byte, then check the device's received()
 * request list and its malformed() counter. Fault tests set a fault on the device before the first
 * request. The last tests run the built executable through sim_process: they read its port or pty
 * path from standard output, or check that bad options exit with code 2.
 */
#include "link/link_com.h"
#include "link/serial_frame.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_frame.h"
#include "tests/sim/sim_server.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace zrb_sim;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals
// below only group the bytes for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Module and command are narrowed to quint8, so values above 255 wrap; the payload defaults to
// empty.
request_record rec(int module, int command, const QByteArray& payload = QByteArray()) {
    return request_record{quint8(module), quint8(command), payload};
}

// Module 0 on (a 2-byte block), module 1 off with two submodules.
device_profile small_profile() {
    device_profile p;
    module_profile system;
    system.type_word = 0x0A00;
    system.settings = hex("0A00");
    module_profile sensor;
    sensor.type_word = 0x0A01;
    sensor.state = 1;
    sensor.submodule_types = {0x0A00, 0x0A01};
    // Module 1 carries two submodule type words and a settings block for each, given as two lists
    // in the same order.
    sensor.submodule_settings = {hex("01020304"), hex("AABBCC")};
    p.modules = {system, sensor};
    return p;
}

// A client that plays the program's side of a TCP link with raw bytes.
struct tcp_client {
    QTcpSocket socket;
    // Bytes read so far; take adds to it while waiting and empties it when it returns.
    QByteArray got;

    bool connect_to(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Returns false after 2000 ms without a connection, so the caller's QVERIFY fails instead
        // of hanging.
        return socket.waitForConnected(2000);
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        // flush writes the buffer at once, so two send calls leave as two separate writes; the
        // split-request tests depend on this.
        socket.flush();
    }
    // Everything that arrives until `expected` bytes are in (or 2 s pass), then a short quiet spell.
    QByteArray take(int expected) {
        // At most 400 rounds of 5 ms, about 2 s. qWait runs the event loop, so the socket can take
        // in data between rounds. With expected 0 the loop is skipped and only the 20 ms quiet
        // spell below runs, which is how the tests check that nothing was answered.
        for (int i = 0; i < 400 && got.size() < expected; ++i) {
            QTest::qWait(5);
            got += socket.readAll();
        }
        // Bytes beyond `expected` are kept rather than dropped, so a duplicated or stray answer
        // makes the comparison fail instead of passing unseen.
        QTest::qWait(20);
        got += socket.readAll();
        const QByteArray out = got;
        got.clear();
        return out;
    }
};

// The executable, started for one test and killed at its end.
struct sim_process {
    QProcess process;
    // Standard output collected so far; the pattern is matched against all of it, and it serves as
    // the failure message in QVERIFY2.
    QByteArray out;

    // Starts it and waits for the line that `pattern` matches.
    QRegularExpressionMatch start(const QStringList& arguments, const QString& pattern) {
        process.start(QStringLiteral(ZRB_SIM_DEVICE_EXE), arguments);
        const QRegularExpression re(pattern);
        QRegularExpressionMatch m;
        // If the process does not start within 5 s, the returned match is empty and hasMatch() is
        // false.
        if (!process.waitForStarted(5000))
            return m;
        // Up to 100 waits of 100 ms. Matching the whole collected text, not just the latest read,
        // still finds a line that arrived in two pieces.
        for (int i = 0; i < 100 && !m.hasMatch(); ++i) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            m = re.match(QString::fromLocal8Bit(out));
        }
        return m;
    }
    ~sim_process() {
        // Kills the process only while it still runs, and waits so that QProcess is not destroyed
        // with its child alive.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class test_sim_server : public QObject {
    Q_OBJECT

private slots:
    // Protocol 1 framing with two requests on one connection: one hand-written as raw bytes, one
    // built with frame::tcp_request.
    void tcp_protocol_1_example_byte_for_byte() {
        device d(small_profile());
        tcp_server server(d, 1);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        c.send(hex("00000000000D F72B01 01030003"));
        QCOMPARE(c.take(14).toHex(' '), hex("000000000008 F72B01 0104000300").toHex(' '));
        // The transaction number comes back; the request's length counts the whole frame.
        c.send(frame::tcp_request(0x1234, 247, build_packet({rec(1, 3)})));
        // The answer begins with 1234, the transaction number given to frame::tcp_request.
        QCOMPARE(c.take(14), hex("123400000008 F72B01 0104010301"));
        // Both requests used the single connection opened above.
        QCOMPARE(server.connections(), 1);
        // The device keeps each request record it handled, in arrival order.
        QCOMPARE(d.received(), (QVector<request_record>{rec(0, 3), rec(1, 3)}));
    }

    // Protocol 0 framing: one request written in two pieces, then two requests written as one
    // block.
    void tcp_protocol_0_split_and_merged_requests() {
        device d(small_profile());
        tcp_server server(d, 0);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        const QByteArray r1 = frame::serial(247, build_packet({rec(0, 3)}));
        const QByteArray r2 = frame::serial(247, build_packet({rec(1, 5)}));
        // The first four bytes go alone, and the rest follows 20 ms later. The server has to wait
        // for the rest; malformed() staying 0 at the end shows it did not reject the fragment.
        c.send(r1.left(4));
        QTest::qWait(20);
        c.send(r1.mid(4));
        const QByteArray a1 = c.take(10);
        // The parse output buffer; 255 bytes is the size used for received packets throughout
        // these tests.
        quint8 area[255];
        // What the program's own frame check makes of it.
        QCOMPARE(serial_frame::parse(reinterpret_cast<const quint8*>(a1.constData()), a1.size(), 247, area),
                 5);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(area), 5), hex("0104000300"));
        // Both requests in a single write; the server must find the boundary between them.
        c.send(r1 + r2);
        // Two separate serial frames come back, in request order.
        QCOMPARE(c.take(18), frame::serial(247, hex("01040003 00")) + frame::serial(247, hex("01040105 00")));
        QCOMPARE(d.malformed(), 0);
    }

    // What each fault puts on the wire for two requests in a row (protocol 0).
    void frame_faults_on_the_wire_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // The clean answers: each echoes its request's module and command with the one-byte
        // payload 00.
        const QByteArray a1 = frame::serial(247, build_packet({rec(0, 3, hex("00"))}));
        const QByteArray a2 = frame::serial(247, build_packet({rec(1, 5, hex("00"))}));
        QByteArray bad_crc = a1;
        // Inverts every bit of the second-to-last byte of the clean first answer.
        bad_crc[bad_crc.size() - 2] = char(quint8(bad_crc[bad_crc.size() - 2]) ^ 0xFF);
        // Integer division rounds down, so for an odd size the second part gets the extra byte.
        const int half = a1.size() / 2;
        QTest::newRow("none") << QString() << a1 << a2;
        // Nothing comes for the first request, and the second is answered normally.
        QTest::newRow("no_answer") << "no_answer" << QByteArray() << a2;
        // The first answer is held back and goes out just ahead of the second answer.
        QTest::newRow("late") << "late" << QByteArray() << a1 + a2;
        // The first answer arrives twice.
        QTest::newRow("duplicate") << "duplicate" << a1 + a1 << a2;
        QTest::newRow("bad_crc") << "bad_crc" << bad_crc << a2;
        // Only half of the first answer arrives at first; the rest comes glued to the front of the
        // second answer.
        QTest::newRow("split") << "split" << a1.left(half) << a1.mid(half) + a2;
        QTest::newRow("wrong_address")
            << "wrong_address" << frame::serial(248, build_packet({rec(0, 3, hex("00"))})) << a2;
        // The first answer carries two payload bytes instead of one.
        QTest::newRow("wrong_length")
            << "wrong_length" << frame::serial(247, build_packet({rec(0, 3, hex("0000"))})) << a2;
        // The first answer carries 01 where the clean answer has 00.
        QTest::newRow("refuse") << "refuse" << frame::serial(247, build_packet({rec(0, 3, hex("01"))})) << a2;
    }
    void frame_faults_on_the_wire() {
        QFETCH(QString, fault);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        device d(small_profile());
        // The "none" row has an empty name and sets no fault, which gives the clean baseline.
        if (!fault.isEmpty()) {
            zrb_sim::fault f;
            QVERIFY(fault_from_name(fault, f));
            d.set_fault(f, 0, 3, 1); // only the first request asks module 0 for its state
        }
        tcp_server server(d, 0);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        c.send(frame::serial(247, build_packet({rec(0, 3)})));
        // Comparing spaced hex text gives a readable difference on failure. For an empty
        // expectation, take waits only the quiet spell, which proves nothing came back.
        QCOMPARE(c.take(first.size()).toHex(' '), first.toHex(' '));
        // The second request asks module 1 with command 5, so the fault set above does not apply
        // to it.
        c.send(frame::serial(247, build_packet({rec(1, 5)})));
        QCOMPARE(c.take(second.size()).toHex(' '), second.toHex(' '));
    }

    void held_answer_goes_out_without_a_next_request() {
        device d(small_profile());
        d.set_fault(fault::late);
        tcp_server server(d, 1);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        c.send(frame::tcp_request(1, 247, build_packet({rec(0, 3)})));
        // Nothing has arrived after 30 ms, so the answer really is being held back.
        QTest::qWait(30);
        QCOMPARE(c.socket.readAll(), QByteArray());
        // No second request is sent. The held answer arrives by itself within take's 2 s wait and
        // carries transaction number 1.
        QCOMPARE(c.take(14), hex("000100000008 F72B01 0104000300"));
    }

    // The program's serial link on the pseudo-terminal, one poll tick after another: what it makes
    // of each fault. A late or split answer also spoils the answer after it (the link reads
    // whatever has arrived as one frame).
    void program_link_over_pty_data() {
        // For each fault, whether link.receive yields the 5-byte answer for the first and for the
        // second poll.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::newRow("none") << QString() << true << true;
        QTest::newRow("no_answer") << "no_answer" << false << true;
        QTest::newRow("late") << "late" << false << false;
        QTest::newRow("duplicate") << "duplicate" << false << true;
        QTest::newRow("bad_crc") << "bad_crc" << false << true;
        QTest::newRow("split") << "split" << false << false;
        QTest::newRow("wrong_address") << "wrong_address" << false << true;
    }
    void program_link_over_pty() {
        QFETCH(QString, fault);
        QFETCH(bool, first);
        QFETCH(bool, second);
        device d(small_profile());
        if (!fault.isEmpty()) {
            zrb_sim::fault f;
            QVERIFY(fault_from_name(fault, f));
            d.set_fault(f, -1, -1, 1);
        }
        pty_server server(d);
        QVERIFY(server.open());
        // The pseudo-terminal's device path, which link_com opens like a serial port.
        QVERIFY(server.path().startsWith(QLatin1String("/dev/")));
        link_com link;
        com_settings s{247, 115200, 0, 0};
        // The settings reach the link as a raw pointer and size.
        link.configure(&s, sizeof s);
        QVERIFY(link.open_port(server.path()));

        const QByteArray p1 = build_packet({rec(0, 3)});
        const QByteArray p2 = build_packet({rec(1, 5)});
        quint8 area[255] = {};
        QVERIFY(link.send(reinterpret_cast<const quint8*>(p1.constData()), unsigned(p1.size())));
        // 40 ms lets the device answer over the pty before receive reads what has arrived.
        QTest::qWait(40);
        const int n1 = link.receive(area);
        // receive gives the payload length, 5 here, or 0 when the answer did not pass the link's
        // checks.
        QCOMPARE(n1, first ? 5 : 0);
        if (first)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(area), 5), hex("0104000300"));
        QVERIFY(link.send(reinterpret_cast<const quint8*>(p2.constData()), unsigned(p2.size())));
        QTest::qWait(40);
        const int n2 = link.receive(area);
        QCOMPARE(n2, second ? 5 : 0);
        if (second)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(area), 5), hex("0104010500"));
        // The device still receives both requests under every fault; faults change only what it
        // sends back.
        QCOMPARE(d.received(), (QVector<request_record>{rec(0, 3), rec(1, 5)}));
    }

    void malformed_input_is_counted_and_ignored_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("junk");
        QTest::addColumn<int>("malformed");
        // Each row sends bytes that must be counted once as malformed and answered with nothing.
        QTest::newRow("serial: noise") << 0 << hex("00FF2B0113") << 1;
        QTest::newRow("serial: another address") << 0 << frame::serial(5, hex("01030003")) << 1;
        QTest::newRow("serial: malformed packet") << 0 << frame::serial(247, hex("0102")) << 1;
        QTest::newRow("tcp: impossible length") << 1 << hex("000000000003 F72B01") << 1;
        QTest::newRow("tcp: another address") << 1 << frame::tcp_request(0, 5, hex("01030003")) << 1;
        QTest::newRow("tcp: malformed packet") << 1 << frame::tcp_request(0, 247, hex("03")) << 1;
    }
    void malformed_input_is_counted_and_ignored() {
        QFETCH(int, protocol);
        QFETCH(QByteArray, junk);
        QFETCH(int, malformed);
        device d(small_profile());
        tcp_server server(d, protocol);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        c.send(junk);
        // take(0) waits only the 20 ms quiet spell, which confirms the junk got no answer.
        QCOMPARE(c.take(0), QByteArray());
        // A pause ends whatever was left hanging; then the device answers as before.
        QTest::qWait(80);
        const QByteArray packet = build_packet({rec(0, 3)});
        // The same valid request, in the framing of the protocol under test.
        c.send(protocol == 0 ? frame::serial(247, packet) : frame::tcp_request(0, 247, packet));
        const QByteArray answer = protocol == 0 ? frame::serial(247, hex("01040003 00"))
                                                : frame::tcp_answer(0, 247, hex("01040003 00"));
        QCOMPARE(c.take(answer.size()), answer);
        QCOMPARE(d.malformed(), malformed);
        // The junk never appears among the received requests; only the valid one does.
        QCOMPARE(d.received(), (QVector<request_record>{rec(0, 3)}));
    }

    void ceiling_follows_the_protocol_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("carried");
        // With protocol 0 the full settings record comes back; with protocol 1 the expected answer
        // is the single byte 00 instead.
        QTest::newRow("protocol 0 carries 250") << 0 << true;
        QTest::newRow("protocol 1 carries 246") << 1 << false;
    }
    void ceiling_follows_the_protocol() {
        QFETCH(int, protocol);
        QFETCH(bool, carried);
        device_profile p = small_profile();
        p.modules[0].settings = QByteArray(246, '\x11'); // one record: 250-byte packet
        device d(p);
        tcp_server server(d, protocol);
        QVERIFY(server.listen());
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        const QByteArray request = build_packet({rec(0, 7)});
        c.send(protocol == 0 ? frame::serial(247, request) : frame::tcp_request(0, 247, request));
        // When the record is not carried, the expected packet is just 00, not an error frame.
        const QByteArray packet = carried ? build_packet({rec(0, 7, p.modules[0].settings)}) : hex("00");
        const QByteArray answer =
            protocol == 0 ? frame::serial(247, packet) : frame::tcp_answer(0, 247, packet);
        QCOMPARE(c.take(answer.size()), answer);
    }

    void connections_come_and_go() {
        device d(small_profile());
        tcp_server server(d, 0);
        // The server answers at address 17, and the request at the end is framed with that
        // address.
        server.set_address(17);
        QVERIFY(server.listen());
        {
            tcp_client c;
            QVERIFY(c.connect_to(server.port()));
            // QTRY_COMPARE retries, because the server counts the connection only once its side
            // has processed the accept.
            QTRY_COMPARE(server.connections(), 1);
            c.socket.disconnectFromHost();
        }
        // The count drops back to 0 after the client disconnects.
        QTRY_COMPARE(server.connections(), 0);
        tcp_client c;
        QVERIFY(c.connect_to(server.port()));
        c.send(frame::serial(17, hex("00")));
        // The answer to a one-byte 00 packet at address 17 is the exact same frame.
        QCOMPARE(c.take(6), frame::serial(17, hex("00")));
        // accepted() counts every connection taken since listen, including the closed one;
        // connections() counts only open ones.
        QCOMPARE(server.accepted(), 2);
        server.drop_connections();
        // drop_connections lowers the count at once. The client sees the close only after events
        // run, hence the QTRY below.
        QCOMPARE(server.connections(), 0);
        QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    }

    // --- the executable --------------------------------------------------------------------------

    void executable_over_tcp() {
        sim_process sim;
        // With --tcp 0 the port is chosen at start, so the pattern captures it from the line the
        // executable prints.
        const QRegularExpressionMatch m =
            sim.start({"--tcp", "0", "--protocol", "1", "--address", "9", "--fault", "refuse:1:4:1"},
                      QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+) \\(protocol 1\\)"));
        // On failure, the executable's collected output becomes the message.
        QVERIFY2(m.hasMatch(), sim.out.constData());
        tcp_client c;
        QVERIFY(c.connect_to(quint16(m.captured(1).toUInt())));
        // The fault refuses one state change of module 1.
        const QByteArray modules(1, char(device_profile::demo().modules.size()));
        // The same two-record request is sent twice, with transaction numbers 3 and then 4.
        const QByteArray request = build_packet({rec(0, 20), rec(1, 4, hex("01"))});
        c.send(frame::tcp_request(3, 9, request));
        QByteArray answer =
            frame::tcp_answer(3, 9, build_packet({rec(0, 20, modules), rec(1, 4, hex("01"))}));
        QCOMPARE(c.take(answer.size()), answer);
        c.send(frame::tcp_request(4, 9, request));
        // This time the state change of module 1 is answered with F0 instead of 01; the first
        // record's answer is the same as before.
        answer = frame::tcp_answer(4, 9, build_packet({rec(0, 20, modules), rec(1, 4, hex("F0"))}));
        QCOMPARE(c.take(answer.size()), answer);
    }

    void executable_over_pty() {
        sim_process sim;
        const QRegularExpressionMatch m = sim.start({"--pty"}, QStringLiteral("serial device: (\\S+)"));
        QVERIFY2(m.hasMatch(), sim.out.constData());
        QVERIFY(!sim.out.contains("listening on")); // --pty alone opens no TCP port
        link_com link;
        com_settings s{247, 115200, 0, 0};
        link.configure(&s, sizeof s);
        // Opens the pseudo-terminal path the executable printed.
        QVERIFY(link.open_port(m.captured(1)));
        const QByteArray request = build_packet({rec(0, 21)});
        QVERIFY(link.send(reinterpret_cast<const quint8*>(request.constData()), unsigned(request.size())));
        quint8 area[255] = {};
        int n = 0;
        // Polls up to 100 times at 20 ms intervals until receive returns a non-empty packet.
        for (int i = 0; i < 100 && n == 0; ++i) {
            QTest::qWait(20);
            n = link.receive(area);
        }
        // Model code 3005 of the demo device.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(area), n), build_packet({rec(0, 21, hex("BD0B"))}));
    }

    void executable_refuses_bad_options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown fault") << QStringList{"--tcp", "0", "--fault", "slow"};
        QTest::newRow("fault with a bad module") << QStringList{"--tcp", "0", "--fault", "late:x"};
        QTest::newRow("protocol 2") << QStringList{"--tcp", "0", "--protocol", "2"};
        QTest::newRow("missing profile") << QStringList{"--tcp", "0", "--profile", "/nonexistent.json"};
        QTest::newRow("bad fault-every") << QStringList{"--tcp", "0", "--fault-every", "0:late"};
    }
    void executable_refuses_bad_options() {
        QFETCH(QStringList, arguments);
        QProcess sim;
        sim.start(QStringLiteral(ZRB_SIM_DEVICE_EXE), arguments);
        // Each bad option set must make the process exit on its own within 10 s.
        QVERIFY(sim.waitForFinished(10000));
        // Exit code 2, with a message on standard error.
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(!sim.readAllStandardError().isEmpty());
    }
};

// Runs the slots without a GUI application object; the tests need only the event loop that qWait
// drives.
QTEST_GUILESS_MAIN(test_sim_server)
#include "test_sim_server.moc"
