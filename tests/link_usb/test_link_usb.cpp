/*
 * Drives link_usb against the scripted HID world to check listing, opening, sending, receiving and
 * release of library resources. The link's constructor is seen to call hid_init and its
 * destruction to close handles and call hid_exit, so init resets the world before each new link
 * and cleanup destroys it before the next reset. Most tests list devices first, because open takes
 * an index into the latest listing. Devices are added before listing, and unplug or busy flags are
 * flipped between steps to stage failures.
 */
#include "fake_hidapi.h"
#include "link/link_usb.h"

#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// Keeps the default ids and manufacturer, so only product and serial vary; nullopt means the
// device reports no serial.
fake_hid::device telvo(const wchar_t* product, std::optional<std::wstring> serial) {
    fake_hid::device d;
    d.product = std::wstring(product);
    d.serial = std::move(serial);
    return d;
}
// Deterministic bytes, wrapping mod 256 through char: 01 08 0F and so on.
QByteArray pattern(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 1);
    return b;
}
const quint8* bytes(const QByteArray& b) {
    return reinterpret_cast<const quint8*>(b.constData());
}
} // namespace

class test_link_usb : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<link_usb> link;

    // Lists the devices and opens entry `index`.
    void connect_to(quint8 index) {
        // open indexes the listing, so the listing must come first.
        link->device_list();
        QVERIFY(link->open(index));
        QCOMPARE(link->state, int(link_base::opened));
    }

private slots:
    void init() {
        // Reset first, so the new link's hid_init lands in the fresh counter that
        // library_and_devices_released expects to be 1.
        fake_hid::reset();
        link = std::make_unique<link_usb>();
    }
    void cleanup() { link.reset(); }

    void library_and_devices_released() {
        fake_hid::add(telvo(L"ZRB", std::wstring(L"A1")));
        QCOMPARE(fake_hid::init_calls(), 1);
        QCOMPARE(link->type, int(link_base::usb));
        QCOMPARE(link->state, int(link_base::closed));
        link->device_list();
        link->device_list();
        // Both listings were freed by the link, not only the last.
        QCOMPARE(fake_hid::live_enumerations(), 0);
        QVERIFY(link->open(0));
        QCOMPARE(fake_hid::live_handles(), 1);
        link.reset();
        QCOMPARE(fake_hid::live_handles(), 0);
        QCOMPARE(fake_hid::exit_calls(), 1);
    }

    void only_exact_manufacturer_listed_data() {
        // Only the exact manufacturer string is listed; a null QString becomes a device with no
        // manufacturer string at all.
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("listed");
        QTest::newRow("exact") << "TELVO" << true;
        QTest::newRow("lower case") << "telvo" << false;
        QTest::newRow("mixed case") << "Telvo" << false;
        QTest::newRow("leading blank") << " TELVO" << false;
        QTest::newRow("trailing blank") << "TELVO " << false;
        QTest::newRow("longer name") << "TELVO Ltd" << false;
        QTest::newRow("prefix") << "XTELVO" << false;
        QTest::newRow("shorter") << "TELV" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no string") << QString() << false;
    }
    void only_exact_manufacturer_listed() {
        QFETCH(QString, maker);
        QFETCH(bool, listed);
        fake_hid::device d = telvo(L"ZRB", std::wstring(L"7"));
        d.manufacturer = maker.isNull() ? std::nullopt : std::optional<std::wstring>(maker.toStdWString());
        fake_hid::add(d);
        const QStringList list = link->device_list();
        // Entries read "Device: <product>, Serial: <serial>".
        QCOMPARE(list, listed ? QStringList{"Device: ZRB, Serial: 7"} : QStringList{});
        // An unlisted device can't be opened at index 0 either.
        QCOMPARE(link->open(0), listed);
    }

    // Two devices with the same ids differ only by serial number; each entry opens its own.
    void same_ids_opened_by_serial() {
        fake_hid::add(telvo(L"ZOD41", std::wstring(L"00017")));
        fake_hid::device other = telvo(L"Keyboard", std::wstring(L"K"));
        other.manufacturer = std::wstring(L"Other");
        fake_hid::add(other);
        fake_hid::add(telvo(L"ZOD72", std::wstring(L"00042")));
        // The device with another manufacturer is left out, so listing index 1 is world device 2.
        QCOMPARE(link->device_list(),
                 (QStringList{"Device: ZOD41, Serial: 00017", "Device: ZOD72, Serial: 00042"}));

        const QByteArray packet = QByteArray::fromHex("01030003");
        QVERIFY(link->open(1));
        // Open is asked by serial, because ids alone would match the first device.
        QCOMPARE(fake_hid::open_calls().last().serial, std::optional<std::wstring>(L"00042"));
        QVERIFY(link->send(bytes(packet), 4));
        QCOMPARE(fake_hid::at(2).reports_out.size(), 1);
        QCOMPARE(fake_hid::at(0).reports_out.size(), 0);

        QVERIFY(link->open(0)); // the other one is closed first
        // One live handle shows the earlier one was closed before the new open.
        QCOMPARE(fake_hid::live_handles(), 1);
        QVERIFY(link->send(bytes(packet), 4));
        QCOMPARE(fake_hid::at(0).reports_out.size(), 1);
        QCOMPARE(fake_hid::at(2).reports_out.size(), 1);
    }

    void device_without_serial_opened_by_ids() {
        fake_hid::device d = telvo(L"ZOD33P", std::nullopt);
        d.vendor_id = 0x1234;
        d.product_id = 0x0042;
        fake_hid::add(d);
        // A missing serial lists as an empty string and opens with a null serial, matching by ids
        // only.
        QCOMPARE(link->device_list(), QStringList{"Device: ZOD33P, Serial: "});
        QVERIFY(link->open(0));
        const fake_hid::open_call call = fake_hid::open_calls().last();
        QCOMPARE(call.vendor_id, quint16(0x1234));
        QCOMPARE(call.product_id, quint16(0x0042));
        QVERIFY(!call.serial.has_value());
    }

    void open_failures_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("gone");
        QTest::newRow("nothing listed") << 0 << 0 << false << false;
        // Index 2 with two entries is one past the end.
        QTest::newRow("index past the listing") << 2 << 2 << false << false;
        QTest::newRow("empty combo index") << 1 << 255 << false << false;
        QTest::newRow("held by another program") << 1 << 0 << true << false;
        QTest::newRow("unplugged since listing") << 2 << 1 << false << true;
    }
    void open_failures() {
        QFETCH(int, devices);
        QFETCH(int, index);
        QFETCH(bool, busy);
        QFETCH(bool, gone);
        for (int i = 0; i < devices; ++i)
            fake_hid::add(telvo(L"ZRB", std::wstring(1, wchar_t(L'a' + i))));
        if (devices > 0)
            fake_hid::at(0).busy = busy;
        link->device_list();
        // Unplugged after listing, so the entry exists but hid_open finds nothing plugged to
        // match.
        if (gone)
            fake_hid::unplug(index);
        QVERIFY(!link->open(quint8(index)));
        QCOMPARE(link->state, int(link_base::closed));
        QCOMPARE(fake_hid::live_handles(), 0);
        // A failed open leaves nothing to send through.
        QVERIFY(!link->send(bytes(QByteArray(1, '\0')), 1));
    }

    void open_failure_after_open_leaves_link_closed() {
        fake_hid::add(telvo(L"ZRB", std::wstring(L"1")));
        fake_hid::add(telvo(L"ZRB", std::wstring(L"2")));
        connect_to(0);
        fake_hid::at(1).busy = true;
        // The handle to device 0 is gone even though the new open fails, so the link ends closed
        // with no handles.
        QVERIFY(!link->open(1));
        QCOMPARE(link->state, int(link_base::closed));
        QCOMPARE(fake_hid::live_handles(), 0);
    }

    void report_carries_packet_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("one record") << QByteArray::fromHex("01030003");
        QTest::newRow("empty packet") << QByteArray::fromHex("00");
        // 249 packet bytes plus the leading zero make exactly the 250-byte report.
        QTest::newRow("249 bytes fill the report") << pattern(249);
    }
    void report_carries_packet() {
        QFETCH(QByteArray, packet);
        fake_hid::add(telvo(L"ZRB", std::wstring(L"1")));
        connect_to(0);
        // The full 249-byte send runs first, so stale bytes from it would show if the next packet
        // were not copied over them.
        QVERIFY(link->send(bytes(pattern(249)), 249)); // leaves bytes behind in the report buffer
        QVERIFY(link->send(bytes(packet), unsigned(packet.size())));
        const QByteArray report = fake_hid::at(0).reports_out.last();
        QCOMPARE(report.size(), 250);
        QCOMPARE(report.at(0), '\0');
        QCOMPARE(report.mid(1, packet.size()), packet);
    }

    void oversized_or_closed_send_refused_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("open");
        // 250 bytes plus the leading zero no longer fit a 250-byte report.
        QTest::newRow("250 bytes") << 250 << true;
        QTest::newRow("255 bytes") << 255 << true;
        QTest::newRow("closed") << 4 << false;
    }
    void oversized_or_closed_send_refused() {
        QFETCH(int, length);
        QFETCH(bool, open);
        fake_hid::add(telvo(L"ZRB", std::wstring(L"1")));
        connect_to(0);
        if (!open)
            link->close();
        QVERIFY(!link->send(bytes(pattern(length)), unsigned(length)));
        // A refused send writes no report.
        QVERIFY(fake_hid::at(0).reports_out.isEmpty());
    }

    void answer_read_into_area() {
        fake_hid::device d = telvo(L"ZRB", std::wstring(L"1"));
        d.reports_in << QByteArray::fromHex("010403F0") << pattern(250);
        fake_hid::add(d);
        connect_to(0);
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        QCOMPARE(link->receive(area), 4);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(area), 4), QByteArray::fromHex("010403F0"));
        // The 250-byte report arrives whole, and area[250] still holds 0xAA, so receive writes no
        // more than the report.
        QCOMPARE(link->receive(area), 250);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(area), 250), pattern(250));
        QCOMPARE(area[250], quint8(0xAA));
        // Every read asks for 250 bytes with a 1 ms timeout.
        for (const fake_hid::read_call& r : fake_hid::read_calls()) {
            QCOMPARE(r.length, size_t(250));
            QCOMPARE(r.milliseconds, 1);
        }
    }

    void no_answer_leaves_empty_packet() {
        fake_hid::add(telvo(L"ZRB", std::wstring(L"1")));
        connect_to(0);
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        QCOMPARE(link->receive(area), 0);
        // With nothing queued, receive writes a single zero byte and leaves the rest of the area
        // alone.
        QCOMPARE(area[0], quint8(0));
        QCOMPARE(area[1], quint8(0xAA));
    }

    void closed_link_reads_nothing() {
        fake_hid::device d = telvo(L"ZRB", std::wstring(L"1"));
        d.reports_in << QByteArray::fromHex("010403F0");
        fake_hid::add(d);
        link->device_list();
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        // A closed link neither calls hid_read nor touches the area, even though a report is
        // queued.
        QCOMPARE(link->receive(area), 0);
        QCOMPARE(area[0], quint8(0xAA));
        QVERIFY(fake_hid::read_calls().isEmpty());
    }

    // The link stays open; the poll loop notices the loss by the missing answers.
    void unplugged_while_open() {
        fake_hid::device d = telvo(L"ZRB", std::wstring(L"1"));
        d.reports_in << QByteArray::fromHex("010403F0");
        fake_hid::add(d);
        connect_to(0);
        fake_hid::unplug(0);
        // hid_write returns -1 for the unplugged device, yet the link stays in the opened state.
        QVERIFY(!link->send(bytes(QByteArray::fromHex("01030003")), 4));
        quint8 area[255];
        std::memset(area, 0xAA, sizeof area);
        QCOMPARE(link->receive(area), 0);
        QCOMPARE(area[0], quint8(0));
        QCOMPARE(link->state, int(link_base::opened));
        QVERIFY(link->close());
        QCOMPARE(link->state, int(link_base::closed));
        QCOMPARE(fake_hid::live_handles(), 0);
    }
};

// Runs without a GUI application, since the link needs only the event-free core.
QTEST_GUILESS_MAIN(test_link_usb)
#include "test_link_usb.moc"
