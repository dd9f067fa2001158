/*
 * Tests the serial link against a pseudo-terminal: frame building and its CRC, sending through the
 * port, validating and draining answers, and line settings. Each slot gets a fresh pty, and a link
 * configured for address 247 and opened on the slave in init; cleanup deletes the link before the
 * pty closes. A frame is the address, two fixed bytes, the packet and a CRC stored low byte first,
 * the way with_crc appends it.
 */
#include "link/link_com.h"
#include "link/serial_frame.h"
#include "pty_pair.h"

#include <QtTest>
#include <memory>
#include <termios.h>

namespace {
// Appends the CRC of the whole body, low byte first; a seven-byte body such as F72B01 01030000
// grows to nine bytes.
QByteArray with_crc(QByteArray body) {
    const quint16 crc = serial_frame::crc16(reinterpret_cast<const quint8*>(body.constData()), body.size());
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}
} // namespace

class test_link_com : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<pty_pair> pty;
    link_com* link = nullptr;

    // The record is address, baud rate, parity index and stop-bits index; its exact size is
    // passed, because configure ignores records of any other size.
    void configure(quint8 address) {
        com_settings s{address, 115200, 0, 0};
        link->configure(&s, sizeof s);
    }
    // Delivers `bytes` from the device side and waits until the port holds them all.
    void deliver(const QByteArray& bytes) {
        QVERIFY(pty->write(bytes));
        // One receive then sees all of it at once, which the split and flood tests depend on.
        QTRY_COMPARE_WITH_TIMEOUT(link->get_port().bytesAvailable(), qint64(bytes.size()), 2000);
    }
    QByteArray sent_frame(int expected) {
        QByteArray got;
        // Polls up to 200 times with 10 ms pauses, about two seconds, stopping early once
        // `expected` bytes are in; a short result makes the caller's comparison fail.
        for (int i = 0; i < 200 && got.size() < expected; ++i) {
            got += pty->read_all();
            if (got.size() < expected)
                QTest::qWait(10);
        }
        return got;
    }

private slots:
    void crc_check_value() {
        const QByteArray digits("123456789");
        // The usual check input "123456789" pins the CRC variant; another polynomial or initial
        // value gives another result.
        QCOMPARE(serial_frame::crc16(reinterpret_cast<const quint8*>(digits.constData()), 9),
                 quint16(0x4B37));
    }

    void frames_byte_for_byte_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("frame");
        // A one-byte packet 00 gives six bytes: address 0xF7 (247), 2B, 01, the packet, then two
        // CRC bytes.
        QTest::newRow("empty packet") << QByteArray::fromHex("00") << QByteArray::fromHex("F72B010043C8");
        QTest::newRow("command 3 for module 0")
            << QByteArray::fromHex("01030003") << QByteArray::fromHex("F72B01010300 0317E9");
    }
    void frames_byte_for_byte() {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, frame);
        QCOMPARE(serial_frame::build(247, reinterpret_cast<const quint8*>(packet.constData()),
                                     unsigned(packet.size())),
                 frame);
    }

    void init() {
        pty = std::make_unique<pty_pair>();
        QVERIFY(pty->open());
        link = new link_com;
        // 247 is 0xF7, the first byte of every frame expected below.
        configure(247);
        QVERIFY(link->open_port(pty->slave_name));
        QCOMPARE(link->state, int(link_base::opened));
    }
    void cleanup() {
        delete link;
        link = nullptr;
        pty.reset();
    }

    void send_over_the_port() {
        const QByteArray packet = QByteArray::fromHex("01030003");
        QVERIFY(link->send(reinterpret_cast<const quint8*>(packet.constData()), 4));
        // Four packet bytes plus the three-byte head and two CRC bytes make 9.
        QCOMPARE(sent_frame(9), QByteArray::fromHex("F72B01010300 0317E9"));
    }

    void send_ceiling() {
        // 252 bytes is the largest packet the serial frame takes: 3 + 252 + 2 = 257 bytes on the
        // wire.
        QByteArray packet(252, '\x11');
        QVERIFY(link->send(reinterpret_cast<const quint8*>(packet.constData()), 252));
        QCOMPARE(sent_frame(257).size(), 257);
        packet.append('\x11');
        // One byte more is refused before anything is written, so the device side reads nothing
        // even after a pause.
        QVERIFY(!link->send(reinterpret_cast<const quint8*>(packet.constData()), 253));
        QTest::qWait(50);
        QCOMPARE(pty->read_all().size(), 0);
    }

    void receive_data() {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("result");
        // Address 247, function 2B, sub-code 01 and packet 01030000: each rejected row below
        // changes one field of this reference.
        const QByteArray good = with_crc(QByteArray::fromHex("F72B01 01030000"));
        QTest::newRow("valid answer") << good << 4;
        QTest::newRow("other address") << with_crc(QByteArray::fromHex("F62B01 01030000")) << 0;
        QTest::newRow("function 0x2C") << with_crc(QByteArray::fromHex("F72C01 01030000")) << 0;
        QTest::newRow("sub-code 2") << with_crc(QByteArray::fromHex("F72B02 01030000")) << 0;
        QByteArray bad_crc = good;
        bad_crc[bad_crc.size() - 1] = char(bad_crc.at(bad_crc.size() - 1) ^ 0x01);
        QTest::newRow("bad CRC") << bad_crc << 0;
        QTest::newRow("5-byte frame, empty packet") << with_crc(QByteArray::fromHex("F72B01")) << 0;
        QTest::newRow("4 bytes") << QByteArray::fromHex("F72B0100") << 0;
        // 3 + 250 + 2 = 255 bytes is the longest accepted read; one more packet byte gives the
        // 256-byte read that is refused.
        QTest::newRow("255-byte frame")
            << with_crc(QByteArray::fromHex("F72B01") + QByteArray(250, '\x00')) << 250;
        QTest::newRow("256-byte read")
            << with_crc(QByteArray::fromHex("F72B01") + QByteArray(251, '\x00')) << 0;
    }
    void receive() {
        QFETCH(QByteArray, read);
        QFETCH(int, result);
        quint8 area[255];
        // Filling with 0x5A shows whether a rejected read wrote anything into the area.
        std::fill(std::begin(area), std::end(area), quint8(0x5A));
        deliver(read);
        QCOMPARE(link->receive(area), result);
        if (result > 0) {
            // The packet is the bytes after the three-byte head, without the trailing CRC.
            QCOMPARE(QByteArray(reinterpret_cast<char*>(area), result), read.mid(3, result));
        } else {
            QCOMPARE(QByteArray(reinterpret_cast<char*>(area), 255), QByteArray(255, '\x5A'));
        }
        // Every read, valid or not, leaves the port empty.
        QCOMPARE(link->get_port().bytesAvailable(), qint64(0));
    }

    // A read of 256 bytes is never a frame; whatever is left behind it is dropped, so that the
    // next answer is read alone.
    void flood_is_dropped_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("257 bytes") << 257;
        QTest::newRow("3000 bytes") << 3000;
    }
    void flood_is_dropped() {
        QFETCH(int, size);
        quint8 area[255];
        deliver(QByteArray(size, '\x33'));
        // receive returns 0 and must also empty the port; with 3000 bytes most of the flood lies
        // past the first 256.
        QCOMPARE(link->receive(area), 0);
        QCOMPARE(link->get_port().bytesAvailable(), qint64(0));
        const QByteArray good = with_crc(QByteArray::fromHex("F72B01 01030000"));
        deliver(good);
        QCOMPARE(link->receive(area), 4);
    }

    void split_answer_fails_both_reads() {
        const QByteArray good = with_crc(QByteArray::fromHex("F72B01 01030000"));
        quint8 area[255];
        // Four bytes alone are too short and are dropped; the remaining five then lack the head
        // and are rejected too.
        deliver(good.left(4));
        QCOMPARE(link->receive(area), 0);
        deliver(good.mid(4));
        QCOMPARE(link->receive(area), 0);
    }

    void closed_port_is_inert() {
        // After close, send and receive both fail without touching the port.
        QVERIFY(link->close());
        QCOMPARE(link->state, int(link_base::closed));
        quint8 area[255] = {};
        const quint8 packet[] = {0};
        QVERIFY(!link->send(packet, 1));
        QCOMPARE(link->receive(area), 0);
    }

    // The settings reach the line itself: the pseudo-terminal's own termios shows odd parity
    // (PARODD) and two stop bits (CSTOPB), the baud rate and no flow control. A pty cannot hold
    // PARENB nor 1.5 stop bits, so even parity and 1.5 stop bits are read from the opened port.
    void settings_on_the_opened_line_data() {
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stop_bits");
        QTest::addColumn<quint32>("baud");
        QTest::addColumn<int>("odd");      // PARODD
        QTest::addColumn<int>("two_stop"); // CSTOPB; -1: the line cannot show it
        QTest::addColumn<QSerialPort::Parity>("port_parity");
        QTest::addColumn<QSerialPort::StopBits>("port_stop_bits");
        QTest::newRow("none, 1") << 0 << 0 << 115200u << 0 << 0 << QSerialPort::NoParity
                                 << QSerialPort::OneStop;
        QTest::newRow("odd, 1") << 2 << 0 << 9600u << 1 << 0 << QSerialPort::OddParity
                                << QSerialPort::OneStop;
        QTest::newRow("none, 2") << 0 << 1 << 19200u << 0 << 1 << QSerialPort::NoParity
                                 << QSerialPort::TwoStop;
        QTest::newRow("odd, 2") << 2 << 1 << 38400u << 1 << 1 << QSerialPort::OddParity
                                << QSerialPort::TwoStop;
        QTest::newRow("even, 1") << 1 << 0 << 57600u << 0 << 0 << QSerialPort::EvenParity
                                 << QSerialPort::OneStop;
        QTest::newRow("even, 1.5") << 1 << 2 << 9600u << 0 << -1 << QSerialPort::EvenParity
                                   << QSerialPort::OneAndHalfStop;
        QTest::newRow("index past the combo: none, 1")
            << 7 << 9 << 9600u << 0 << 0 << QSerialPort::NoParity << QSerialPort::OneStop;
    }
    void settings_on_the_opened_line() {
        QFETCH(int, parity);
        QFETCH(int, stop_bits);
        QFETCH(quint32, baud);
        QFETCH(int, odd);
        QFETCH(int, two_stop);
        QFETCH(QSerialPort::Parity, port_parity);
        QFETCH(QSerialPort::StopBits, port_stop_bits);

        pty_pair line;
        QVERIFY(line.open());
        // The line starts with everything the settings must change.
        termios before{};
        QVERIFY(tcgetattr(line.slave, &before) == 0);
        before.c_cflag |= CSTOPB | CRTSCTS;
        before.c_iflag |= IXON | IXOFF;
        // 50 baud is none of the tested rates, so a link that leaves the speed alone fails the
        // speed comparisons.
        cfsetspeed(&before, B50);
        QVERIFY(tcsetattr(line.slave, TCSANOW, &before) == 0);

        // Maps the baud rates used in the rows to termios constants; any other value maps to
        // B115200.
        const auto expected_speed = [](quint32 b) -> speed_t {
            switch (b) {
            case 9600:
                return B9600;
            case 19200:
                return B19200;
            case 38400:
                return B38400;
            case 57600:
                return B57600;
            default:
                return B115200;
            }
        };
        const auto check_line = [&](int want_odd, int want_two_stop, quint32 want_baud) {
            termios t{};
            QVERIFY(tcgetattr(line.slave, &t) == 0);
            QCOMPARE(bool(t.c_cflag & PARODD), want_odd == 1);
            if (want_two_stop >= 0)
                QCOMPARE(bool(t.c_cflag & CSTOPB), want_two_stop == 1);
            QCOMPARE(bool(t.c_cflag & CRTSCTS), false);
            QCOMPARE(bool(t.c_iflag & (IXON | IXOFF)), false);
            QCOMPARE(cfgetospeed(&t), expected_speed(want_baud));
            QCOMPARE(cfgetispeed(&t), expected_speed(want_baud));
        };

        // Configured while closed: the settings take effect when the port opens.
        link_com l;
        // Parity index 0 is none, 1 even and 2 odd; stop-bits index 0 is one, 1 two and 2 one and
        // a half, as the rows show; indexes 7 and 9 fall back to none and one.
        com_settings s{17, baud, quint8(parity), quint8(stop_bits)};
        l.configure(&s, sizeof s);
        QVERIFY(l.open_port(line.slave_name));
        check_line(odd, two_stop, baud);
        // The QVERIFY and QCOMPARE calls inside check_line return only from the lambda, so a
        // failure there has to end the slot here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(l.get_port().parity(), port_parity);
        QCOMPARE(l.get_port().stopBits(), port_stop_bits);
        QCOMPARE(l.get_port().dataBits(), QSerialPort::Data8);
        QCOMPARE(l.get_port().flowControl(), QSerialPort::NoFlowControl);

        // The address goes into every frame.
        const quint8 packet[] = {0};
        QVERIFY(l.send(packet, 1));
        QByteArray frame;
        // Reads accumulate until the six-byte frame of a one-byte packet is there; byte 0 carries
        // the address.
        QTRY_VERIFY((frame += line.read_all()).size() >= 6);
        QCOMPARE(quint8(frame.at(0)), quint8(17));

        // A record of another size changes nothing.
        com_settings other{5, 19200, 2, 1};
        // Sizes one below and one above the record are both ignored: line settings, address and
        // parity stay as first configured.
        l.configure(&other, sizeof other - 1);
        l.configure(&other, sizeof other + 1);
        check_line(odd, two_stop, baud);
        QCOMPARE(int(l.get_address()), 17);
        QCOMPARE(l.get_port().parity(), port_parity);

        // Configured while open: at once.
        other = com_settings{5, 38400, 2, 1};
        l.configure(&other, sizeof other);
        check_line(1, 1, 38400);
        QCOMPARE(int(l.get_address()), 5);
        QCOMPARE(l.get_port().parity(), QSerialPort::OddParity);
        QCOMPARE(l.get_port().stopBits(), QSerialPort::TwoStop);
    }

    void open_index_outside_listing() {
        link_com l;
        // An index past the list of available ports fails and leaves the link closed.
        QVERIFY(!l.open(255));
        QCOMPARE(l.state, int(link_base::closed));
    }
};

QTEST_GUILESS_MAIN(test_link_com)
#include "test_link_com.moc"
