#include "link/link_eth.h"
#include "tests/sim/sim_server.h"
#include "wire_tap.h"

#include <QtTest>
#include <cstring>
#include <vector>

namespace {
const quint8* bytes(const QByteArray& b) {
    return reinterpret_cast<const quint8*>(b.constData());
}
// Bytes 3, 8, 13 and so on, wrapping at 256, so a misplaced or shifted byte changes the
// comparison.
QByteArray pattern(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 5 + 3);
    return b;
}
// A header-frame answer whose length field tells `length`, with the given bytes after it.
QByteArray answer(int length, const QByteArray& rest) {
    // The length goes big-endian after four zero bytes: answer(7, …) gives 0000 0000 0007 followed
    // by the seven bytes.
    return QByteArray::fromHex("00000000") + char(length >> 8) + char(length & 0xFF) + rest;
}
QByteArray area_bytes(const quint8* area, int n) {
    return QByteArray(reinterpret_cast<const char*>(area), n);
}

void configure(link_eth& link, quint16 port, qint32 protocol, quint8 address = 247) {
    eth_settings s{{127, 0, 0, 1}, port, protocol, address};
    link.configure(&s, sizeof s);
}
bool connected(const link_eth& link) {
    return link.get_socket().state() == QAbstractSocket::ConnectedState;
}
// Opens the link and lets the event loop complete the connection, as it does between poll ticks.
bool connect_link(link_eth& link, quint16 port, qint32 protocol, quint8 address = 247) {
    configure(link, port, protocol, address);
    // Fails if open refuses or if the socket is not connected within three seconds.
    return link.open(0) && QTest::qWaitFor([&] { return connected(link); }, 3000);
}
// One request and the reading of its answer one tick later, once all of it had time to arrive.
int exchange(link_eth& link, const QByteArray& packet, quint8* area) {
    // -1 keeps a refused send apart from an answer that receive rejects, which gives 0.
    if (!link.send(bytes(packet), unsigned(packet.size())))
        return -1;
    // Once the first bytes arrive, 20 ms more lets the rest of the answer come in so receive sees
    // it whole; if nothing arrives within two seconds receive is called anyway.
    if (QTest::qWaitFor([&] { return link.get_socket().bytesAvailable() > 0; }, 2000))
        QTest::qWait(20);
    return link.receive(area);
}

const QByteArray get_state = QByteArray::fromHex("01030003"); // command 3 for module 0

// What a device of the same profile answers to `get_state` over the given frame form.
QByteArray state_answer(int protocol) {
    zrb_sim::device twin(zrb_sim::device_profile::demo());
    // A fresh device of the demo profile answers the same request under the packet ceiling of the
    // frame form, giving the packet a link should hand back.
    return twin.handle_packet(get_state, protocol == 1 ? zrb_sim::tcp_ceiling : zrb_sim::serial_ceiling);
}
} // namespace

Q_DECLARE_METATYPE(zrb_sim::fault)

class test_link_eth : public QObject {
    Q_OBJECT
private slots:
    void settings_record_layout() {
        // Host bytes at 0, the 16-bit port at 4 followed by two padding bytes, protocol at 8 and
        // the address at 12 padded to 16; configure takes the record only at exactly this size.
        QCOMPARE(sizeof(eth_settings), size_t(16));
        QCOMPARE(offsetof(eth_settings, port), size_t(4));
        QCOMPARE(offsetof(eth_settings, protocol), size_t(8));
        QCOMPARE(offsetof(eth_settings, address), size_t(12));
    }

    void request_frames_data() {
        QTest::addColumn<int>("transaction");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("first request")
            << 0 << QByteArray::fromHex("01030003") << QByteArray::fromHex("0000 0000 000D F72B01 01030003");
        QTest::newRow("second request")
            << 1 << QByteArray::fromHex("01030003") << QByteArray::fromHex("0001 0000 000D F72B01 01030003");
        QTest::newRow("last number before the wrap")
            << 65535 << QByteArray::fromHex("00") << QByteArray::fromHex("FFFF 0000 000A F72B01 00");
        QTest::newRow("number above one byte")
            << 0x1234 << QByteArray::fromHex("00") << QByteArray::fromHex("1234 0000 000A F72B01 00");
    }
    void request_frames() {
        QFETCH(int, transaction);
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, frame);
        QCOMPARE(tcp_frame::build(quint16(transaction), 247, bytes(packet), unsigned(packet.size())), frame);
    }

    void full_request_length_counts_whole_frame() {
        const QByteArray frame = tcp_frame::build(0, 1, bytes(pattern(255)), 255);
        QCOMPARE(frame.size(), 264);
        // 264 = 6 + 3 + 255, which is 0x0108 in the length field.
        QCOMPARE(frame.mid(4, 2), QByteArray::fromHex("0108"));
        QCOMPARE(frame.mid(9), pattern(255));
    }

    // Each answer is handed over in a buffer of exactly its size, so that a look past the
    // bytes read shows up under the address sanitizer.
    void answer_validity_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("packet"); // empty: rejected
        const QByteArray body = QByteArray::fromHex("F72B01 01030000");
        QTest::newRow("answer counts bytes after the length")
            << answer(7, body) << QByteArray::fromHex("01030000");
        // Answers count only the bytes after the length field, seven for this body, so the
        // request-style 13 is refused.
        QTest::newRow("length counted as in a request") << answer(13, body) << QByteArray();
        QTest::newRow("one byte more than told") << answer(7, body + '\0') << QByteArray();
        QTest::newRow("one byte less than told") << answer(7, body.left(6)) << QByteArray();
        // A length below 4 leaves no packet byte after address, function and sub-code, so it is
        // refused like the shorter ones below.
        QTest::newRow("no packet bytes") << answer(3, QByteArray::fromHex("F72B01")) << QByteArray();
        QTest::newRow("length 2") << answer(2, QByteArray::fromHex("F72B")) << QByteArray();
        QTest::newRow("length 1") << answer(1, QByteArray::fromHex("F7")) << QByteArray();
        QTest::newRow("length 0") << answer(0, QByteArray()) << QByteArray();
        QTest::newRow("shorter than the length field") << QByteArray::fromHex("0000000000") << QByteArray();
        QTest::newRow("other address") << answer(7, QByteArray::fromHex("F62B01 01030000")) << QByteArray();
        QTest::newRow("other function code")
            << answer(7, QByteArray::fromHex("F72C01 01030000")) << QByteArray();
        QTest::newRow("other sub-code") << answer(7, QByteArray::fromHex("F72B02 01030000")) << QByteArray();
        QTest::newRow("largest answer")
            << answer(249, QByteArray::fromHex("F72B01") + pattern(246)) << pattern(246);
        QTest::newRow("256 bytes read")
            << answer(250, QByteArray::fromHex("F72B01") + pattern(247)) << QByteArray();
        QTest::newRow("length field past 8 bits")
            << answer(0x107, QByteArray::fromHex("F72B01") + pattern(255)) << QByteArray();
    }
    void answer_validity() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, packet);
        // A vector of exactly the frame's size gives parse no slack past its end.
        const std::vector<quint8> read(frame.begin(), frame.end());
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        const int n = tcp_frame::parse(read.data(), int(read.size()), 247, area);
        QCOMPARE(n, packet.size());
        if (packet.isEmpty())
            QCOMPARE(area[0], quint8(0xAA));
        else
            QCOMPARE(QByteArray(reinterpret_cast<char*>(area), n), packet);
    }

    // ---- over TCP, with the frames as they go over the wire ----

    void requests_on_the_wire_and_numbers_restart() {
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), 1));
        QVERIFY(link.send(bytes(get_state), 4));
        QVERIFY(link.send(bytes(get_state), 4));
        // Two 13-byte frames with transactions 0 and 1; bytes[0] holds everything the first
        // connection received.
        QTRY_COMPARE(tap.bytes.value(0).size(), 26);
        QCOMPARE(tap.bytes[0],
                 QByteArray::fromHex("0000 0000 000D F72B01 01030003 0001 0000 000D F72B01 01030003"));

        // A second open drops the old connection and counts from 0 again.
        QVERIFY(link.open(0));
        // The second open resets the transaction number to 0 before the new connection is even up.
        QCOMPARE(link.get_transaction_id(), quint16(0));
        // The tap's second peer is the new connection, and the first must be seen closed before
        // bytes[1] is checked.
        QTRY_VERIFY(connected(link) && tap.peers.size() == 2);
        QTRY_VERIFY(tap.closed[0]);
        QVERIFY(link.send(bytes(get_state), 4));
        QTRY_COMPARE(tap.bytes[1], QByteArray::fromHex("0000 0000 000D F72B01 01030003"));
    }

    void answers_over_the_wire_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("packet"); // empty: rejected
        QTest::newRow("answer's own length")
            << QByteArray::fromHex("0000 0000 0007 F72B01 01030000") << QByteArray::fromHex("01030000");
        QTest::newRow("request's length")
            << QByteArray::fromHex("0000 0000 000D F72B01 01030000") << QByteArray();
        QTest::newRow("length 1") << QByteArray::fromHex("0000 0000 0001 F7") << QByteArray();
        QTest::newRow("length 2") << QByteArray::fromHex("0000 0000 0002 F72B") << QByteArray();
    }
    void answers_over_the_wire() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, packet);
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), 1));
        QTRY_COMPARE(tap.peers.size(), 1);
        tap.answer(frame);
        // Waiting until the whole frame is queued makes a single receive see it whole.
        QTRY_COMPARE(link.get_socket().bytesAvailable(), qint64(frame.size()));
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        QCOMPARE(link.receive(area), packet.size());
        if (packet.isEmpty())
            QCOMPARE(area[0], quint8(0xAA));
        else
            QCOMPARE(area_bytes(area, packet.size()), packet);
    }

    // A read of 256 bytes is never a frame; whatever is left behind it is dropped, so that the
    // next answer is read alone.
    void flood_is_dropped_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("size");
        QTest::newRow("serial frame, 257 bytes") << 0 << 257;
        QTest::newRow("serial frame, 20000 bytes") << 0 << 20000;
        QTest::newRow("header frame, 20000 bytes") << 1 << 20000;
    }
    void flood_is_dropped() {
        QFETCH(int, protocol);
        QFETCH(int, size);
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), protocol));
        QTRY_COMPARE(tap.peers.size(), 1);
        tap.answer(QByteArray(size, '\x33'));
        // The whole flood is queued before receive, so it meets more than 256 bytes in one go.
        QTRY_COMPARE(link.get_socket().bytesAvailable(), qint64(size));
        quint8 area[255];
        QCOMPARE(link.receive(area), 0);
        QCOMPARE(link.get_socket().bytesAvailable(), qint64(0));
        // The serial form ends with two CRC bytes and the header form has none; both carry packet
        // 01030000.
        const QByteArray good = protocol == 1 ? QByteArray::fromHex("0000 0000 0007 F72B01 01030000")
                                              : QByteArray::fromHex("F72B01 01030000 57 E8");
        tap.answer(good);
        QTRY_COMPARE(link.get_socket().bytesAvailable(), qint64(good.size()));
        QCOMPARE(link.receive(area), 4);
        QCOMPARE(area_bytes(area, 4), QByteArray::fromHex("01030000"));
    }

    void send_sizes_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("wire"); // bytes that reach the device
        // 252 is the serial ceiling again, 3 + 252 + 2 = 257; the header form takes a full
        // 255-byte area, 264 bytes, and an empty packet still sends its nine header and head
        // bytes.
        QTest::newRow("serial frame, largest packet") << 0 << 252 << true << 257;
        QTest::newRow("serial frame, packet too long") << 0 << 253 << false << 0;
        QTest::newRow("header frame, full packet area") << 1 << 255 << true << 264;
        QTest::newRow("header frame, no packet bytes") << 1 << 0 << true << 9;
        // Protocol 2 reports success but writes nothing.
        QTest::newRow("unknown protocol sends nothing") << 2 << 4 << true << 0;
    }
    void send_sizes() {
        QFETCH(int, protocol);
        QFETCH(int, length);
        QFETCH(bool, result);
        QFETCH(int, wire);
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), protocol));
        QCOMPARE(link.send(bytes(pattern(length)), unsigned(length)), result);
        QTest::qWait(30);
        QCOMPARE(tap.bytes.value(0).size(), wire);
        if (wire > 0)
            QCOMPARE(tap.bytes[0].right(protocol == 0 ? length + 2 : length).left(length), pattern(length));
    }

    void unknown_protocol_takes_no_answer() {
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), 2));
        QTRY_COMPARE(tap.peers.size(), 1);
        tap.answer(QByteArray::fromHex("0000 0000 0007 F72B01 01030000"));
        QTRY_VERIFY(link.get_socket().bytesAvailable() > 0);
        quint8 area[255] = {};
        // With protocol 2 even a well-formed header answer is refused.
        QCOMPARE(link.receive(area), 0);
    }

    void settings_of_other_size_ignored() {
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        configure(link, tap.port(), 1, 247);
        // A record for another port, the serial form and address 9; had either bad-sized configure
        // taken it, the connection or the frame bytes below would differ.
        eth_settings other{{127, 0, 0, 1}, quint16(tap.port() + 1), 0, 9};
        link.configure(&other, sizeof other - 1);
        link.configure(&other, sizeof other + 1);
        QVERIFY(link.open(0));
        QTRY_VERIFY(connected(link));
        QVERIFY(link.send(bytes(get_state), 4));
        QTRY_COMPARE(tap.bytes.value(0), QByteArray::fromHex("0000 0000 000D F72B01 01030003"));
    }

    void transaction_number_wraps() {
        wire_tap tap;
        QVERIFY(tap.listen());
        link_eth link;
        QVERIFY(connect_link(link, tap.port(), 1));
        const QByteArray empty = QByteArray::fromHex("00");
        // 65537 sends use transactions 0 to 65535, then 0 again, leaving 1 as the next number.
        const int sends = 65537;
        for (int i = 0; i < sends; ++i) {
            QVERIFY(link.send(bytes(empty), 1));
            // Every 512 sends the event loop runs, so the socket can write out queued frames
            // during the loop.
            if (i % 512 == 0)
                QCoreApplication::processEvents();
        }
        QCOMPARE(link.get_transaction_id(), quint16(1));
        QTRY_COMPARE_WITH_TIMEOUT(tap.bytes.value(0).size(), sends * 10, 10000);
        // Each frame is 10 bytes, so the one with transaction FFFF starts at 65535 × 10 and the
        // one after it carries 0000.
        QCOMPARE(tap.bytes[0].mid(65535 * 10, 20),
                 QByteArray::fromHex("FFFF 0000 000A F72B01 00 0000 0000 000A F72B01 00"));
    }

    // ---- over TCP against the simulated device ----

    void exchange_with_device_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("address");
        QTest::newRow("serial frame") << 0 << 247;
        QTest::newRow("header frame") << 1 << 247;
        QTest::newRow("serial frame, address 1") << 0 << 1;
        QTest::newRow("header frame, address 1") << 1 << 1;
    }
    void exchange_with_device() {
        QFETCH(int, protocol);
        QFETCH(int, address);
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, protocol);
        server.set_address(quint8(address));
        QVERIFY(server.listen());
        link_eth link;
        QVERIFY(connect_link(link, server.port(), protocol, quint8(address)));

        const QByteArray expected = state_answer(protocol);
        QVERIFY(!expected.isEmpty());
        quint8 area[255];
        // Three exchanges in a row, each answered in full, show that nothing of one answer is left
        // over for the next.
        for (int tick = 0; tick < 3; ++tick) {
            std::memset(area, 0xAA, sizeof area);
            QCOMPARE(exchange(link, get_state, area), expected.size());
            QCOMPARE(area_bytes(area, expected.size()), expected);
        }
        QCOMPARE(dev.received().size(), 3);
        QCOMPARE(dev.received().first(), (zrb_sim::request_record{0, 3, QByteArray()}));
        QCOMPARE(dev.malformed(), 0);
    }

    void nothing_before_connection() {
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, 1);
        QVERIFY(server.listen());
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);

        link_eth never_opened;
        configure(never_opened, server.port(), 1);
        QVERIFY(!never_opened.send(bytes(get_state), 4));
        QCOMPARE(never_opened.receive(area), 0);

        link_eth link;
        configure(link, server.port(), 1);
        QVERIFY(link.open(0)); // only started: the event loop has not run yet
        QCOMPARE(link.state, int(link_base::opened));
        // Until the socket is connected, send refuses and the transaction number does not advance.
        QVERIFY(!link.send(bytes(get_state), 4));
        QCOMPARE(link.receive(area), 0);
        QCOMPARE(link.get_transaction_id(), quint16(0));
        QTRY_VERIFY(connected(link));
        QTest::qWait(20);
        // The device counts no frame, so nothing given to the refused send went out later.
        QCOMPARE(dev.frames(), quint64(0));
        QCOMPARE(area[0], quint8(0xAA));
    }

    void unreachable_device_stays_inert() {
        quint16 port = 0;
        {
            QTcpServer probe; // a port nobody listens on
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        link_eth link;
        configure(link, port, 0);
        QVERIFY(link.open(0));
        QCOMPARE(link.state, int(link_base::opened));
        // open still returned true and state stays opened; only the socket shows the failed
        // connection.
        QTRY_COMPARE(link.get_socket().state(), QAbstractSocket::UnconnectedState);
        quint8 area[255] = {};
        QVERIFY(!link.send(bytes(get_state), 4));
        QCOMPARE(link.receive(area), 0);
        // close works from this state too and marks the link closed.
        QVERIFY(link.close());
        QCOMPARE(link.state, int(link_base::closed));
    }

    void device_drops_connection() {
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, 0);
        QVERIFY(server.listen());
        link_eth link;
        QVERIFY(connect_link(link, server.port(), 0));
        quint8 area[255];
        QVERIFY(exchange(link, get_state, area) > 0);
        server.drop_connections();
        QTRY_VERIFY(!connected(link));
        QVERIFY(!link.send(bytes(get_state), 4));
        QCOMPARE(link.receive(area), 0);
        QCOMPARE(link.state, int(link_base::opened)); // the poll loop notices by the missing answers

        QVERIFY(link.open(0)); // connecting again needs no new link
        QTRY_VERIFY(connected(link));
        QVERIFY(exchange(link, get_state, area) > 0);
    }

    void second_open_reconnects() {
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, 1);
        QVERIFY(server.listen());
        link_eth link;
        QVERIFY(connect_link(link, server.port(), 1));
        quint8 area[255];
        QVERIFY(exchange(link, get_state, area) > 0);
        // A second open while connected drops the first connection: the server has accepted two
        // but keeps one.
        QVERIFY(link.open(0));
        QTRY_VERIFY(connected(link));
        QTRY_COMPARE(server.accepted(), 2);
        QTRY_COMPARE(server.connections(), 1);
        QVERIFY(exchange(link, get_state, area) > 0);
        // Numbering restarted at 0 on the new connection, so one exchange leaves 1.
        QCOMPARE(link.get_transaction_id(), quint16(1));
    }

    // An answer that does not come whole in one read is lost, and so is what it spoils; the
    // exchange recovers by itself afterwards.
    void faulty_answers_count_as_missing_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<zrb_sim::fault>("fault");
        QTest::addColumn<int>("missing");
        for (int protocol : {0, 1}) {
            const char* form = protocol == 0 ? "serial frame" : "header frame";
            // The second half of a split answer arrives together with the next answer.
            QTest::addRow("%s, split", form) << protocol << zrb_sim::fault::split << 2;
            QTest::addRow("%s, twice in one read", form) << protocol << zrb_sim::fault::duplicate << 1;
            QTest::addRow("%s, other address", form) << protocol << zrb_sim::fault::wrong_address << 1;
            QTest::addRow("%s, corrupted check", form) << protocol << zrb_sim::fault::bad_crc << 1;
        }
    }
    void faulty_answers_count_as_missing() {
        QFETCH(int, protocol);
        QFETCH(zrb_sim::fault, fault);
        QFETCH(int, missing);
        zrb_sim::device dev(zrb_sim::device_profile::demo());
        zrb_sim::tcp_server server(dev, protocol);
        QVERIFY(server.listen());
        link_eth link;
        QVERIFY(connect_link(link, server.port(), protocol));
        // The fault is set on the device; the exchanges below then give 0 as many times as
        // `missing` says, leaving the area untouched.
        dev.set_fault(fault, -1, -1, 1);
        quint8 area[255];
        for (int i = 0; i < missing; ++i) {
            std::memset(area, 0xAA, sizeof area);
            QCOMPARE(exchange(link, get_state, area), 0);
            QCOMPARE(area[0], quint8(0xAA));
        }
        // The next exchange gets the twin device's answer again, showing the link recovered.
        const QByteArray expected = state_answer(protocol);
        QCOMPARE(exchange(link, get_state, area), expected.size());
        QCOMPARE(area_bytes(area, expected.size()), expected);
    }
};

QTEST_GUILESS_MAIN(test_link_eth)
#include "test_link_eth.moc"
