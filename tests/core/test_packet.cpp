/*
 * Tests packet_buffer, which reads and writes records in a byte area owned by the caller. Byte 0
 * holds the record count, and each record adds a 3-byte header plus its payload, so an empty
 * packet is 1 byte long. attach with true starts a packet for writing and clears the count; attach
 * with false reads a received packet of the given length. add_record refuses a record that would
 * take the packet past the area's 255 bytes, and the area is left unchanged. read_record lowers
 * the count as it delivers records, and it stops at the first malformed record without reading
 * past the received bytes.
 */
#include "core/packet.h"

#include <QtTest>
#include <vector>

class test_packet : public QObject {
    Q_OBJECT
private slots:
    void fresh_packet_is_empty() {
        quint8 area[255];
        area[0] = 9;
        packet_buffer p;
        // Attaching for writing sets byte 0 to 0 over the old 9, giving a length of 1 and no
        // records.
        p.attach(area, 255, true);
        QCOMPARE(int(p.length()), 1);
        QVERIFY(!p.has_records());
        QCOMPARE(int(area[0]), 0);
    }

    void unattached_buffer_refuses_everything() {
        packet_buffer p;
        // With no area attached, add_record fails both with and without a payload, and no record
        // is counted.
        QVERIFY(!p.add_record(0, 3));
        quint8 payload = 1;
        QVERIFY(!p.add_record(0, 4, &payload, 1));
        QVERIFY(!p.has_records());
    }

    void capacity_limits_data() {
        QTest::addColumn<int>("start_position");
        QTest::addColumn<int>("payload");
        QTest::addColumn<bool>("fits");
        // 1 byte of count, 3 of header and 251 of payload make exactly 255; one payload byte more
        // no longer fits.
        QTest::newRow("251 bytes in an empty packet") << 1 << 251 << true;
        QTest::newRow("252 bytes in an empty packet") << 1 << 252 << false;
        // At 252, a header alone reaches 255; at 253 it would need 256.
        QTest::newRow("no payload at 252") << 252 << 0 << true;
        QTest::newRow("no payload at 253") << 253 << 0 << false;
    }
    void capacity_limits() {
        QFETCH(int, start_position);
        QFETCH(int, payload);
        QFETCH(bool, fits);
        quint8 area[255] = {};
        packet_buffer p;
        p.attach(area, 255, true);
        // fill up to the starting position with one filler record
        const std::vector<quint8> filler(255, 0x11);
        if (start_position > 1)
            QVERIFY(p.add_record(1, 20, filler.data(), quint8(start_position - 1 - 3)));
        QCOMPARE(int(p.length()), start_position);
        // At least one byte is allocated, so data() has an element behind it even when the payload
        // is 0.
        std::vector<quint8> bytes(size_t(qMax(payload, 1)), 0xAB);
        const QByteArray before(reinterpret_cast<char*>(area), 255);
        const bool ok = p.add_record(2, 21, bytes.data(), quint8(payload));
        QCOMPARE(ok, fits);
        if (fits) {
            QCOMPARE(int(p.length()), start_position + payload + 3);
        } else {
            // A refused record leaves every byte of the area as it was, the count included.
            QCOMPARE(QByteArray(reinterpret_cast<char*>(area), 255), before);
            QCOMPARE(int(p.length()), start_position);
        }
    }

    void records_read_back_in_order() {
        quint8 area[255];
        packet_buffer tx;
        tx.attach(area, 255, true);
        const quint8 a[] = {1, 2, 3};
        const quint8 b[] = {9};
        QVERIFY(tx.add_record(4, 7, a, 3));
        QVERIFY(tx.add_record(4, 7, b, 1));
        QVERIFY(tx.add_record(5, 3));
        const int total = tx.length();
        // Payloads 3, 1 and 0 make records of 6, 4 and 3 bytes after the 1 count byte, 14 in all.
        QCOMPARE(total, 1 + 6 + 4 + 3);
        QCOMPARE(int(area[0]), 3);

        packet_buffer rx;
        // Reading is limited to the bytes written, as for a received packet.
        rx.attach(area, quint16(total), false);
        command_data c;
        quint8 m = 0;
        QVERIFY(rx.read_record(c, m));
        QCOMPARE(int(m), 4);
        QCOMPARE(int(c.command), 7);
        QCOMPARE(int(c.length), 3);
        // c.data points into the area itself, so the payload is read in place and not copied.
        QCOMPARE(int(c.data[2]), 3);
        QVERIFY(rx.read_record(c, m));
        QCOMPARE(int(c.length), 1);
        QCOMPARE(int(c.data[0]), 9);
        QVERIFY(rx.read_record(c, m));
        QCOMPARE(int(m), 5);
        QCOMPARE(int(c.length), 0);
        // A record without payload still gets a data pointer, at the byte where its payload would
        // begin.
        QCOMPARE(c.data, area + total); // the byte after the record
        QVERIFY(!rx.has_records());
        // Each read lowers the count in byte 0, so after three reads it is 0, while length() keeps
        // the received length.
        QCOMPARE(int(area[0]), 0);
        QCOMPARE(int(rx.length()), total);
        // A read after the last record fails.
        QVERIFY(!rx.read_record(c, m));
    }

    void kind_is_not_touched() {
        quint8 area[255];
        packet_buffer p;
        p.attach(area, 255, true);
        QVERIFY(p.add_record(0, 3));
        packet_buffer rx;
        rx.attach(area, 4, false);
        command_data c;
        // read_record leaves kind as the caller set it; the test checks that it is still 0x0F
        // after the read.
        c.kind = packet_buffer::answer_kind;
        quint8 m;
        QVERIFY(rx.read_record(c, m));
        QCOMPARE(int(c.kind), 0x0F);
    }

    // Malformed answers: the walk stops at the fault and never reads past the received bytes.
    void malformed_answers_data() {
        // Each row gives the packet bytes, how many of them count as received and how many records
        // must be delivered before the walk stops.
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("delivered");
        QTest::newRow("well formed") << QByteArray::fromHex("02 04 01 03 00 03 02 05") << 8 << 2;
        QTest::newRow("length byte 0") << QByteArray::fromHex("02 04 01 03 00 00 02 05") << 8 << 1;
        QTest::newRow("length byte 2") << QByteArray::fromHex("02 02 01 03 04 01 03 00") << 8 << 0;
        QTest::newRow("record runs past the bytes received")
            << QByteArray::fromHex("02 04 01 03 00 09 02 05 00") << 9 << 1;
        QTest::newRow("count larger than the records present")
            << QByteArray::fromHex("05 04 01 03 00") << 5 << 1;
        // The count promises three records, but nothing follows the count byte, so none is
        // delivered.
        QTest::newRow("count but no bytes") << QByteArray::fromHex("03") << 1 << 0;
        QTest::newRow("header cut after module byte") << QByteArray::fromHex("02 03 01 03 04 01") << 6 << 1;
        // A receive of 0 bytes is attached as 1 byte so the buffer has its count byte; the count
        // of 1 must still deliver nothing.
        QTest::newRow("failed receive leaves nothing") << QByteArray::fromHex("01 03 00 03") << 0 << 0;
    }
    void malformed_answers() {
        QFETCH(QByteArray, packet);
        QFETCH(int, received);
        QFETCH(int, delivered);
        // the area past the received bytes holds stale data that must never be delivered
        quint8 area[255];
        // Bytes past the received part are set to 0x07, so any read beyond them would turn into
        // extra or longer records.
        std::fill(std::begin(area), std::end(area), quint8(0x07));
        std::copy(packet.begin(), packet.end(), area);
        packet_buffer rx;
        rx.attach(area, quint16(qMax(received, 1)), false);
        command_data c;
        quint8 m;
        int n = 0;
        while (rx.has_records()) {
            // After a failed read has_records must report false, which the check after the loop
            // confirms for every row.
            if (!rx.read_record(c, m))
                break;
            // Every delivered payload must end within the received bytes.
            QVERIFY(c.data + c.length <= area + received);
            ++n;
        }
        QCOMPARE(n, delivered);
        QVERIFY(!rx.has_records());
    }
};

QTEST_APPLESS_MAIN(test_packet)
#include "test_packet.moc"
