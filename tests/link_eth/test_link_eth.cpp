#include "link/link_eth.h"

#include <QtTest>
#include <cstring>
#include <vector>

namespace {
const quint8* bytes(const QByteArray& b) {
    return reinterpret_cast<const quint8*>(b.constData());
}
QByteArray pattern(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 5 + 3);
    return b;
}
// A header-frame answer whose length field tells `length`, with the given bytes after it.
QByteArray answer(int length, const QByteArray& rest) {
    return QByteArray::fromHex("00000000") + char(length >> 8) + char(length & 0xFF) + rest;
}
} // namespace

class test_link_eth : public QObject {
    Q_OBJECT
private slots:
    void settings_record_layout() {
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
        QTest::newRow("length counted as in a request") << answer(13, body) << QByteArray();
        QTest::newRow("one byte more than told") << answer(7, body + '\0') << QByteArray();
        QTest::newRow("one byte less than told") << answer(7, body.left(6)) << QByteArray();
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
};

QTEST_GUILESS_MAIN(test_link_eth)
#include "test_link_eth.moc"
