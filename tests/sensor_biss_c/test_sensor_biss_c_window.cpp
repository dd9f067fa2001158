// The BiSS-C page of the sensor tab in the real main window over TCP against the simulated device:
// register reads and writes through the buttons, the device's refusals and failures, the register
// table's editing and selection, and the settings page with its width rule.
#include "modules/sensor/module_sensor_wnd.h"
#include "submodules/sensor_biss_c/submodule_sensor_biss_c_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/sensor_biss_c_sim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

using zrb_sim::biss_c_behaviour;
using zrb_test::window_fixture;

namespace {

// Runs the real main window against the simulated device through window_fixture, using a device
// profile whose sensor module is set to the BiSS-C submodule. open walks the window to that
// submodule's window and waits until its settings have arrived; the tests then press its buttons
// or edit its widgets and move the exchange on with tick, run_until or run. Most tests check an
// operation from several sides: the requests the fixture recorded for each module and command, the
// BiSS lines logged since the test began, and the simulated slaves' registers or the table's
// cells.
constexpr quint8 sensor = 1;  // the demo device's sensor module
// Serves both as the mode that selects the submodule and as the key for its settings and its
// simulated behaviour.
constexpr int biss_index = 2; // its BiSS-C submodule
const QString prefix = QStringLiteral("BiSS C:  ");

zrb_sim::device_profile biss_device(const QByteArray& settings = QByteArray()) {
    zrb_sim::device_profile p = zrb_sim::device_profile::demo();
    // Puts the demo's sensor module into the BiSS-C mode.
    p.modules[sensor].mode = biss_index;
    // An empty argument keeps the demo profile's own settings block; settings_page passes 8 bytes
    // to start from known values.
    if (!settings.isEmpty())
        p.modules[sensor].submodule_settings[biss_index] = settings;
    return p;
}

// Builds expected payloads byte by byte, so values above 0x7F need no casts at the call site.
QByteArray bytes(std::initializer_list<quint8> list) {
    QByteArray out;
    for (quint8 b : list)
        out.append(char(b));
    return out;
}

// Prefixes each text the way the submodule's lines appear in the log.
QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* t : list)
        out << prefix + QString::fromUtf8(t);
    return out;
}

// The read's lines in the order lines_since returns them; the last two belong to the fetch of the
// values with 63.
const QStringList read_lines = texts({
    "запрос на выполнение команды чтения значений регистров датчика в память устройства...",
    "запрос на выполнение команды чтения значений регистров датчика в память устройства принят",
    "ожидание завершения операции чтения значений регистров датчика в память устройства...",
    "чтение значений регистров датчика в память устройства завершено",
    "запрос результата выполнения команды чтения значений регистров датчика в память устройства...",
    "операция завершилась успешно",
    "загрузка значений регистров датчика на ПК...",
    "значение регистров датчика загружены на ПК",
});
// The write's lines: values go out with 62, then the transfer command with 64, then the result
// with 65; no fetch follows.
const QStringList write_lines = texts({
    "загрузка значений регистров датчика в память устройства...",
    "значения регистров записаны в память устройства",
    "запрос на выполнение команды записи значений регистров в память датчика...",
    "запрос на выполнение команды записи значений регистров в память датчика принят",
    "ожидание завершения операции записи значений регистров в память датчика...",
    "запись значений регистров в память датчика завершена",
    "запрос результата выполнения команды записи значений регистров в память датчика...",
    "операция завершилась успешно",
});

} // namespace

class test_sensor_biss_c_window : public QObject {
    Q_OBJECT

    // Connects, shows the sensor's sensor-type page with the BiSS-C window and waits for its settings.
    submodule_sensor_biss_c_wnd* open(window_fixture& f) {
        if (!f.connect_and_discover())
            return nullptr;
        auto* w = f.show_module_as<module_sensor_wnd>(sensor);
        if (!w || !f.switch_on(sensor))
            return nullptr;
        // Index 1 of the settings-mode combo shows the sensor-type page that holds the BiSS-C
        // window.
        w->findChild<QComboBox*>(QStringLiteral("Sensor_SettingsMode_CmbBx"))->setCurrentIndex(1);
        auto* b = w->findChild<submodule_sensor_biss_c_wnd*>();
        // run_until gives a negative result when the condition is still false at the limit of 50;
        // both received settings and a visible window are needed before a test may read the
        // widgets.
        if (!b || f.run_until([&] { return !b->settings_awaited() && b->isVisible(); }, 50) < 0)
            return nullptr;
        f.tick();
        return b;
    }
    template <class T> static T* in(QWidget* w, const char* name) {
        // Looks a widget up by object name, and names a missing one in a warning before returning
        // null.
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }
    // The BiSS lines logged since `from`, the settings fetch's left out.
    static QStringList lines_since(window_fixture& f, int from) {
        QStringList out;
        const QStringList all = f.log_lines();
        // The stem "настро" is shared by the settings lines, such as the acceptance "настройка
        // установлены", so none of them enters the comparison.
        for (int i = from; i < all.size(); ++i)
            if (all[i].startsWith(prefix) && !all[i].contains(QStringLiteral("настро")))
                out << all[i];
        return out;
    }
    static void set_range(QWidget* b, int address, int count) {
        // The count goes to 0 first, so the coupling that keeps address + count within 128 (see
        // register_page_editing) has no count to cut while the address is set; the count set last
        // then fits whenever address + count ≤ 128.
        in<QSpinBox>(b, "Sensor_BISS_Regs_NRegs_SpnBx")->setValue(0);
        in<QSpinBox>(b, "Sensor_BISS_Regs_Addr_SpnBx")->setValue(address);
        in<QSpinBox>(b, "Sensor_BISS_Regs_NRegs_SpnBx")->setValue(count);
    }
    // Presses a button and ticks until the operation is over.
    static bool run(window_fixture& f, submodule_sensor_biss_c_wnd* b, const char* button, int limit = 150) {
        in<QPushButton>(b, button)->click();
        // True when the operation ended within limit ticks of the click.
        return f.run_until([&] { return !b->busy(); }, limit) >= 0;
    }
    // Row r holds registers 16 × r to 16 × r + 15 across the 16 columns: cell (7, 14) is register
    // 0x7E and cell (2, 3) is 0x23.
    static QStringList row(QTableWidget* t, int r) {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << t->item(r, c)->text();
        return out;
    }

private slots:
    // Read 16 registers from 0x10 of the demo slave: the records on the wire, the lines in order,
    // and row "1x" showing the slave's values once the register page is refreshed.
    void read_through_the_buttons() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        auto* table = in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg");
        // Before any read the cell is empty.
        QCOMPARE(table->item(1, 0)->text(), QString());
        // Shows the register page, which holds the range spin boxes and the table.
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        set_range(b, 0x10, 16);
        // Requests are cleared and the log length noted here, so open's settings exchange is not
        // counted.
        f.clear_requests();
        const int from = f.log_lines().size();
        QVERIFY(run(f, b, "Sensor_BISS_Regs_Read_Btn"));
        // Two more ticks after the end, so a late or repeated request would show in the counts
        // below.
        f.tick(2);
        QCOMPARE(f.requests(sensor, 64).size(), 1);
        // Command 64 carries slave, operation (2 for a read), first and count; command 63 carries
        // only first and count.
        QCOMPARE(f.requests(sensor, 64)[0].payload, bytes({0, 2, 16, 16}));
        QCOMPARE(f.requests(sensor, 63).size(), 1);
        QCOMPARE(f.requests(sensor, 63)[0].payload, bytes({16, 16}));
        QCOMPARE(f.requests(sensor, 62).size(), 0);
        QCOMPARE(lines_since(f, from), read_lines);

        biss_c_behaviour* dev = f.device().behaviour_as<biss_c_behaviour>(sensor, biss_index);
        QVERIFY(dev);
        QStringList expected;
        // The table shows each register as two lowercase hex digits, so the expected row is built
        // from the simulated slave's own bytes.
        for (int i = 0x10; i < 0x20; ++i)
            expected << QStringLiteral("%1").arg(uint(dev->slaves[0][size_t(i)]), 2, 16, QLatin1Char('0'));
        QCOMPARE(row(table, 1), expected);
        QCOMPARE(row(table, 1).first(), QStringLiteral("1f"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("00")); // the whole image is shown
        f.screenshot(QStringLiteral("biss_c_registers"), b);
        f.screenshot(QStringLiteral("biss_c_sensor_tab"));
    }

    // Write 0x7E and 0x7F from edited cells, then a write of no registers at all.
    void write_through_the_buttons() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        auto* table = in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg");
        // Cells (7, 14) and (7, 15) are registers 0x7E and 0x7F; the mixed-case "Cd" is taken as
        // 0xCD.
        table->item(7, 14)->setText(QStringLiteral("ab"));
        table->item(7, 15)->setText(QStringLiteral("Cd"));
        // Slave ID 0 matches slaves[0], the register image checked below.
        in<QSpinBox>(b, "Sensor_BISS_Regs_ID_SpnBx")->setValue(0);
        set_range(b, 0x7E, 2);
        f.clear_requests();
        const int from = f.log_lines().size();
        QVERIFY(run(f, b, "Sensor_BISS_Regs_Write_Btn"));
        f.tick();
        QCOMPARE(f.requests(sensor, 62).size(), 1);
        // Record 62 carries first, count and the values; the 64 that follows names slave 0 and
        // operation 1, a write.
        QCOMPARE(f.requests(sensor, 62)[0].payload, bytes({126, 2, 0xAB, 0xCD}));
        QCOMPARE(f.requests(sensor, 64)[0].payload, bytes({0, 1, 126, 2}));
        QCOMPARE(f.requests(sensor, 65).size(), 1);
        // No 63, because a write fetches nothing back.
        QCOMPARE(f.requests(sensor, 63).size(), 0);
        QCOMPARE(lines_since(f, from), write_lines);
        biss_c_behaviour* dev = f.device().behaviour_as<biss_c_behaviour>(sensor, biss_index);
        QCOMPARE(int(dev->slaves[0][126]), 0xAB);
        QCOMPARE(int(dev->slaves[0][127]), 0xCD);
        QCOMPARE(int(dev->slaves[0][125]), 0xA0 + 125 - 64); // untouched neighbour

        // A count of 0 still runs the whole write: 62 carries only the first register and a zero
        // count, and 64 carries the same range.
        set_range(b, 0x7E, 0);
        f.clear_requests();
        QVERIFY(run(f, b, "Sensor_BISS_Regs_Write_Btn"));
        QCOMPARE(f.requests(sensor, 62).size(), 1);
        QCOMPARE(f.requests(sensor, 62)[0].payload, bytes({126, 0}));
        QCOMPARE(f.requests(sensor, 64)[0].payload, bytes({0, 1, 126, 0}));
    }

    // The device's refusals and failures end the operation with their line; nothing further is sent.
    void device_refusals_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("refused"); // command answered with the refusal byte, 0: none
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("not_sent");
        // A refused 62 ends the write before 64 is sent; a refused 64 ends either path before 65.
        QTest::newRow("62 refused") << true << 0 << 62
                                    << QStringLiteral(
                                           "попытка записи значений регистров в память устройства отвергнута")
                                    << 64;
        QTest::newRow("64 refused, write")
            << true << 0 << 64
            << QStringLiteral(
                   "запрос на выполнение команды записи значений регистров в память датчика отклонен")
            << 65;
        QTest::newRow("64 refused, read") << false << 0 << 64
                                          << QStringLiteral("запрос на выполнение команды чтения значений "
                                                            "регистров датчика в память устройства отклонен")
                                          << 65;
        // Slaves 5 and 6 are absent on the device, and its 65 then answers 2: the operation ends
        // as failed, and a read never fetches with 63.
        QTest::newRow("65 = 2, absent slave, read")
            << false << 5 << 0 << QStringLiteral("операция завершилась неудачно") << 63;
        QTest::newRow("65 = 2, absent slave, write")
            << true << 6 << 0 << QStringLiteral("операция завершилась неудачно") << 63;
    }
    void device_refusals() {
        QFETCH(bool, write);
        QFETCH(int, slave);
        QFETCH(int, refused);
        QFETCH(QString, last);
        QFETCH(int, not_sent);
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        in<QSpinBox>(b, "Sensor_BISS_Regs_ID_SpnBx")->setValue(slave);
        set_range(b, 0x20, 4);
        // The fault makes the device answer that command with the refusal byte; a 0 in the row
        // sets no fault.
        if (refused)
            f.device().set_fault(zrb_sim::fault::refuse, sensor, refused, 1);
        f.clear_requests();
        const int from = f.log_lines().size();
        QVERIFY(run(f, b, write ? "Sensor_BISS_Regs_Write_Btn" : "Sensor_BISS_Regs_Read_Btn"));
        // 25 ticks outlast the 22-tick repeat of a read's transfer request seen in the model test,
        // so a request sent again would be counted.
        f.tick(25);
        QCOMPARE(lines_since(f, from).last(), prefix + last);
        // The ending line appears once in the whole log, so the ending is not repeated either.
        QCOMPARE(f.log_lines().filter(last).size(), 1);
        QCOMPARE(f.requests(sensor, not_sent).size(), 0);
        QCOMPARE(b->get_reg_state(), 0);
        // Row 2 begins at register 0x20, the start of the range; its first cell stays empty, so
        // the table was never filled.
        QCOMPARE(row(in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg"), 2).first(), QString());
    }

    // An answer 63 of the wrong length is ignored; the request goes out again after the wait and
    // the second answer fills the table.
    void wrong_length_fetch_is_asked_again() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        set_range(b, 0x40, 16);
        f.answers_may_overflow = true; // the longer answer is the fault under test
        // Only one 63 answer comes back at the wrong length; the table's contents show the
        // repeated request was answered properly.
        f.device().set_fault(zrb_sim::fault::wrong_length, sensor, 63, 1);
        f.clear_requests();
        QVERIFY(run(f, b, "Sensor_BISS_Regs_Read_Btn"));
        f.tick();
        // Two 63 requests: the one whose answer was ignored, and the one asked again after the
        // wait.
        QCOMPARE(f.requests(sensor, 63).size(), 2);
        QCOMPARE(f.log_lines().count(prefix + QStringLiteral("значение регистров датчика загружены на ПК")),
                 1);
        auto* table = in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg");
        // Row 4 covers registers 0x40 to 0x4F, the read's range.
        QCOMPARE(table->item(4, 0)->text(), QStringLiteral("a0"));
        QCOMPARE(table->item(4, 15)->text(), QStringLiteral("af"));
    }

    // A transfer that never ends keeps the operation (and every new start) waiting.
    void endless_transfer_stays_busy() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        // The simulated transfer never ends, so the read stays in state 10 waiting for it.
        f.device().behaviour_as<biss_c_behaviour>(sensor, biss_index)->endless = true;
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        set_range(b, 0, 8);
        f.clear_requests();
        // Clicked directly, because run would wait for an end that never comes.
        in<QPushButton>(b, "Sensor_BISS_Regs_Read_Btn")->click();
        f.tick(60);
        QCOMPARE(b->get_reg_state(), 10);
        const QString busy =
            prefix + QStringLiteral("нельзя начинать новую операцию до окончания предыдущей");
        // No busy line yet: only a start refused during the operation logs it.
        QCOMPARE(f.log_lines().count(busy), 0);
        // Both a read start and a write start are refused, each with one busy line, and no new 64
        // or 62 goes out.
        in<QPushButton>(b, "Sensor_BISS_Regs_Read_Btn")->click();
        in<QPushButton>(b, "Sensor_BISS_Regs_Write_Btn")->click();
        f.tick(2);
        QCOMPARE(f.log_lines().count(busy), 2);
        QCOMPARE(f.requests(sensor, 64).size(), 1);
        QCOMPARE(f.requests(sensor, 62).size(), 0);
        QCOMPARE(b->get_reg_state(), 10);
    }

    // A read finished while the settings page is shown reaches the table when its page is shown.
    void table_catches_up_on_its_page() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        // The range is set on the register page, then the settings page is shown before the read
        // runs.
        set_range(b, 0, 2);
        in<QPushButton>(b, "Sensor_BISS_Regs_SettingsDisplay_Btn")->click();
        QVERIFY(run(f, b, "Sensor_BISS_Regs_Read_Btn"));
        f.tick(3);
        auto* table = in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg");
        // The read has finished, yet the table still shows nothing; registers_pending holds the
        // values for it.
        QCOMPARE(table->item(0, 0)->text(), QString());
        QVERIFY(b->registers_pending());
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        f.tick();
        // Once the page is shown and one tick passes, cells 0 and 1 show registers 0 and 1, and
        // the pending flag is cleared.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("0f"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("0e"));
        QVERIFY(!b->registers_pending());
    }

    // Cell texts in base 16, the address/count coupling and the three range selections.
    void register_page_editing() {
        window_fixture f(biss_device());
        auto* b = open(f);
        QVERIFY(b);
        in<QPushButton>(b, "Sensor_BISS_Settings_RegsDisplay_Btn")->click();
        auto* table = in<QTableWidget>(b, "Sensor_BISS_Regs_RegTbl_TblWdg");
        auto* address = in<QSpinBox>(b, "Sensor_BISS_Regs_Addr_SpnBx");
        auto* count = in<QSpinBox>(b, "Sensor_BISS_Regs_NRegs_SpnBx");

        // Each typed text is rewritten in the cell as two lowercase hex digits and stored in
        // register 0x23 (row 2, column 3); text that does not parse stores 0, and "1ff" ends up as
        // 0xFF.
        const struct {
            const char* typed;
            const char* shown;
            int stored;
        } cells[] = {{"1ff", "ff", 0xFF}, {"zz", "00", 0}, {"7", "07", 7}, {"A5", "a5", 0xA5}, {"", "00", 0}};
        for (const auto& c : cells) {
            table->item(2, 3)->setText(QString::fromLatin1(c.typed));
            QCOMPARE(table->item(2, 3)->text(), QString::fromLatin1(c.shown));
            QCOMPARE(int(b->get_registers()[0x23]), c.stored);
        }

        // Coupling: the range never passes register 127.
        set_range(b, 0, 32);
        // 0x70 + 32 would pass 128, so the count is cut to 128 − 112 = 16.
        address->setValue(0x70);
        QCOMPARE(count->value(), 16);
        address->setValue(0x40);
        // Count 100 from address 0x40 would reach 164, so the address moves back to 128 − 100 =
        // 28, shown in hex as "1c".
        count->setValue(100);
        QCOMPARE(address->value(), 0x1c);
        QCOMPARE(address->text(), QStringLiteral("1c"));

        const struct {
            int r1, c1, r2, c2; // first and second selected cell, in the order the table lists them
            int address, count;
        } selections[] = {{0, 3, 2, 5, 3, 35}, {0, 5, 2, 3, 3, 35}, {2, 3, 0, 5, 5, 31}};
        for (const auto& s : selections) {
            set_range(b, 0, 0);
            table->clearSelection();
            table->setRangeSelected(QTableWidgetSelectionRange(s.r1, s.c1, s.r1, s.c1), true);
            table->setRangeSelected(QTableWidgetSelectionRange(s.r2, s.c2, s.r2, s.c2), true);
            // setRangeSelected does not emit cellClicked, which only a mouse click raises, so the
            // test emits it to run the window's range update.
            emit table->cellClicked(s.r2, s.c2);
            QCOMPARE(address->value(), s.address);
            QCOMPARE(count->value(), s.count);
            QCOMPARE(table->selectedItems().size(), s.count);
        }
        // The whole table from any address.
        set_range(b, 0, 0);
        table->clearSelection();
        count->setValue(0);
        address->setValue(0x70);
        // Selecting all 128 cells sets the count to 128, which also moves the address from 0x70
        // back to 0.
        table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 7, 15), true);
        emit table->cellClicked(7, 15);
        QCOMPARE(count->value(), 128);
        QCOMPARE(address->value(), 0);
    }

    // A received block passes the spin boxes' ranges and the width rule within two refreshes;
    // unknown frequency codes leave the combo alone; "Применить" sends the block as it stands.
    void settings_page() {
        // The device starts with data bits 60, error bits 8, frequency code 3, polynomial 0x43,
        // CRC start 5, alarm inversion 7, reverse calculation on and zero shift off, in the
        // block's byte order.
        window_fixture f(biss_device(bytes({60, 8, 3, 0x43, 5, 7, 1, 0})));
        auto* b = open(f);
        QVERIFY(b);
        f.tick(2);
        auto* data = in<QSpinBox>(b, "Sensor_BISS_Settings_NDataBits_SpnBx");
        auto* errors = in<QSpinBox>(b, "Sensor_BISS_Settings_NAlarmBits_SpnBx");
        auto* freq = in<QComboBox>(b, "Sensor_BISS_Settings_Freq_CmbBx");
        // 60 + 8 + 6 (the width of 0x43) = 74 passes 64, so the data bits are cut to 64 − 8 − 6 =
        // 50.
        QCOMPARE(int(b->get_settings().data_bits), 50);
        QCOMPARE(int(b->get_settings().error_bits), 8);
        QCOMPARE(data->value(), 50);
        QCOMPARE(errors->value(), 8);
        QCOMPARE(freq->currentText(), QStringLiteral("1 MHz"));
        QCOMPARE(int(b->get_settings().frequency), 3);
        // The polynomial box shows its value in hex.
        QCOMPARE(in<QSpinBox>(b, "Sensor_BISS_Settings_PolCRC_SpnBx")->text(), QStringLiteral("43"));
        QCOMPARE(in<QSpinBox>(b, "Sensor_BISS_Settings_CRCStartValue_SpnBx")->value(), 5);
        QCOMPARE(in<QSpinBox>(b, "Sensor_BISS_Settings_AlarmInvert_SpnBx")->value(), 7);
        QVERIFY(in<QCheckBox>(b, "Sensor_BISS_Settings_RevCalc_ChkBx")->isChecked());
        QVERIFY(!in<QCheckBox>(b, "Sensor_BISS_Settings_ZeroShift_ChkBx")->isChecked());
        f.screenshot(QStringLiteral("biss_c_settings"), b);

        f.clear_requests();
        in<QPushButton>(b, "Sensor_BISS_Settings_SetSet_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(sensor, 10).size(), 1);
        // The block as it stands, with the cut data bits, is sent with 10, and the simulated
        // device stores it.
        QCOMPARE(f.requests(sensor, 10)[0].payload, bytes({50, 8, 3, 0x43, 5, 7, 1, 0}));
        QCOMPARE(f.device().module(sensor).submodule_settings[biss_index],
                 bytes({50, 8, 3, 0x43, 5, 7, 1, 0}));
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("настройка установлены")));

        // Edits: the rule cuts typed widths; a raised polynomial does not lower the data bits.
        freq->setCurrentIndex(4);
        QCOMPARE(int(b->get_settings().frequency), 8);
        // 55 + 8 + 6 = 69 is over 64; the limit while errors are 8 is 50.
        data->setValue(55);
        QCOMPARE(int(b->get_settings().data_bits), 50);
        // With 2 error bits the limit rises to 56, and a typed 60 is cut to it.
        errors->setValue(2);
        data->setValue(60);
        QCOMPARE(int(b->get_settings().data_bits), 56);
        f.tick(2);
        QCOMPARE(data->value(), 56);
        // Polynomial 0xFF has width 7, so 56 + 2 + 7 = 65 passes 64, yet the data bits stay at 56.
        in<QSpinBox>(b, "Sensor_BISS_Settings_PolCRC_SpnBx")->setValue(0xFF);
        f.tick(2);
        QCOMPARE(int(b->get_settings().data_bits), 56);
        QCOMPARE(int(b->get_settings().crc_polynomial), 0xFF);
        in<QCheckBox>(b, "Sensor_BISS_Settings_ZeroShift_ChkBx")->setChecked(true);
        f.clear_requests();
        in<QPushButton>(b, "Sensor_BISS_Settings_SetSet_Btn")->click();
        f.tick(2);
        // The second send carries the edited values, with the zero-shift flag in the last byte.
        QCOMPARE(f.requests(sensor, 10)[0].payload, bytes({56, 2, 8, 0xFF, 5, 7, 1, 1}));
    }
};

// QTEST_MAIN makes a full application, which the main window's widgets need.
QTEST_MAIN(test_sensor_biss_c_window)
#include "test_sensor_biss_c_window.moc"
