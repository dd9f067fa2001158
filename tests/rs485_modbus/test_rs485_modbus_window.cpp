/*
 * Drives the RS-485 Modbus page of the main window against a simulated device. It checks that
 * settings are shown and written back byte for byte, and that master-console reads, writes,
 * auto-update and failures give the expected frames, table cells, result texts and log lines.
 * modbus_bench builds the demo profile with a chosen settings block and opens a window_fixture on
 * it; start() then connects, shows the module and waits until the page has loaded that block. Its
 * helpers find page widgets by object name, reach the simulated slave and the device's stored
 * block, and read the frames sent with command 63. Each slot builds its own bench.
 */
#include "submodules/rs485_modbus/submodule_rs485_modbus_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/rs485_modbus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;
using zrb_sim::fault;
using zrb_sim::rs485_modbus_behaviour;

namespace {

// Spaces are stripped before parsing, so "11 03 00 0A" becomes the bytes 0x11 0x03 0x00 0x0A;
// comparisons go through toHex(' ') so a mismatch prints readable bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Log lines are matched as whole strings, the double space after the prefix included, so these
// must equal the window's text exactly.
const QString exchange_error = QStringLiteral("Modbus:  во время операции обмена произошла ошибка");
const QString exchange_done = QStringLiteral("Modbus:  операция обмена завершилась успешно");

// The demo device with its RS-485 port on, running Modbus with `block`.
struct modbus_bench {
    device_profile profile;
    // 255 marks that no module with type code 2 was found; start() then returns false before the
    // module list is used.
    quint8 n = 255;
    std::unique_ptr<window_fixture> f;
    submodule_rs485_modbus_wnd* page = nullptr;

    // In the default block, bytes 2..3 (64 00) give a frame timeout of 100, which start() waits to
    // see in the timeout box.
    explicit modbus_bench(const QByteArray& block = hex("01 F7 64 00 00 C2 01 00 04 00")) {
        profile = device_profile::demo();
        // If several modules share type code 2 the last one is used, since each match overwrites
        // n.
        for (int i = 0; i < profile.modules.size(); ++i)
            if (profile.modules[i].type_code() == 2)
                n = quint8(i);
        // These edits come before the fixture is constructed from the profile;
        // largest_read_beside_a_poller rebuilds the fixture after its own profile edits for the
        // same reason.
        profile.modules[n].state = 0;
        profile.modules[n].mode = 0;
        profile.modules[n].submodule_settings[0] = block;
        f.reset(new window_fixture(profile));
    }
    // Connected, the tab shown and the device's block on the page.
    bool start() {
        // Connection is not attempted when n is still 255.
        if (n == 255 || !f->connect_and_discover())
            return false;
        // The page is looked up only after discovery; a null result means no Modbus page exists
        // and start() returns false.
        page = f->main_window().findChild<submodule_rs485_modbus_wnd*>();
        if (!page)
            return false;
        f->show_module(n);
        // Two waits in order: up to 60 ticks for the page to be visible with the settings-loaded
        // line logged, then up to 5 for the timeout box to match bytes 2..3, so every test starts
        // from the device's values. A negative run_until result counts as a timeout.
        return f->run_until([&] { return page->isVisible() && f->log_lines().contains(loaded()); }, 60) >=
                   0 &&
               f->run_until([&] { return spin("Modbus_FarmeTimeout_SpnBx")->value() == settings_timeout(); },
                            5) >= 0;
    }
    static QString loaded() { return QStringLiteral("Modbus:  настройки подмодуля обновлены"); }
    // Little-endian 16-bit value of bytes 2 and 3: 64 00 gives 100, and E8 03 in the settings test
    // gives 0x03E8 = 1000.
    int settings_timeout() const {
        const QByteArray& b = profile.modules[n].submodule_settings[0];
        return quint8(b[2]) | (quint8(b[3]) << 8);
    }

    // Searches only under the page; callers dereference the result without a check, so each name
    // must match a widget there.
    template <class T> T* child(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    QSpinBox* spin(const char* name) const { return child<QSpinBox>(name); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QTableWidget* table() const { return child<QTableWidget>("Modbus_MasterElList_TblWdg"); }
    QString result() const { return child<QLabel>("Modbus_MasterOpRes_Txt")->text(); }
    void click(const char* name) const { child<QAbstractButton>(name)->click(); }
    // The simulated slave behind submodule 0 of module n; tests set its registers, error count and
    // injected replies directly.
    rs485_modbus_behaviour* slave() { return f->device().behaviour_as<rs485_modbus_behaviour>(n, 0); }
    // A reference into the simulated device's stored block, so assigning to it changes what the
    // next settings read returns.
    QByteArray& device_block() { return f->device().module(n).submodule_settings[0]; }
    // Command 63 requests carry the Modbus frames, so this count shows whether the window sent
    // anything.
    int frames_sent() const { return f->requests(n, 63).size(); }
    QByteArray last_frame() const {
        const auto r = f->requests(n, 63);
        // Empty when nothing was sent yet, so frame comparisons fail instead of reading an empty
        // list.
        return r.isEmpty() ? QByteArray() : r.last().payload;
    }

    // Column 0 of every row in row order, the list wait_cells compares against.
    QStringList cells() const {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << table()->item(r, 0)->text();
        return out;
    }
    // The vertical headers carry element addresses: start 10 with count 3 gives 10, 11, 12.
    QStringList headers() const {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << table()->verticalHeaderItem(r)->text();
        return out;
    }
    // Ticks up to limit times until the cells equal expected exactly, order included.
    bool wait_cells(const QStringList& expected, int limit = 20) {
        return f->run_until([&] { return cells() == expected; }, limit) >= 0;
    }
    bool wait_log(const QString& line, int limit = 20) {
        return f->run_until([&] { return f->log_lines().contains(line); }, limit) >= 0;
    }
    // Console: slave 17, `function_index`, start address, count.
    void console(int function_index, int start, int count) {
        // Slave 17 is 0x11, the first byte of every expected frame; these setters alone can
        // trigger a read, which read_registers relies on.
        spin("Modbus_MasterAddres_SpnBx")->setValue(17);
        combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(function_index);
        spin("Modbus_MasterRegAddr_SpnBx")->setValue(start);
        spin("Modbus_MasterElNum_SpnBx")->setValue(count);
    }
};

} // namespace

// Slots share nothing: each builds its own modbus_bench, so faults, slave state and log lines do
// not carry over.
class test_rs485_modbus_window : public QObject {
    Q_OBJECT
private slots:
    // The device's block shown field by field and written back byte for byte, a parity and a
    // stop-bit code without an item kept, the master and slave pages, the error counter.
    void settings() {
        // Byte 1 gives address 10, bytes 2..3 a timeout of 1000, bytes 4..7 (80 25 00 00) 9600
        // baud, and byte 8 holds parity code 2.
        modbus_bench b(hex("01 0A E8 03 80 25 00 00 02 01"));
        QVERIFY(b.start());
        QCOMPARE(b.spin("Modbus_Addres_SpnBx")->value(), 10);
        QCOMPARE(b.spin("Modbus_Baudrate_SpnBx")->value(), 9600);
        QCOMPARE(b.combo("Modbus_StopBits_CmbBx")->currentText(), QStringLiteral("1.5 bit"));
        QCOMPARE(b.combo("Modbus_Mode_CmbBx")->currentText(), QStringLiteral("Ведущий"));
        // Parity 2 has no item: the selector keeps what it showed (the defaults' "no").
        QCOMPARE(b.combo("Modbus_Parity_CmbBx")->currentIndex(), 2);
        auto* stack = b.child<QStackedWidget>("Modbus_ModeField_StcWdg");
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(b.result(), QStringLiteral("Результат:\nуспех"));

        b.click("Modbus_SetSet_Btn");
        QVERIFY(b.wait_log(QStringLiteral("Modbus:  настройки установлены")));
        // Command 10 carries the written block; sent unchanged, parity code 2 survives although
        // the selector has no item for it.
        QCOMPARE(b.f->requests(b.n, 10).last().payload.toHex(' '),
                 hex("01 0A E8 03 80 25 00 00 02 01").toHex(' '));

        // Edits, each into its byte; the parity selector must be touched to replace the 2.
        b.combo("Modbus_Parity_CmbBx")->setCurrentIndex(0);
        // Touching the selector stores index 0 in settings.parity at once; the next line then
        // picks index 2 through the combo itself.
        QCOMPARE(quint8(b.page->settings.parity), quint8(0));
        b.combo("Modbus_Parity_CmbBx")->setCurrentIndex(2);
        b.combo("Modbus_StopBits_CmbBx")->setCurrentIndex(2);
        b.combo("Modbus_Mode_CmbBx")->setCurrentIndex(0);
        b.spin("Modbus_Addres_SpnBx")->setValue(247);
        b.spin("Modbus_Baudrate_SpnBx")->setValue(3750000);
        b.spin("Modbus_FarmeTimeout_SpnBx")->setValue(0);
        b.f->tick();
        // Mode index 0 turns the stacked widget to page 0, the slave fields.
        QCOMPARE(stack->currentIndex(), 0);
        b.f->screenshot(QStringLiteral("rs485_modbus_slave"));
        b.click("Modbus_SetSet_Btn");
        b.f->tick(2);
        // Traced: mode 00, address F7 = 247, timeout 00 00, baud 3750000 = 0x393870 as 70 38 39
        // 00, parity index 2 written as 04, stop-bits index 2 as 02.
        QCOMPARE(b.device_block().toHex(' '), hex("00 F7 00 00 70 38 39 00 04 02").toHex(' '));
        b.combo("Modbus_Parity_CmbBx")->setCurrentIndex(1);
        b.click("Modbus_SetSet_Btn");
        b.f->tick(2);
        // Parity index 1 is written as code 1, unlike index 2 above.
        QCOMPARE(quint8(b.device_block()[8]), quint8(1));

        // Codes without an item, an address below the box's range: read again and sent back.
        b.device_block() = hex("07 00 64 00 00 C2 01 00 03 05");
        // The stored block now holds mode 7, address 0, stop-bits 5 and parity 3, codes the combos
        // lack and an address below the spin box minimum.
        b.click("Modbus_SettingsRefresh_Btn");
        // The refresh is awaited through the model's mode, since widgets may not move when a code
        // has no item.
        QVERIFY(b.f->run_until([&] { return b.page->settings.mode == 7; }, 10) >= 0);
        b.f->tick(2);
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(b.combo("Modbus_StopBits_CmbBx")->currentIndex(), 2);
        QCOMPARE(b.combo("Modbus_Mode_CmbBx")->currentIndex(), 0);
        // Address 0 is clamped to 1 by the spin box and that 1 is written back; the other unknown
        // codes return as they were read.
        QCOMPARE(b.spin("Modbus_Addres_SpnBx")->value(), 1);
        b.click("Modbus_SetSet_Btn");
        b.f->tick(2);
        QCOMPARE(b.device_block().toHex(' '), hex("07 01 64 00 00 C2 01 00 03 05").toHex(' '));

        // The error counter.
        auto* counter = b.child<QLabel>("Modbus_ErrCntr_Txt");
        // Set directly on the slave; the label changes only after the update button asks for the
        // count.
        b.slave()->errors = 42;
        b.click("Modbus_UpdErrCntr_Btn");
        QVERIFY(b.f->run_until([&] { return counter->text() == QStringLiteral("Количество ошибок: 42"); },
                               10) >= 0);
        QVERIFY(b.f->log_lines().contains(QStringLiteral("Modbus:  значение счетчика ошибок обновлено")));
        b.click("Modbus_ResetErrCntr_Btn");
        QVERIFY(b.f->run_until([&] { return counter->text() == QStringLiteral("Количество ошибок: 0"); },
                               10) >= 0);
        QVERIFY(b.f->log_lines().contains(QStringLiteral("Modbus:  значение счетчика ошибок сброшено")));
        QCOMPARE(b.slave()->errors, 0u);
        b.slave()->errors = 5;
        // With command 61 refused the reset fails, the refusal is logged and the slave keeps its 5
        // errors.
        b.f->device().set_fault(fault::refuse, b.n, 61, 1);
        b.click("Modbus_ResetErrCntr_Btn");
        QVERIFY(b.wait_log(QStringLiteral("Modbus:  в сбросе счетчика ошибок отказано")));
        QCOMPARE(b.slave()->errors, 5u);
    }

    // Reading registers: rows follow the count and the start address, values in three bases.
    void read_registers() {
        modbus_bench b;
        QVERIFY(b.start());
        // 0x1234 = 4660 and 0xFFFF = 65535; register 12 is left unset and reads 1012, as unset
        // registers read 1000 plus their address.
        b.slave()->holding[10] = 0x1234;
        b.slave()->holding[11] = 0xFFFF;
        // No button is pressed: choosing function and count makes the page read, sending 11 03 00
        // 0A 00 03 (slave 17, function 3, start 10, count 3).
        b.console(2, 10, 3);
        QCOMPARE(b.headers(), (QStringList{"10", "11", "12"}));
        QVERIFY(b.wait_cells({"4660", "65535", "1012"}));
        QCOMPARE(b.last_frame().toHex(' '), hex("11 03 00 0A 00 03").toHex(' '));
        QVERIFY(b.f->log_lines().contains(exchange_done));
        QCOMPARE(b.result(), QStringLiteral("Результат:\nуспех"));

        b.combo("Modbus_MasterElListFormat_CmbBx")->setCurrentIndex(1);
        b.f->tick(2);
        // A new display base does not redraw the cells; the new text appears only with the next
        // read.
        QCOMPARE(b.cells(), (QStringList{"4660", "65535", "1012"})); // until the next read
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.wait_cells({"1234", "ffff", "3f4"}));
        b.combo("Modbus_MasterElListFormat_CmbBx")->setCurrentIndex(2);
        b.click("Modbus_MasterReqSend_Btn");
        // Binary has no leading zeros: 0x3F4 = 1012 shows as 1111110100.
        QVERIFY(b.wait_cells({"1001000110100", "1111111111111111", "1111110100"}));

        // Coils, and a start address that renumbers the rows.
        b.combo("Modbus_MasterElListFormat_CmbBx")->setCurrentIndex(0);
        // Function index 0 sends Modbus function 1, reading coils, as frame 11 01 00 02 00 03
        // shows.
        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(0);
        b.spin("Modbus_MasterRegAddr_SpnBx")->setValue(2);
        QCOMPARE(b.headers(), (QStringList{"2", "3", "4"}));
        QVERIFY(b.wait_cells({"0", "1", "0"}));
        QCOMPARE(b.last_frame().toHex(' '), hex("11 01 00 02 00 03").toHex(' '));

        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(2);
        b.spin("Modbus_MasterElNum_SpnBx")->setValue(8);
        // Start 2 with count 8 reads registers 2..9, shown as 1002..1009.
        QVERIFY(b.wait_cells({"1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009"}));
        b.f->screenshot(QStringLiteral("rs485_modbus_master"));
    }

    // The longest read the link carries (121 registers: 245 bytes of response) beside the radio
    // link's sensor polls, one list on every tick: the response waits for room in the answer
    // packet and comes whole, nothing is left out. One register more could never come back:
    // refused at once.
    void largest_read_beside_a_poller() {
        modbus_bench b;
        // The module with type code 14; its requests numbered 60..69 are counted as polls.
        quint8 radio = 255;
        for (int i = 0; i < b.profile.modules.size(); ++i)
            if (b.profile.modules[i].type_code() == 14)
                radio = quint8(i);
        QVERIFY(radio != 255);
        b.profile.modules[radio].state = 0;
        b.profile.modules[radio].mode = 1;
        // The fixture is rebuilt so the radio module's state and mode take effect; the bench's
        // block stays in the same profile.
        b.f.reset(new window_fixture(b.profile));
        QVERIFY(b.start());
        const auto polls = [&] {
            int n = 0;
            for (const auto& r : b.f->requests(radio))
                n += r.command >= 60 && r.command <= 69 ? 1 : 0;
            return n;
        };
        b.f->show_module(radio); // its mode is learnt while shown; the polls go on after
        QVERIFY(b.f->run_until([&] { return polls() > 0; }, 40) >= 0);
        b.f->show_module(b.n);
        const int before = polls();
        b.f->tick(3);
        // One poll per tick, so the Modbus response shares every tick with a poll.
        QCOMPARE(polls(), before + 3);

        // 121 registers are 242 data bytes; with slave address, function and byte count that makes
        // the 245-byte response, and the frame asks for 0x79 = 121.
        QStringList expected;
        for (int k = 0; k < 121; ++k)
            expected << QString::number(1000 + k);
        b.console(2, 0, 121);
        QVERIFY(b.wait_cells(expected, 30));
        QCOMPARE(b.last_frame().toHex(' '), hex("11 03 00 00 00 79").toHex(' '));
        QVERIFY(b.f->log_lines().contains(exchange_done));
        QVERIFY(!b.f->log_lines().contains(exchange_error));

        const int frames = b.frames_sent();
        // 122 registers would need 247 bytes: the page logs the invalid count and sends no frame,
        // so frames_sent stays equal.
        b.spin("Modbus_MasterElNum_SpnBx")->setValue(122);
        b.f->tick(3);
        QVERIFY(b.f->log_lines().contains(
            QStringLiteral("Modbus:  запрос не выполнен: недопустимое количество элементов")));
        QCOMPARE(b.frames_sent(), frames);
    }

    // Writes wait for "Выполнить"; cells take numbers of the base only; function 5 forces one
    // element; what was written reads back.
    void write_registers() {
        modbus_bench b;
        QVERIFY(b.start());
        auto* count = b.spin("Modbus_MasterElNum_SpnBx");
        b.f->tick(2);
        const int before = b.frames_sent();
        // Index 7 is function 16 (0x10); writes are not sent on change, so four ticks leave the
        // frame count unchanged.
        b.console(7, 20, 3);
        b.f->tick(4);
        QCOMPARE(b.frames_sent(), before);
        QCOMPARE(count->maximum(), 124);

        b.combo("Modbus_MasterElListFormat_CmbBx")->setCurrentIndex(1);
        QTableWidget* t = b.table();
        // In base 16, FF becomes 255, 12x is rejected and reset to 0, and -1 is kept as 65535, its
        // 16-bit two's complement.
        t->item(0, 0)->setText(QStringLiteral("FF"));
        t->item(1, 0)->setText(QStringLiteral("12x"));
        t->item(2, 0)->setText(QStringLiteral("-1"));
        QCOMPARE(int(b.page->elements[0]), 255);
        QCOMPARE(int(b.page->elements[1]), 0);
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("0"));
        QCOMPARE(quint16(b.page->elements[2]), quint16(65535));
        b.combo("Modbus_MasterElListFormat_CmbBx")->setCurrentIndex(0);
        // In base 10, 70000 exceeds 16 bits and is reset to 0, while -32768 is kept as 0x8000.
        t->item(1, 0)->setText(QStringLiteral("70000"));
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("0"));
        t->item(1, 0)->setText(QStringLiteral("-32768"));
        QCOMPARE(quint16(b.page->elements[1]), quint16(0x8000));
        b.f->tick(3);
        QCOMPARE(b.frames_sent(), before);

        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.wait_log(exchange_done));
        // Slave 0x11, function 0x10, start 0x14 = 20, count 3, byte count 6, then 00FF, 8000, FFFF
        // in row order.
        QCOMPARE(b.last_frame().toHex(' '), hex("11 10 00 14 00 03 06 00 FF 80 00 FF FF").toHex(' '));
        QCOMPARE(b.slave()->holding[20], quint16(255));
        QCOMPARE(b.slave()->holding[21], quint16(0x8000));
        QCOMPARE(b.slave()->holding[22], quint16(65535));

        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(2);
        // A read function reads addresses 20..22 at once, showing the written values unsigned.
        QVERIFY(b.wait_cells({"255", "32768", "65535"}));

        // Function 5: one element, the count locked; a read function frees it again.
        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(4);
        // Index 4 is function 5: count forced to 1 and disabled, one row, nothing sent until the
        // button.
        QCOMPARE(count->value(), 1);
        QVERIFY(!count->isEnabled());
        QCOMPARE(t->rowCount(), 1);
        const int writes = b.frames_sent();
        b.f->tick(3);
        QCOMPARE(b.frames_sent(), writes);
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.f->run_until([&] { return b.frames_sent() > writes; }, 5) >= 0);
        // The nonzero element is sent as FF 00, the standard on value for function 5.
        QCOMPARE(b.last_frame().toHex(' '), hex("11 05 00 14 FF 00").toHex(' '));
        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(6);
        QVERIFY(count->isEnabled());
        // The cap follows the function: 1984 for index 6, back to 124 for index 3.
        QCOMPARE(count->maximum(), 1984);
        b.combo("Modbus_MasterFunc_CmbBx")->setCurrentIndex(3);
        QCOMPARE(count->maximum(), 124);
    }

    // Auto-update cycles until a status answer goes missing; a new address during it is read
    // at once.
    void auto_update() {
        modbus_bench b;
        QVERIFY(b.start());
        b.console(2, 0, 2);
        QVERIFY(b.wait_cells({"1000", "1001"}));
        // Marks the log size so that only lines from the repeated exchanges are checked below.
        const int lines = b.f->log_lines().size();
        // Ticking the box starts cycles, each sending a command 63 frame; three new frames show it
        // repeats.
        b.click("Modbus_MasterAutoUpd_ChkBx");
        const int before = b.frames_sent();
        QVERIFY(b.f->run_until([&] { return b.frames_sent() >= before + 3; }, 40) >= 0);
        b.slave()->holding[1] = 7;
        // A changed slave register appears without any click.
        QVERIFY(b.wait_cells({"1000", "7"}));

        // Changed while the status is awaited: the status answer still arriving must not fetch
        // the old request's response; the new frame goes out next.
        const int statuses = b.f->requests(b.n, 62).size();
        // Command 62 is the status request and 64 the fetch of the response; the address changes
        // right after a status request goes out.
        QVERIFY(b.f->run_until([&] { return b.f->requests(b.n, 62).size() > statuses; }, 10) >= 0);
        const int fetches = b.f->requests(b.n, 64).size();
        b.spin("Modbus_MasterRegAddr_SpnBx")->setValue(30);
        b.f->tick();
        // No fetch follows the stale status answer, and the frame for start 30 (0x1E) has already
        // been sent.
        QCOMPARE(b.f->requests(b.n, 64).size(), fetches);
        QCOMPARE(b.last_frame().toHex(' '), hex("11 03 00 1E 00 02").toHex(' '));
        QVERIFY(b.wait_cells({"1030", "1031"}));
        QCOMPARE(b.last_frame().toHex(' '), hex("11 03 00 1E 00 02").toHex(' '));
        // Repeated exchanges log nothing.
        for (const QString& line : b.f->log_lines().mid(lines))
            QVERIFY2(!line.startsWith(QStringLiteral("Modbus:")), qPrintable(line));

        // The status is asked and never answered: after ten ticks it is asked once more, silently;
        // ten more, then the message and silence.
        b.f->device().set_fault(fault::no_answer, b.n, 62);
        // With command 62 unanswered, the status is asked again after ten ticks without a log
        // line; the error line comes on the tenth tick of the second wait, and auto-update sends
        // no more frames even after faults clear.
        const int asked = b.f->requests(b.n, 62).size();
        QVERIFY(b.f->run_until([&] { return b.f->requests(b.n, 62).size() > asked; }, 10) >= 0);
        b.f->tick(10);
        QCOMPARE(b.f->requests(b.n, 62).size(), asked + 1);
        b.f->tick(1);
        QCOMPARE(b.f->requests(b.n, 62).size(), asked + 2);
        b.f->tick(9);
        QVERIFY(!b.f->log_lines().contains(exchange_error));
        b.f->tick(1);
        QVERIFY(b.f->log_lines().contains(exchange_error));
        const int after = b.frames_sent();
        b.f->device().clear_faults();
        b.f->tick(5);
        QCOMPARE(b.frames_sent(), after);
    }

    // Refusals and failures show in the result: an exception, a slave that is not there, a
    // port that is no master (its refused frame leaves no result to show as success).
    void failures() {
        modbus_bench b;
        QVERIFY(b.start());
        b.console(2, 0, 2);
        QVERIFY(b.wait_log(exchange_done));
        const int lines = b.f->log_lines().size();

        // Exception code 2 gives the invalid-address result, and the only new log line is the
        // acceptance, no exchange line.
        b.slave()->forced_exception = 2;
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.f->run_until([&] { return b.result() == QStringLiteral("Результат:\nневерный адрес"); },
                               20) >= 0);
        b.f->tick(2);
        QCOMPARE(b.f->log_lines().mid(lines), QStringList{QStringLiteral("Modbus:  запрос одобрен")});
        b.slave()->forced_exception = 0;

        // No slave 18 exists, so the wait runs out: timeout result plus the exchange error line.
        b.spin("Modbus_MasterAddres_SpnBx")->setValue(18);
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.f->run_until(
                    [&] { return b.result() == QStringLiteral("Результат:\nпревышен таймаут\nожидания"); },
                    20) >= 0);
        QVERIFY(b.wait_log(exchange_error));

        b.spin("Modbus_MasterAddres_SpnBx")->setValue(17);
        // The reply carries address 3 instead of 17 and is reported as the wrong device; -1
        // afterwards restores normal replies.
        b.slave()->response_address = 3;
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(
            b.f->run_until([&] { return b.result() == QStringLiteral("Результат:\nневерное устройство"); },
                           20) >= 0);
        b.slave()->response_address = -1;
        // With cut at 1 the result is the wrong-register text; at 0 the next exchange succeeds.
        b.slave()->cut = 1;
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.f->run_until([&] { return b.result() == QStringLiteral("Результат:\nневерный регистр"); },
                               20) >= 0);
        b.slave()->cut = 0;
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.f->run_until([&] { return b.result() == QStringLiteral("Результат:\nуспех"); }, 20) >= 0);

        // The port as slave: the frame is refused and nothing passes for success.
        b.device_block()[0] = 0;
        // Byte 0 was set to 0, the slave mode; the frame is rejected, the result shows a line
        // error, no success line is added and the cells keep 1000, 1001 despite holding[0] being
        // 99.
        b.slave()->holding[0] = 99;
        const int done = b.f->log_lines().count(exchange_done);
        b.click("Modbus_MasterReqSend_Btn");
        QVERIFY(b.wait_log(QStringLiteral("Modbus:  запрос отклонен")));
        QVERIFY(b.f->run_until([&] { return b.result() == QStringLiteral("Результат:\nошибка линии"); },
                               10) >= 0);
        b.f->tick(3);
        QCOMPARE(b.f->log_lines().count(exchange_done), done);
        QCOMPARE(b.cells(), (QStringList{"1000", "1001"}));
    }
};

// QTEST_MAIN creates the application object widgets need, then runs the slots in declaration
// order.
QTEST_MAIN(test_rs485_modbus_window)
#include "test_rs485_modbus_window.moc"
