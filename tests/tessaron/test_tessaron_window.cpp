// The Тессарон tab in the real main window over TCP against the simulated device: the status text,
// the records its buttons and editors send, the settings round trip with the spare bytes, the status
// poll while shown, and a spread played by the simulated machine.
#include "modules/tessaron/module_tessaron_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/sim_behaviour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

using zrb_sim::device_profile;
using zrb_sim::request_record;
using zrb_test::window_fixture;

namespace {

int tessaron_number(const device_profile& p) {
    return p.custom_module(1);
}

// max skew 100, spare 11 22, emergency 10000, max 20000, min 1236, time 1000, increment 100,
// allow 0, spare EE.
const QByteArray device_settings = QByteArray::fromHex("64001122102700002"
                                                       "04E0000D4040000E8030000640000EE");

QByteArray le64(qint64 v) {
    QByteArray b;
    for (int i = 0; i < 8; ++i)
        b.append(char((quint64(v) >> (8 * i)) & 0xFF));
    return b;
}

// Builds the 24-byte status answer: byte 0, the flag byte, the two positioner results, then each
// gap as a little-endian 64-bit count followed by a fixed two-byte pair (4 + 8 + 2 + 8 + 2 = 24).
// The expected texts read the gaps as thousandths of a millimetre, so 1500 shows as 1.50.
QByteArray status_bytes(quint8 byte0, quint8 flags, quint8 left_result, quint8 right_result, qint64 left,
                        qint64 right) {
    QByteArray b;
    b.append(char(byte0)).append(char(flags)).append(char(left_result)).append(char(right_result));
    b.append(le64(left)).append("\x34\x12", 2).append(le64(right)).append("\x78\x56", 2);
    return b;
}

// Answers 30 for the Тессарон module with a fixed record while one is set.
struct fixed_status : zrb_sim::module_behaviour {
    int module = -1;
    QByteArray status;
    // It matches only command 30 for the module stored in `module`, and only while `status` is
    // non-empty. Otherwise it returns false and declines. status_text clears `status` after each
    // row, and the spread test needs that so it sees the simulated machine's own answers.
    bool handle(zrb_sim::module_state&, const request_record& r, QByteArray& answer) override {
        if (r.module != module || r.command != 30 || status.isEmpty())
            return false;
        answer = status;
        return true;
    }
};

// Builds the four number lines and a blank line. The expected rows imply that skew is the absolute
// difference of the gaps and position is their mean. Each is shown to two decimals in at least
// five characters, so 1.5 reads " 1.50" and 15 reads "15.00".
QString numbers(const QString& left, const QString& right, const QString& skew, const QString& position) {
    return QStringLiteral(
               "Левый зазор, мм:\t%1\nПравый зазор, мм:\t%2\nПерекос, мм:\t%3\nПозиция, мм:\t%4\n\n")
        .arg(left, right, skew, position);
}

const QString zero_numbers = numbers(" 0.00", " 0.00", " 0.00", " 0.00");

// Builds the part after the numbers. The flags section ends with the flag lines, and it is empty
// when no flag is set.
QString rest(const QString& mode, const QString& state, const QString& left, const QString& right,
             const QString& flags) {
    return QStringLiteral("Режим управления:\n%1\n\nТекущее состояние:\n%2\n\nПозиционер левой оси:\n%3\n"
                          "Позиционер правой оси:\n%4\n\nАктивные статусы:\n%5")
        .arg(mode, state, left, right, flags);
}

} // namespace

// The slots run in declaration order on the one fixture built in initTestCase. Each test starts
// from the state the previous one left: module on, tab shown, settings loaded, until the last test
// switches it off.
class test_tessaron_window : public QObject {
    Q_OBJECT

    std::unique_ptr<window_fixture> f;
    // Registered with the simulated device once in initTestCase; tests change only its `status`.
    std::shared_ptr<fixed_status> fixed = std::make_shared<fixed_status>();
    module_tessaron_wnd* w = nullptr;
    int n = -1;

    // Other tabs use the same object names: look inside this module's window only.
    template <class T> T* get(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    void click(const char* name) { get<QPushButton>(name)->click(); }
    QString shown_text() { return get<QLabel>("Status_TxtLb")->text(); }
    // Ticks up to `limit` times until the status text contains `part`. A non-negative result from
    // run_until counts as success.
    bool wait_for(const QString& part, int limit = 200) {
        return f->run_until([&] { return shown_text().contains(part); }, limit) >= 0;
    }

private slots:
    void initTestCase() {
        // The module starts with the settings above and state 1. The window shows state 1 as
        // switched off and keeps its settings group disabled.
        device_profile p = device_profile::demo();
        n = tessaron_number(p);
        QVERIFY(n > 0);
        p.modules[n].settings = device_settings;
        p.modules[n].state = 1;
        f = std::make_unique<window_fixture>(p);
        // The behaviour is registered before the module number is stored in it; while `status` is
        // empty it declines every request anyway.
        f->device().set_behaviour(13, fixed);
        fixed->module = n;
        QVERIFY(f->connect_and_discover());
        w = f->show_module_as<module_tessaron_wnd>(quint8(n));
        QVERIFY(w);
        auto* tabs = f->main_window().findChild<QTabWidget*>("CtrlSwitch_TabBx");
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Тессарон")); // the tab shown
        f->tick();
        QCOMPARE(get<QLabel>("StateTxt")->text(), QStringLiteral("Состояние: выключен"));
        QVERIFY(!get<QGroupBox>("Settings_GpBx")->isEnabled());
        // Switching on starts the settings fetch. The wait lets the fetch end, so the round-trip
        // test later reads the loaded values.
        QVERIFY(f->switch_on(quint8(n)));
        QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 40) >= 0);
        f->tick();
        QCOMPARE(get<QLabel>("StateTxt")->text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(get<QPushButton>("StateChange_Btn")->text(), QStringLiteral("Включить"));
        QVERIFY(get<QGroupBox>("Control_GpBx")->isEnabled());
    }
    void cleanupTestCase() { f.reset(); }

    void status_text_data() {
        using L = std::numeric_limits<qint64>;
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("all zero") << status_bytes(0, 0, 0, 0, 0, 0)
                                  << zero_numbers + rest("не задан", "ввод положения", "позиционирование...",
                                                         "позиционирование...", "");
        // Gap 1500 reads 1.50 and -2501 reads -2.50. Skew |1500 - (-2501)| = 4001 reads 4.00, and
        // position (1500 - 2501) / 2 = -500.5 reads -0.50. Flag 0x02 alone gives the ready line.
        QTest::newRow("0x13, gaps 1500 and -2501")
            << status_bytes(0x13, 0x02, 3, 4, 1500, -2501)
            << QStringLiteral("Левый зазор, мм:\t 1.50\nПравый зазор, мм:\t-2.50\nПерекос, мм:\t 4.00\n"
                              "Позиция, мм:\t-0.50\n\nРежим управления:\nне задан\n\nТекущее состояние:\n"
                              "запуск позиционирования\n\nПозиционер левой оси:\nна позиции\n"
                              "Позиционер правой оси:\nошибка позиционирования\n\nАктивные статусы:\n"
                              "Готов к получению задания\n");
        // The row names imply that byte 0 holds the state in its upper five bits and the mode in
        // its lower three. 0x38 is state 7 with mode 0, and 0xF9 below is state 31 with mode 1. A
        // state with no text reads неизвестно.
        QTest::newRow("0x38: no such state, mode 0")
            << status_bytes(0x38, 0, 11, 12, 0, 0)
            << zero_numbers + rest("не задан", "неизвестно", "внутренняя ошибка", "неизвестно", "");
        QTest::newRow("manual, state 31, results 12 and 11")
            << status_bytes(0xF9, 0, 12, 11, 0, 0)
            << zero_numbers + rest("ручной", "неизвестно", "неизвестно", "внутренняя ошибка", "");
        QTest::newRow("ЗОД, positioning")
            << status_bytes(0x1A, 0, 8, 10, 0, 0)
            << zero_numbers +
                   rest("ЗОД", "позиционирование", "остановлено пользователем", "нет движения", "");
        QTest::newRow("ПТК, emergency")
            << status_bytes(0x34, 0, 6, 9, 0, 0)
            << zero_numbers + rest("ПТК", "аварийное разведение", "наезд на концевик",
                                   "не верное направление движения", "");
        // 0x41 sets two of the eight flags. The lines follow a fixed order that is not bit order:
        // 0x02 alone gives the line listed seventh under 0xFF.
        QTest::newRow("flags 0x41") << status_bytes(0x08, 0x41, 0, 0, 0, 0)
                                    << zero_numbers +
                                           rest("не задан", "остановлен", "позиционирование...",
                                                "позиционирование...",
                                                "Позиция левого датчика установлена\nЗапущен процесс\n");
        QTest::newRow("every flag")
            << status_bytes(0, 0xFF, 0, 0, 0, 0)
            << zero_numbers + rest("не задан", "ввод положения", "позиционирование...", "позиционирование...",
                                   "Позиция левого датчика установлена\nПозиция правого датчика установлена\n"
                                   "Настройки системы повреждены\nПревышен допустимый перекос\n"
                                   "Ошибка левого датчика\nОшибка правого датчика\n"
                                   "Готов к получению задания\nЗапущен процесс\n");
        // Max and min gaps give a skew of 18446744073709551615 thousandths, past the qint64 range.
        // The expected text requires the window to compute it without overflow. Their mean of -0.5
        // thousandths is shown as " 0.00", with no minus sign.
        QTest::newRow("gaps at the int64 limits")
            << status_bytes(0, 0, 0, 0, L::max(), L::min())
            << numbers("9223372036854775.81", "-9223372036854775.81", "18446744073709551.62", " 0.00") +
                   rest("не задан", "ввод положения", "позиционирование...", "позиционирование...", "");
        // With equal gaps at the maximum, skew is 0 and the expected position equals the gap, even
        // though a 64-bit sum of the two would overflow.
        QTest::newRow("both gaps at the maximum")
            << status_bytes(0, 0, 0, 0, L::max(), L::max())
            << numbers("9223372036854775.81", "9223372036854775.81", " 0.00", "9223372036854775.81") +
                   rest("не задан", "ввод положения", "позиционирование...", "позиционирование...", "");
        // 1005 thousandths is 1.005, rounded up to 1.01; -1004 reads -1.00. Skew 2009 reads 2.01,
        // and position 0.5 thousandths reads 0.00.
        QTest::newRow("thousandths rounded half away from zero")
            << status_bytes(0, 0, 0, 0, 1005, -1004)
            << numbers(" 1.01", "-1.00", " 2.01", " 0.00") +
                   rest("не задан", "ввод положения", "позиционирование...", "позиционирование...", "");
        // 123456789 reads 123456.79. It is wider than five characters, so no padding is added.
        // Position 61728.3945 reads 61728.39.
        QTest::newRow("wide numbers")
            << status_bytes(0, 0, 0, 0, 123456789, 0)
            << numbers("123456.79", " 0.00", "123456.79", "61728.39") +
                   rest("не задан", "ввод положения", "позиционирование...", "позиционирование...", "");
    }
    void status_text() {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        // The record answers command 30 until it is cleared at the end, so the next row and later
        // tests see the simulated machine again.
        fixed->status = record;
        f->tick(2);
        QCOMPARE(shown_text(), text);
        fixed->status.clear();
    }

    void wrong_length_status_keeps_the_last() {
        // A valid record comes first so there is known text (state stopped, from 0x08) for the
        // wrong lengths to leave in place.
        fixed->status = status_bytes(0x08, 0, 3, 3, 2000, 2000);
        f->tick(2);
        const QString shown = shown_text();
        QVERIFY(shown.contains("остановлен"));
        // 23 bytes is one short of the 24-byte record and 25 is one over; neither may change the
        // text.
        for (int size : {23, 25}) {
            fixed->status = QByteArray(size, '\x11');
            f->tick(2);
            QCOMPARE(shown_text(), shown);
        }
        fixed->status.clear();
        f->tick();
        // The 25-byte answers are longer than the 24 asked for: wanted here, counted, and let go.
        QCOMPARE(f->context().answers_over_declared, 2);
        // Zeroed so the count does not carry into later tests on the shared fixture.
        f->context().answers_over_declared = 0;
    }

    // Each entry drives the window's editors and names the one record it must produce, by command
    // code and exact payload.
    void inputs_send_exact_records() {
        struct input {
            const char* name;
            std::function<void()> act;
            quint8 command;
            QByteArray payload;
        };
        auto* channel = get<QComboBox>("InputPosChannel_CmbBx");
        auto* errors = get<QComboBox>("ClrErrorSel_CmbBx");
        // Positions go out as little-endian thousandths of a millimetre after a leading byte: 12.5
        // becomes 12500 and 2.01 becomes 2010. For command 31 the channel index is the second
        // byte. The error combo's index maps to a code that is not the index itself: index 2 sends
        // 5, and no selection sends 3.
        const QVector<input> inputs = {
            {"start 12.5",
             [&] {
                 get<QDoubleSpinBox>("StartPos_DSpnBx")->setValue(12.5);
                 click("Start_Btn");
             },
             32, QByteArray(1, '\0') + le64(12500)},
            {"right position 2.01",
             [&] {
                 channel->setCurrentIndex(1);
                 get<QDoubleSpinBox>("InputPosValue_DSpnBx")->setValue(2.01);
                 click("InputPos_Btn");
             },
             31, QByteArray::fromHex("0001") + le64(2010)},
            {"left position 99.99",
             [&] {
                 channel->setCurrentIndex(0);
                 get<QDoubleSpinBox>("InputPosValue_DSpnBx")->setValue(99.99);
                 click("InputPos_Btn");
             },
             31, QByteArray::fromHex("0000") + le64(99990)},
            {"clear left sensor",
             [&] {
                 errors->setCurrentIndex(0);
                 click("ClearError_Btn");
             },
             36, QByteArray::fromHex("0000")},
            {"clear right sensor",
             [&] {
                 errors->setCurrentIndex(1);
                 click("ClearError_Btn");
             },
             36, QByteArray::fromHex("0001")},
            {"clear left positioner",
             [&] {
                 errors->setCurrentIndex(2);
                 click("ClearError_Btn");
             },
             36, QByteArray::fromHex("0005")},
            {"clear right positioner",
             [&] {
                 errors->setCurrentIndex(3);
                 click("ClearError_Btn");
             },
             36, QByteArray::fromHex("0006")},
            {"clear with no selection",
             [&] {
                 // Index -1 clears the selection. Index 0 is restored afterwards so later entries
                 // and tests find an error selected.
                 errors->setCurrentIndex(-1);
                 click("ClearError_Btn");
                 errors->setCurrentIndex(0);
             },
             36, QByteArray::fromHex("0003")},
            {"stop", [&] { click("Stop_Btn"); }, 33, QByteArray(1, '\0')},
            {"emergency spread", [&] { click("EmergencyStop_Btn"); }, 34, QByteArray(1, '\0')},
            {"position input mode", [&] { click("SwitchToPosInputMode_Btn"); }, 37, QByteArray(1, '\0')},
            {"refresh", [&] { click("SettingsUpd_Btn"); }, 7, QByteArray()},
        };
        // The request log is cleared before each act, so the check sees only that act. Exactly one
        // record with the entry's command must go out within one tick.
        for (const input& in : inputs) {
            f->clear_requests();
            in.act();
            f->tick();
            const auto got = f->requests(n, in.command);
            QVERIFY2(got.size() == 1, in.name);
            QVERIFY2(got.first().payload == in.payload, in.name);
        }
        // The refresh entry started a settings fetch; waiting for it keeps a pending fetch out of
        // the next test.
        f->run_until([&] { return !w->settings_pending(); }, 40);
    }

    void a_spread_played_by_the_machine() {
        // With `status` cleared, the simulated machine answers the polls from here on, starting in
        // the position-input state.
        f->tick(2);
        QVERIFY(shown_text().contains("ввод положения"));
        // Starting before both positions are known is refused.
        get<QDoubleSpinBox>("StartPos_DSpnBx")->setValue(15);
        click("Start_Btn");
        f->tick(2);
        // The refusal is the latest log line, with the module prefix and its two spaces.
        QVERIFY(f->log_lines().last().endsWith("Тессарон:  в изменении позиции отказано"));
        // Side 0 is the left sensor at 9.5 mm and side 1 the right at 10.5 mm. These later read as
        // skew 1.00 and position 10.00, their mean.
        for (int side : {0, 1}) {
            get<QComboBox>("InputPosChannel_CmbBx")->setCurrentIndex(side);
            get<QDoubleSpinBox>("InputPosValue_DSpnBx")->setValue(side ? 10.5 : 9.5);
            click("InputPos_Btn");
            f->tick(2);
        }
        QVERIFY(wait_for("Позиция левого датчика установлена\nПозиция правого датчика установлена\n"));
        QVERIFY(shown_text().contains("Перекос, мм:\t 1.00\nПозиция, мм:\t10.00"));
        // The start value is still 15 from the refused attempt, so both gaps end at 15.00.
        click("Start_Btn");
        QVERIFY(wait_for("Текущее состояние:\nпозиционирование\n"));
        QVERIFY(wait_for("Позиционер левой оси:\nна позиции\nПозиционер правой оси:\nна позиции\n"));
        QVERIFY(shown_text().startsWith(numbers("15.00", "15.00", " 0.00", "15.00")));
        QVERIFY(shown_text().contains("остановлен\n"));
        f->screenshot("tessaron");

        // Beyond the allowed spread (20 mm): refused.
        get<QDoubleSpinBox>("StartPos_DSpnBx")->setValue(25);
        click("Start_Btn");
        f->tick(2);
        QVERIFY(f->log_lines().last().endsWith("в изменении позиции отказано"));
        // A spread stopped on its way, then the emergency spread to 10 mm.
        get<QDoubleSpinBox>("StartPos_DSpnBx")->setValue(20);
        click("Start_Btn");
        QVERIFY(wait_for("Текущее состояние:\nпозиционирование\n"));
        click("Stop_Btn");
        QVERIFY(wait_for("остановлено пользователем"));
        QVERIFY(f->log_lines().contains("Тессарон:  команда остановки принята"));
        // The 10 mm is the emergency value 10000 held in the device settings; both gaps must then
        // read 10.00.
        click("EmergencyStop_Btn");
        QVERIFY(wait_for("аварийное разведение"));
        QVERIFY(wait_for(numbers("10.00", "10.00", " 0.00", "10.00")));
        // Returns the machine to position input; the log line shows the device accepted it.
        click("SwitchToPosInputMode_Btn");
        QVERIFY(wait_for("Текущее состояние:\nввод положения"));
        QVERIFY(f->log_lines().contains("Тессарон:  устройство переведено в режим инициализации"));
    }

    void settings_round_trip_keeps_the_spares() {
        // The editors show the device settings scaled from thousandths: 100 reads 0.1, 20000 reads
        // 20.0 and 10000 reads 10.0. The time 1000 is shown unscaled.
        QCOMPARE(get<QDoubleSpinBox>("Settings_MAxBias_DSpnBx")->value(), 0.1);
        QCOMPARE(get<QDoubleSpinBox>("MaxAllowedPosition_DSpnBx")->value(), 20.0);
        QCOMPARE(get<QDoubleSpinBox>("MinAllowedPosition_DSpnBx")->value(), 1.24); // 1.236, 2 decimals
        QCOMPARE(get<QDoubleSpinBox>("Settings_EmergensySpace_DSpnBx")->value(), 10.0);
        QCOMPARE(get<QSpinBox>("Settings_BlindESpacingTime_SpnBx")->value(), 1000);
        auto* allow = get<QCheckBox>("Settings_ESwSEna_ChBx");
        QVERIFY(!allow->isChecked());
        QVERIFY(allow->isEnabled());
        // Ticks the box, so the allow flag goes out as 1.
        allow->click();
        get<QDoubleSpinBox>("Settings_MAxBias_DSpnBx")->setValue(0.25);
        get<QDoubleSpinBox>("Settings_ExtSignalPosInc_DSpnBx")->setValue(2.01);
        get<QSpinBox>("Settings_BlindESpacingTime_SpnBx")->setValue(99999);
        f->tick();
        f->clear_requests();
        click("SettingsSet_Btn");
        f->tick(2);
        // Exactly one settings write (command 8) for one press.
        QCOMPARE(f->requests(n, 8).size(), 1);
        // Skew 250, min comes back as shown (1240), time 99999, increment 2010, allow 1; spares as held.
        const QByteArray expected = QByteArray::fromHex("FA001122102700002"
                                                        "04E0000D80400009F860100DA0701EE");
        // The device's stored block is compared, so the spare bytes must survive the window's read
        // and write byte for byte.
        QCOMPARE(f->device().module(n).settings.toHex(), expected.toHex());
        QVERIFY(f->log_lines().last().endsWith("Тессарон:  настройки изменены"));
    }

    void status_polled_each_tick_while_shown_only() {
        f->tick();
        f->clear_requests();
        f->tick(5);
        // One status poll per tick while the tab is shown.
        QCOMPARE(f->requests(n, 30).size(), 5);
        // Showing module 0 hides this tab; after that neither the status poll nor a settings fetch
        // may go out.
        QVERIFY(f->show_module(0));
        f->tick();
        f->clear_requests();
        f->tick(5);
        QCOMPARE(f->requests(n, 30).size(), 0);
        QCOMPARE(f->requests(n, 7).size(), 0);
        // The tab is shown again for the last test, which reads its widgets and counts its polls.
        f->show_module(quint8(n));
        f->tick();
    }

    void switching_off_disables_the_groups() {
        // While the module is on, the button asks the device to switch off. The check after three
        // ticks expects the device to hold state 1.
        click("StateChange_Btn");
        f->tick(3);
        QCOMPARE(f->device().module(n).state, quint8(1));
        // The window's own state follows once it has read the device state; non-zero means off, as
        // the label then shows.
        QVERIFY(f->run_until([&] { return w->get_state() != 0; }, 10) >= 0);
        f->tick();
        QCOMPARE(get<QLabel>("StateTxt")->text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(get<QPushButton>("StateChange_Btn")->text(), QStringLiteral("Включить"));
        QVERIFY(!get<QGroupBox>("Settings_GpBx")->isEnabled());
        QVERIFY(!get<QGroupBox>("Control_GpBx")->isEnabled());
        QVERIFY(!get<QGroupBox>("Status_GpBx")->isEnabled());
        f->clear_requests();
        // With the module off, the status poll stops even though the tab is still shown.
        f->tick(4);
        QCOMPARE(f->requests(n, 30).size(), 0);
    }
};

QTEST_MAIN(test_tessaron_window)
#include "test_tessaron_window.moc"
