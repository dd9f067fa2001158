/*
 * Runs the real main window against a simulated device to check each protocol page end to end.
 * Each page should show the device's settings block, write edits back with command 10 byte for
 * byte, fetch with command 9 every second tick until an answer fits, and read, reset and show the
 * counters. A test copies the demo device_profile and sets one module's state, mode and settings
 * block. It then builds a window_fixture, connects and discovers, shows the module, and polls with
 * run_until, which ticks until a condition holds or a limit is reached. page_view finds a page by
 * its object name and its widgets by theirs, and number_of finds a module's index by type code.
 */
#include "submodules/ethernet_modbus/submodule_ethernet_modbus_wnd.h"
#include "submodules/rs485_18_2/submodule_rs485_zod18_2_wnd.h"
#include "submodules/rs485_tlvp/submodule_rs485_tlvp_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/ethernet_modbus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;
using zrb_sim::fault;

namespace {

QByteArray hex(const char* text) {
    // Spaces are removed so blocks can be written grouped by field.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Returns the index of the first module whose type code matches, or 255 if none does; the callers
// check the index against the module count.
quint8 number_of(const device_profile& p, quint8 type) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules[i].type_code() == type)
            return quint8(i);
    return 255;
}

// One submodule page of the main window, found by its class name.
struct page_view {
    window_fixture& f;
    QWidget* page = nullptr;

    page_view(window_fixture& f, const char* class_name) : f(f) {
        // Searches the whole main window by object name. page stays null if no page has that name,
        // and child() then yields nullptr.
        page = f.main_window().findChild<QWidget*>(QString::fromLatin1(class_name));
    }
    template <class T> T* child(const char* name) const {
        return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QSpinBox* spin(const char* name) const { return child<QSpinBox>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    void click(const char* name) const { child<QAbstractButton>(name)->click(); }
    bool shown() const {
        // A page counts as shown only when it is the current widget of its parent QStackedWidget
        // and is enabled.
        auto* stack = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
        return stack && stack->currentWidget() == page && page->isEnabled();
    }
    bool logged(const QString& line) const { return f.log_lines().contains(line); }
    // Ticks until `line` is in the log.
    bool wait_log(const QString& line, int limit = 20) const {
        // run_until returns a non-negative value when the condition came true within the limit,
        // and that is taken as success.
        return f.run_until([&] { return logged(line); }, limit) >= 0;
    }
};

// The last block the device was sent with command 10.
QByteArray last_write(window_fixture& f, quint8 module) {
    // Yields an empty array when no command 10 has been sent to the module.
    const auto writes = f.requests(module, 10);
    return writes.isEmpty() ? QByteArray() : writes.last().payload;
}

// window is the page's object name, name is the prefix of its log lines, and global tells whether
// the page has the global-problem counter.
struct ethernet_case {
    const char* window;
    QString name;
    bool global;
};

void add_ethernet_rows() {
    QTest::addColumn<int>("code");
    QTest::newRow("rtu_tcp") << 0;
    QTest::newRow("tcp") << 1;
    QTest::newRow("rtu_udp") << 2;
    QTest::newRow("udp") << 3;
}

const ethernet_case& ethernet(int code) {
    static const ethernet_case cases[4] = {
        {"submodule_ethernet_modbus_rtu_tcp_wnd", QStringLiteral("Modbus RTU over TCP/IP"), false},
        {"submodule_ethernet_modbus_tcp_wnd", QStringLiteral("Modbus TCP/IP"), true},
        {"submodule_ethernet_modbus_rtu_udp_wnd", QStringLiteral("Modbus RTU over UDP/IP"), false},
        {"submodule_ethernet_modbus_udp_wnd", QStringLiteral("Modbus UDP/IP"), true},
    };
    // The array index is the Ethernet mode code, 0 to 3.
    return cases[code];
}

// The spin boxes of each address, in the byte order of the block.
const char* const ip_boxes[] = {"Ethernet_Settings_DeviceIP0_SpnBx", "Ethernet_Settings_DeviceIP1_SpnBx",
                                "Ethernet_Settings_DeviceIP2_SpnBx", "Ethernet_Settings_DeviceIP3_SpnBx"};
const char* const mask_boxes[] = {
    "Ethernet_Settings_SubnetMask0_SpnBx", "Ethernet_Settings_SubnetMask1_SpnBx",
    "Ethernet_Settings_SubnetMask2_SpnBx", "Ethernet_Settings_SubnetMask3_SpnBx"};
const char* const gateway_boxes[] = {
    "Ethernet_Settings_GatewayIP0_SpnBx", "Ethernet_Settings_GatewayIP1_SpnBx",
    "Ethernet_Settings_GatewayIP2_SpnBx", "Ethernet_Settings_GatewayIP3_SpnBx"};
const char* const mac_boxes[] = {"Ethernet_Settings_MAC0_SpnBx", "Ethernet_Settings_MAC1_SpnBx",
                                 "Ethernet_Settings_MAC2_SpnBx", "Ethernet_Settings_MAC3_SpnBx",
                                 "Ethernet_Settings_MAC4_SpnBx", "Ethernet_Settings_MAC5_SpnBx"};

// Joins the spin boxes' displayed text with dots. The MAC boxes display base 16, so their text
// reads like 12.34.56.78.9a.ab.
QString texts(const page_view& v, const char* const* names, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << v.spin(names[i])->text();
    return out.join(QLatin1Char('.'));
}

} // namespace

class test_protocol_windows : public QObject {
    Q_OBJECT
private slots:
    // A device block field by field, edits written byte for byte, the counters.
    void ethernet_page_data() { add_ethernet_rows(); }
    // Checks each Ethernet page: its form before the first refresh, the device's block shown,
    // edits written back, a refused write, a refresh, and the error and global counters.
    void ethernet_page() {
        QFETCH(int, code);
        const ethernet_case& c = ethernet(code);
        device_profile p = device_profile::demo();
        // The Ethernet module has type code 10.
        const quint8 n = number_of(p, 10);
        QVERIFY(n < p.modules.size());
        const QByteArray block = hex("01 0A 00 00 FE FF FF 00 00 12 34 56 78 9A AB C0 A8 00 07 39 30 02");
        p.modules[n].state = 0;
        p.modules[n].mode = quint8(code);
        // The mode code selects both the page shown and the slot of submodule_settings the device
        // answers from.
        p.modules[n].submodule_settings[code] = block;
        window_fixture f(p);
        QVERIFY(f.connect_and_discover());
        page_view v(f, c.window);
        QVERIFY(v.page);
        QCOMPARE(v.page->objectName(), QString::fromLatin1(c.window));

        // The form before the first refresh; the global counter only on TCP/IP and UDP/IP.
        QCOMPARE(v.child<QLabel>("Ethernet_ErrCntr_Txt")->text(), QStringLiteral("Количество ошибок:"));
        // The global group box and its button exist only on the TCP/IP and UDP/IP pages.
        QCOMPARE(v.child<QGroupBox>("groupBox") != nullptr, c.global);
        QCOMPARE(v.child<QPushButton>("pushButton") != nullptr, c.global);
        if (c.global)
            QCOMPARE(v.child<QLabel>("Ethernet_FailCntr_Txt")->text(), QStringLiteral("TextLabel"));
        else
            QVERIFY(!v.child<QLabel>("Ethernet_FailCntr_Txt"));
        QCOMPARE(v.spin("Ethernet_Settings_MAC0_SpnBx")->displayIntegerBase(), 16);
        QCOMPARE(v.spin("Ethernet_Settings_Port_SpnBx")->maximum(), 65535);
        QCOMPARE(v.spin("Ethernet_Settings_ModbusAddress_SpnBx")->minimum(), 1);
        QCOMPARE(v.spin("Ethernet_Settings_ModbusAddress_SpnBx")->maximum(), 247);

        // The device's block, shown.
        f.show_module(n);
        // Port 12345 appears only after the device's block has been read, so this waits for the
        // read itself.
        QVERIFY(
            f.run_until([&] { return v.shown() && v.spin("Ethernet_Settings_Port_SpnBx")->value() == 12345; },
                        40) >= 0);
        QVERIFY(v.logged(c.name + QStringLiteral(":  настройки подмодуля обновлены")));
        QCOMPARE(texts(v, ip_boxes, 4), QStringLiteral("192.168.0.7"));
        QCOMPARE(texts(v, mask_boxes, 4), QStringLiteral("255.255.0.0"));
        QCOMPARE(texts(v, gateway_boxes, 4), QStringLiteral("10.0.0.254"));
        QCOMPARE(texts(v, mac_boxes, 6), QStringLiteral("12.34.56.78.9a.ab"));
        QCOMPARE(v.spin("Ethernet_Settings_ModbusAddress_SpnBx")->value(), 1);
        // A relay byte of 2 still shows the box as checked.
        QVERIFY(v.check("Ethernet_Settings_Retransmit_SpnBx")->isChecked()); // relay byte 2

        // Edits: a changed octet and port 502; the relay byte 2 goes back as it came.
        v.spin(ip_boxes[3])->setValue(9);
        v.spin("Ethernet_Settings_Port_SpnBx")->setValue(502);
        f.tick();
        v.click("Ethernet_Settings_Set_Btn");
        QVERIFY(v.wait_log(c.name + QStringLiteral(":  настройки установлены")));
        // Offset 18 is the last IP octet, now 9. Offsets 19 and 20 hold port 502 as F6 01. Byte 21
        // keeps its 2 because the box was not touched.
        QByteArray expected = block;
        expected[18] = char(9);
        expected[19] = char(0xF6);
        expected[20] = char(0x01);
        QCOMPARE(last_write(f, n).toHex(' '), expected.toHex(' '));
        // The simulated device must have stored exactly the bytes that were written.
        QCOMPARE(f.device().module(n).submodule_settings[code].toHex(' '), expected.toHex(' '));
        // A click stores 0 or 1.
        v.click("Ethernet_Settings_Retransmit_SpnBx");
        v.click("Ethernet_Settings_Set_Btn");
        f.tick(2);
        // Clicking the checked box unchecks it, so the relay byte becomes 0 rather than keeping
        // its 2.
        expected[21] = 0;
        QCOMPARE(last_write(f, n).toHex(' '), expected.toHex(' '));
        // The device refuses the next command 10 once, which must log the refusal.
        f.device().set_fault(fault::refuse, n, 10, 1);
        v.click("Ethernet_Settings_Set_Btn");
        QVERIFY(v.wait_log(c.name + QStringLiteral(":  в изменении настроек отказано")));

        // "Обновить" reads the block again over the edits not written.
        v.spin(ip_boxes[0])->setValue(10);
        // Offset 15 is the first device IP octet, so the refresh must show 172 and overwrite the
        // unwritten edit of 10.
        f.device().module(n).submodule_settings[code][15] = char(172);
        v.click("Ethernet_Settings_Upd_Btn");
        QVERIFY(f.run_until([&] { return v.spin(ip_boxes[0])->value() == 172; }, 10) >= 0);

        // The error counter: read, reset (the count shown stays), refused reset.
        auto* dev = f.device().behaviour_as<zrb_sim::ethernet_modbus_behaviour>(n, code);
        QVERIFY(dev);
        // The device's count grows while the framing runs.
        dev->error_period = 2;
        const quint32 before = dev->errors;
        f.tick(4);
        QVERIFY(dev->errors >= before + 2);
        // Both periods are set to 0 so the counts stay at the fixed values set next.
        dev->error_period = 0;
        dev->global_period = 0;
        dev->errors = 7;
        dev->global_problems = 3;
        auto* errors = v.child<QLabel>("Ethernet_ErrCntr_Txt");
        v.click("Ethernet_UpdErrCntr_Btn");
        QVERIFY(f.run_until([&] { return errors->text() == QStringLiteral("Количество ошибок: 7"); }, 10) >=
                0);
        QVERIFY(v.logged(c.name + QStringLiteral(":  значение счетчика ошибок обновлено")));
        v.click("Ethernet_ResetErrCntr_Btn");
        QVERIFY(v.wait_log(c.name + QStringLiteral(":  счетчик ошибок сброшен")));
        // The device's count is cleared while the label still shows 7 until the next read.
        QCOMPARE(dev->errors, quint32(0));
        f.tick(2);
        QCOMPARE(errors->text(), QStringLiteral("Количество ошибок: 7"));
        v.click("Ethernet_UpdErrCntr_Btn");
        QVERIFY(f.run_until([&] { return errors->text() == QStringLiteral("Количество ошибок: 0"); }, 10) >=
                0);
        dev->errors = 4;
        // The device refuses the next reset once, so its count stays 4.
        f.device().set_fault(fault::refuse, n, 61, 1);
        v.click("Ethernet_ResetErrCntr_Btn");
        QVERIFY(v.wait_log(c.name + QStringLiteral(":  в сбросе счетчика ошибок отказано")));
        QCOMPARE(dev->errors, quint32(4));

        if (c.global) {
            v.click("pushButton");
            QVERIFY(f.run_until(
                        [&] {
                            return v.child<QLabel>("Ethernet_FailCntr_Txt")->text() ==
                                   QStringLiteral("Глобальных ошибок: 3");
                        },
                        10) >= 0);
            QVERIFY(v.logged(c.name + QStringLiteral(":  счетчик глобальных проблем обновлен")));
        }
        // The file name carries the data tag, so each row gets its own screenshot.
        f.screenshot(QStringLiteral("ethernet_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // An Ethernet module that is on but whose mode never came shows its first page and never
    // refreshes it: the page shows the interface block's defaults all the same, and "Установить"
    // sends exactly those.
    void ethernet_page_before_a_mode_answer() {
        // Command 5 is never answered, so the module's mode never arrives and the page for code 0
        // is shown.
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, 10);
        QVERIFY(n < p.modules.size());
        p.modules[n].state = 0;
        p.modules[n].mode = 0;
        window_fixture f(p);
        f.device().set_fault(fault::no_answer, n, 5);
        QVERIFY(f.connect_and_discover());
        const ethernet_case& c = ethernet(0);
        page_view v(f, c.window);
        QVERIFY(v.page);
        f.show_module(n);
        QVERIFY(f.run_until([&] { return v.shown(); }, 40) >= 0);
        f.tick(3);
        // Command 5 is asked again at least twice while no answer comes.
        QVERIFY(f.requests(n, 5).size() >= 2);
        QVERIFY(f.requests(n, 9).isEmpty()); // a submodule not selected gets no ticks
        QCOMPARE(v.child<QLabel>("Ethernet_ErrCntr_Txt")->text(), QStringLiteral("Количество ошибок:"));
        // The page shows the Ethernet start values: address 247, port 90, all addresses 0, and
        // relay off.
        QCOMPARE(v.spin("Ethernet_Settings_ModbusAddress_SpnBx")->value(), 247);
        QCOMPARE(v.spin("Ethernet_Settings_Port_SpnBx")->value(), 90);
        QCOMPARE(texts(v, ip_boxes, 4), QStringLiteral("0.0.0.0"));
        QCOMPARE(texts(v, mask_boxes, 4), QStringLiteral("0.0.0.0"));
        QCOMPARE(texts(v, gateway_boxes, 4), QStringLiteral("0.0.0.0"));
        QCOMPARE(texts(v, mac_boxes, 6), QStringLiteral("0.0.0.0.0.0"));
        QVERIFY(!v.check("Ethernet_Settings_Retransmit_SpnBx")->isChecked());
        v.click("Ethernet_Settings_Set_Btn");
        f.tick(2);
        // The write carries exactly the start block, the same bytes as the models' defaults.
        QCOMPARE(last_write(f, n).toHex(' '),
                 hex("F7 000000000000000000000000000000000000 5A00 00").toHex(' '));
        QVERIFY(v.logged(c.name + QStringLiteral(":  изменение настроек подмодуля...")));
        f.screenshot(QStringLiteral("ethernet_before_a_mode_answer"));
    }

    // The settings are never answered, and "Установить" of every Ethernet and RS-485 protocol page
    // sends the start block all the same, byte for byte, with no wait line.
    void writes_before_the_first_read_data() {
        // Columns: module type code, mode code, page object name, set button name, log name
        // prefix, and the start block expected on the wire.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sent");
        const QString ethernet_set = QStringLiteral("Ethernet_Settings_Set_Btn");
        // Modbus address 247, eighteen zero bytes, port 90, no relay.
        const QByteArray ethernet_start = hex("F7 000000000000000000000000000000000000 5A00 00");
        QTest::newRow("rtu_tcp") << 10 << 0 << "submodule_ethernet_modbus_rtu_tcp_wnd" << ethernet_set
                                 << "Modbus RTU over TCP/IP" << ethernet_start;
        QTest::newRow("tcp") << 10 << 1 << "submodule_ethernet_modbus_tcp_wnd" << ethernet_set
                             << "Modbus TCP/IP" << ethernet_start;
        QTest::newRow("rtu_udp") << 10 << 2 << "submodule_ethernet_modbus_rtu_udp_wnd" << ethernet_set
                                 << "Modbus RTU over UDP/IP" << ethernet_start;
        QTest::newRow("udp") << 10 << 3 << "submodule_ethernet_modbus_udp_wnd" << ethernet_set
                             << "Modbus UDP/IP" << ethernet_start;
        QTest::newRow("modbus") << 2 << 0 << "submodule_rs485_modbus_wnd"
                                << "Modbus_SetSet_Btn"
                                << "Modbus" << hex("00 F7 6400 00C20100 04 00");
        QTest::newRow("tlvp") << 2 << 1 << "submodule_rs485_tlvp_wnd"
                              << "Tlvp_Settings_Set_Btn"
                              << "Тлвп" << hex("01 00 00 01 14 00");
        QTest::newRow("18/2") << 2 << 2 << "submodule_rs485_zod18_2_wnd"
                              << "Settings_Set_Btn"
                              << "18/2" << hex("80250000 8813 01 F7 01 01 01 01 00");
    }
    void writes_before_the_first_read() {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QByteArray, sent);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, quint8(type));
        QVERIFY(n < p.modules.size());
        p.modules[n].state = 0;
        p.modules[n].mode = quint8(code);
        window_fixture f(p);
        // Command 9 is never answered, so no block is ever read before the click.
        f.device().set_fault(fault::no_answer, n, 9);
        QVERIFY(f.connect_and_discover());
        page_view v(f, qPrintable(window));
        QVERIFY(v.page);
        f.show_module(n);
        // Waits until at least two fetches have gone unanswered on the shown page.
        QVERIFY(f.run_until([&] { return v.shown() && f.requests(n, 9).size() >= 2; }, 40) >= 0);
        v.click(qPrintable(button));
        f.tick(3);
        QCOMPARE(last_write(f, n).toHex(' '), sent.toHex(' '));
        // A single click yields exactly one command 10, with no retry and no wait for a read.
        QCOMPARE(f.requests(n, 10).size(), 1);
        QVERIFY(v.logged(name + QStringLiteral(":  изменение настроек подмодуля...")));
        QVERIFY(!v.logged(name + QStringLiteral(":  необходимо дождаться получения всех параметров модуля")));
        QVERIFY(!v.logged(name + QStringLiteral(":  настройки подмодуля обновлены")));
    }

    // The fetch over the link: every second tick while the answers have the wrong length, then
    // never again once one fits.
    void fetch_data() {
        // size is the length of the demo profile's block for that mode, which the test asserts
        // before using it.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("ethernet") << 10 << 1 << 22 << QStringLiteral("Modbus TCP/IP");
        QTest::newRow("tlvp") << 2 << 1 << 6 << QStringLiteral("Тлвп");
        QTest::newRow("18/2") << 2 << 2 << 13 << QStringLiteral("18/2");
    }
    void fetch() {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, size);
        QFETCH(QString, name);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, quint8(type));
        p.modules[n].state = 0;
        p.modules[n].mode = quint8(code);
        const QByteArray good = p.modules[n].submodule_settings[code];
        QCOMPARE(good.size(), size);
        // The device starts with a block one byte short, so the first fetches are refused.
        p.modules[n].submodule_settings[code] = good.left(size - 1);
        window_fixture f(p);
        f.answers_may_overflow = true; // a block one byte too long below

        QVERIFY(f.connect_and_discover());
        f.show_module(n);
        QVERIFY(f.run_until([&] { return f.requests(n, 9).size() >= 1; }, 40) >= 0);

        const QString taken = name + QStringLiteral(":  настройки подмодуля обновлены");
        // The ticks on which a request went out, over 8 ticks.
        const auto request_ticks = [&] {
            QVector<int> at;
            for (int t = 1; t <= 8; ++t) {
                const int before = f.requests(n, 9).size();
                f.tick();
                if (f.requests(n, 9).size() > before)
                    at << t;
            }
            return at;
        };
        // Short and long blocks each give four requests two ticks apart within the window, and the
        // settings are never taken.
        for (const QByteArray& wrong : {good.left(size - 1), good + QByteArray(1, '\0')}) {
            f.device().module(n).submodule_settings[code] = wrong;
            const QVector<int> at = request_ticks();
            QCOMPARE(at.size(), 4);
            for (int i = 1; i < at.size(); ++i)
                QCOMPARE(at[i] - at[i - 1], 2);
            QVERIFY(!f.log_lines().contains(taken));
        }
        f.device().module(n).submodule_settings[code] = good;
        // With the exact length restored, the block is taken within 20 ticks.
        QVERIFY(v_wait(f, taken));
        const int requests = f.requests(n, 9).size();
        f.tick(6);
        // After one block is taken, six more ticks send no fetch and the taken line appears only
        // once.
        QCOMPARE(f.requests(n, 9).size(), requests);
        QCOMPARE(f.log_lines().count(taken), 1);
    }

    // Тлвп: the device's block, a byte past the spin boxes' range, edits, a mode without an item.
    void tlvp_page() {
        // Checks the Тлвп page: the device's block shown, a value above the spin box range
        // clamped, edits written back, and a mode byte with no selector item kept.
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, 2);
        p.modules[n].state = 0;
        p.modules[n].mode = 1;
        // By the checks below: mode 1 (Ведомый), axis 7, ZOD55 enabled, ZOD55 address 0x0C = 12,
        // maximum error series 0x96 = 150, and sensor update on.
        p.modules[n].submodule_settings[1] = hex("01 07 01 0C 96 01");
        window_fixture f(p);
        QVERIFY(f.connect_and_discover());
        page_view v(f, "submodule_rs485_tlvp_wnd");
        QVERIFY(v.page);
        auto* model = dynamic_cast<submodule_rs485_tlvp_wnd*>(v.page);
        QVERIFY(model);
        auto* mode = v.child<QComboBox>("Tlvp_Mode_CmbBx");
        QCOMPARE(mode->count(), 2);
        QCOMPARE(mode->itemText(0), QStringLiteral("Ведущий"));
        QCOMPARE(mode->itemText(1), QStringLiteral("Ведомый"));
        QCOMPARE(v.spin("Tlvp_AxisN_SpnBx")->maximum(), 99);

        f.show_module(n);
        QVERIFY(f.run_until([&] { return v.shown() && v.spin("Tlvp_AxisN_SpnBx")->value() == 7; }, 40) >= 0);
        QCOMPARE(mode->currentText(), QStringLiteral("Ведомый"));
        QVERIFY(v.check("Tlvp_ZOD55_Ena_ChkBx")->isChecked());
        QCOMPARE(v.spin("Tlvp_ZOD55_Addr_SpnBx")->value(), 12);
        QCOMPARE(v.spin("Tlvp_MaxErrCntr_SpnBx")->value(), 99);
        QVERIFY(v.check("Tlvp_SensUpd_ChkBx")->isChecked());
        QCOMPARE(int(model->settings.max_error_series), 99); // 150 came back limited
        v.click("Tlvp_Settings_Set_Btn");
        QVERIFY(v.wait_log(QStringLiteral("Тлвп:  настройки установлены")));
        // The clamped value goes out as 0x63 = 99; every other byte goes back as read.
        QCOMPARE(last_write(f, n).toHex(' '), hex("01 07 01 0C 63 01").toHex(' '));

        mode->setCurrentIndex(0);
        v.click("Tlvp_ZOD55_Ena_ChkBx");
        v.click("Tlvp_SensUpd_ChkBx");
        v.spin("Tlvp_AxisN_SpnBx")->setValue(3);
        f.tick();
        v.click("Tlvp_Settings_Set_Btn");
        f.tick(2);
        // Master becomes mode 0, the two toggled boxes become 0, and the axis becomes 3.
        QCOMPARE(last_write(f, n).toHex(' '), hex("00 03 00 0C 63 00").toHex(' '));

        // Mode 5 has no item: the selector keeps its item, and the byte goes back as it came.
        f.device().module(n).submodule_settings[1] = hex("05 03 00 0C 63 00");
        v.click("Tlvp_Settings_Upd_Btn");
        // Waits on the model's field, because the selector does not change for mode 5.
        QVERIFY(f.run_until([&] { return model->settings.mode == 5; }, 10) >= 0);
        f.tick(3);
        QCOMPARE(mode->currentText(), QStringLiteral("Ведущий"));
        QCOMPARE(int(model->settings.mode), 5);
        v.click("Tlvp_Settings_Set_Btn");
        f.tick(2);
        QCOMPARE(last_write(f, n).toHex(' '), hex("05 03 00 0C 63 00").toHex(' '));
        // Choosing an item stores it.
        mode->setCurrentIndex(1);
        // Choosing an item overwrites the kept byte at once, without a tick.
        QCOMPARE(int(model->settings.mode), 1);
        f.tick();
        f.screenshot(QStringLiteral("rs485_tlvp"));
    }

    // 18/2: extended mode on at first with the status-bit conditions locked; limits written back.
    void zod18_2_page() {
        // Checks the 18/2 page: extended mode locking the four status-bit conditions, unlocking
        // them, a write with a new baud rate, and zero values shown and written back as 1.
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, 2);
        p.modules[n].state = 0;
        p.modules[n].mode = 2;
        // The device holds the model's start values: extended mode on.
        p.modules[n].submodule_settings[2] = hex("80 25 00 00 88 13 01 F7 01 01 01 01 00");
        window_fixture f(p);
        QVERIFY(f.connect_and_discover());
        page_view v(f, "submodule_rs485_zod18_2_wnd");
        QVERIFY(v.page);
        auto* model = dynamic_cast<submodule_rs485_zod18_2_wnd*>(v.page);
        QVERIFY(model);
        const char* const boxes[] = {"Ena_SensorAlarms_Error_ChkBx", "Ena_SensorConnection_Error_ChkBx",
                                     "Ena_CorTableCorruption_Error_ChkBx",
                                     "Ena_OffsetCorruption_Error_ChkBx"};
        const char* const labels[] = {"Ena_SensorAlarm_Error_Txt", "Ena_SensorConnection_Error_Txt",
                                      "Ena_CorrectionTableCorruption_Error_Txt",
                                      "Ena_OffsetCorruption_Error_Txt"};
        // True only if all four condition boxes and their labels have the enabled state given.
        const auto conditions_enabled = [&](bool on) {
            for (int i = 0; i < 4; ++i)
                if (v.check(boxes[i])->isEnabled() != on || v.child<QLabel>(labels[i])->isEnabled() != on)
                    return false;
            return true;
        };

        f.show_module(n);
        QVERIFY(v.wait_log(QStringLiteral("18/2:  настройки подмодуля обновлены"), 40));
        QVERIFY(f.run_until([&] { return v.shown() && v.spin("Device_Address_SpnBx")->value() == 247; },
                            40) >= 0);
        QVERIFY(v.check("ExtendedMode_ChkBx")->isChecked());
        for (const char* b : boxes)
            QVERIFY(v.check(b)->isChecked());
        QVERIFY(conditions_enabled(false));
        QVERIFY(v.child<QLabel>("AlarmSettings_Txt")->isEnabled());
        QCOMPARE(v.spin("Baudrate_SpnBx")->value(), 9600);
        QCOMPARE(v.spin("Timeout_SpnBx")->value(), 5000);
        QCOMPARE(v.child<QComboBox>("Module_Mode_CmbBx")->currentText(), QStringLiteral("BCD"));
        // A locked box does not take the click.
        v.click(boxes[0]);
        // The click on a disabled box has no effect, so the first condition stays 1.
        QCOMPARE(int(model->settings.status_on_sensor_bits), 1);

        // Extended mode off: the conditions open up.
        v.click("ExtendedMode_ChkBx");
        // Unchecking the box sets extended_mode_off to 1 immediately.
        QCOMPARE(int(model->settings.extended_mode_off), 1);
        f.tick();
        QVERIFY(conditions_enabled(true));
        v.click(boxes[0]);
        v.spin("Baudrate_SpnBx")->setValue(115200);
        f.tick();
        v.click("Settings_Set_Btn");
        QVERIFY(v.wait_log(QStringLiteral("18/2:  настройки установлены")));
        // 115200 = 0x0001C200 goes out as 00 C2 01 00. The first condition is now 0, and the last
        // byte, extended-mode-off, is 1.
        QCOMPARE(last_write(f, n).toHex(' '), hex("00 C2 01 00 88 13 01 F7 00 01 01 01 01").toHex(' '));

        // Address and time-out 0 show 1 and go back as 1; mode 7 keeps its byte and the selector its item.
        f.device().clear_faults();
        // Baud 4B 00 = 19200, timeout 0, mode 7, address 0, the second condition 0, and
        // extended-mode-off 0.
        f.device().module(n).submodule_settings[2] = hex("00 4B 00 00 00 00 07 00 01 00 01 00 00");
        v.click("Settings_Upd_Btn");
        // Waits for the baud rate, the one field that differs from what the page last showed.
        QVERIFY(f.run_until([&] { return v.spin("Baudrate_SpnBx")->value() == 19200; }, 10) >= 0);
        f.tick();
        QCOMPARE(v.spin("Device_Address_SpnBx")->value(), 1);
        QCOMPARE(v.spin("Timeout_SpnBx")->value(), 1);
        QCOMPARE(v.child<QComboBox>("Module_Mode_CmbBx")->currentText(), QStringLiteral("BCD"));
        QVERIFY(v.check("ExtendedMode_ChkBx")->isChecked());
        QVERIFY(conditions_enabled(false));
        QVERIFY(!v.check(boxes[1])->isChecked());
        v.click("Settings_Set_Btn");
        f.tick(2);
        // Timeout and address go back as 1 while mode 7 keeps its byte; the other bytes are
        // returned as read.
        QCOMPARE(last_write(f, n).toHex(' '), hex("00 4B 00 00 01 00 07 01 01 00 01 00 00").toHex(' '));
        f.screenshot(QStringLiteral("rs485_18_2"));
    }

private:
    // Polls the log for up to 20 ticks.
    static bool v_wait(window_fixture& f, const QString& line) {
        return f.run_until([&] { return f.log_lines().contains(line); }, 20) >= 0;
    }
};

// The pages are real widgets, so the test needs a full GUI application object.
QTEST_MAIN(test_protocol_windows)
#include "test_protocol_windows.moc"
