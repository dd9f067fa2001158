// The positioner tab in the real main window over TCP against the simulated device: request
// pacing, the motion commands and the labels that follow the axis, the settings and zones round
// trips, the on/off header and the submodule pages.
#include "modules/positioner/module_positioner_wnd.h"
#include "submodules/positioner_discrete/submodule_positioner_discrete_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/positioner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtEndian>
#include <QtTest>
#include <functional>

using zrb_sim::fault;
using zrb_test::window_fixture;

namespace {

// Module 0 in device_with is the system module, so the positioner is module 1.
constexpr quint8 number = 1; // the positioner's module number

// The 8-byte little-endian target carried by commands 21 and 22.
QByteArray int64_le(qint64 v) {
    QByteArray out(8, 0);
    qToLittleEndian<qint64>(v, reinterpret_cast<uchar*>(out.data()));
    return out;
}

const QByteArray zones = QByteArray::fromHex("64000000"
                                             "F4010000"
                                             "D0070000"
                                             "88130000"); // 100 500 2000 5000

// A system module and a positioner (maximum speed 50) with the given submodule codes.
zrb_sim::device_profile device_with(const QVector<quint8>& codes = {0, 9}, quint8 mode = 0,
                                    quint8 state = 0) {
    zrb_sim::module_profile system, positioner;
    system.type_word = 0x0A00;
    positioner.type_word = 0x0B06;
    positioner.state = state;
    positioner.mode = mode;
    // Bytes 6 and 7 give maximum speed 0x32 = 50, and step 1 has speed 0x0A = 10. The final 00
    // clears the external-signal flag, so moves start without waiting.
    positioner.settings = QByteArray::fromHex("05000000"
                                              "0100"
                                              "3200"
                                              "0200"
                                              "0200"
                                              "6400"
                                              "0A00"
                                              "1027"
                                              "00000A00"
                                              "02020000"
                                              "01"
                                              "00");
    for (quint8 code : codes) {
        // Each code becomes submodule type 0x0B00 ORed with the code. Code 0, the discrete method,
        // gets the four zones, and every other code gets two zero bytes.
        positioner.submodule_types.append(quint16(0x0B00 | code));
        positioner.submodule_settings.append(code == 0 ? zones : QByteArray::fromHex("0000"));
    }
    zrb_sim::device_profile p;
    p.model_code = 3005;
    p.modules = {system, positioner};
    return p;
}

// The commands (other than the poll loop's 3 and 5) the device got for the positioner, tick by tick.
QVector<QVector<int>> per_tick(window_fixture& f, int ticks) {
    QVector<QVector<int>> out;
    for (int i = 0; i < ticks; ++i) {
        // The requests are cleared before each tick, so each entry holds only what that tick sent.
        f.clear_requests();
        f.tick();
        QVector<int> commands;
        for (const auto& r : f.requests(number))
            if (r.command != 3 && r.command != 5)
                commands.append(r.command);
        out.append(commands);
    }
    return out;
}
int count_of(const QVector<QVector<int>>& ticks, int command) {
    int n = 0;
    for (const auto& t : ticks)
        n += t.count(command);
    return n;
}
// True when `command` goes out on every second tick and never twice in a row.
bool every_second_tick(const QVector<QVector<int>>& ticks, int command) {
    // Each tick is compared with the next, and a command present in both or absent from both
    // fails. The command must therefore alternate. A list of fewer than two ticks passes.
    for (int i = 0; i + 1 < ticks.size(); ++i)
        if (ticks[i].contains(command) == ticks[i + 1].contains(command))
            return false;
    return true;
}

QString text(window_fixture& f, const char* label) {
    return f.widget<QLabel>(label)->text();
}

// Discovered, the positioner's tab shown and on in the program's eyes.
module_positioner_wnd* open_tab(window_fixture& f) {
    // Any step that fails returns null, which every caller checks with QVERIFY.
    if (!f.connect_and_discover())
        return nullptr;
    auto* w = f.show_module_as<module_positioner_wnd>(number);
    if (!w || !f.switch_on(number))
        return nullptr;
    return w;
}
submodule_positioner_discrete_wnd* discrete_of(QWidget* tab) {
    return tab->findChild<submodule_positioner_discrete_wnd*>();
}
void show_page(window_fixture& f, int page) {
    // The ">" button steps through the option pages in a cycle, so clicking until the index
    // matches reaches any of the three.
    auto* stack = f.widget<QStackedWidget>("Positioner_OptionField_StkWdg");
    while (stack->currentIndex() != page)
        f.widget<QPushButton>("Positioner_OptionFieldSwitch_Btn")->click();
}

} // namespace

class test_positioner_window : public QObject {
    Q_OBJECT

private slots:
    void requests_are_paced_until_the_settings_arrive_and_stop_when_hidden() {
        window_fixture f(device_with());
        // With 7 and 9 unanswered, no settings ever arrive, so the pace of the waiting requests
        // can be counted.
        f.device().set_fault(fault::no_answer, number, 7);
        f.device().set_fault(fault::no_answer, number, 9);
        auto* w = open_tab(f);
        QVERIFY(w);

        // On, settings not yet here: command 7 alone, every second tick; the submodule waits too.
        auto ticks = per_tick(f, 8);
        // Over eight ticks, command 7 goes out four times.
        QCOMPARE(count_of(ticks, 7), 4);
        QVERIFY(every_second_tick(ticks, 7));
        for (const auto& t : ticks)
            QVERIFY(t.isEmpty() || t == QVector<int>{7});

        // The settings arrive: one status poll per tick in the rotation 24, 25, 27, 26, and the
        // submodule's fetch every second tick.
        f.device().clear_faults();
        // Only 9 stays unanswered. The positioner's settings arrive while the submodule's do not,
        // which keeps its fetch visible.
        f.device().set_fault(fault::no_answer, number, 9);
        // Fails unless the maximum speed of 50 from device_with reaches the model within 10 ticks.
        QVERIFY(f.run_until([&] { return w->get_settings().max_speed == 50; }, 10) >= 0);
        ticks = per_tick(f, 8);
        const QVector<int> rotation{24, 25, 27, 26};
        int previous = -1;
        // Each tick must carry exactly one of commands 24 to 27. Each must be the next in the
        // rotation after the previous tick's, wrapping from 26 back to 24.
        for (const auto& t : ticks) {
            QVector<int> polls;
            for (int c : t)
                if (c >= 24 && c <= 27)
                    polls.append(c);
            QCOMPARE(polls.size(), 1);
            const int at = rotation.indexOf(polls[0]);
            if (previous >= 0)
                QCOMPARE(at, (previous + 1) % 4);
            previous = at;
        }
        QCOMPARE(count_of(ticks, 9), 4);
        QVERIFY(every_second_tick(ticks, 9));

        // Another tab shown: no polls, but the submodule goes on fetching its zones.
        QVERIFY(f.show_module(0));
        ticks = per_tick(f, 8);
        for (int c : {24, 25, 26, 27})
            QCOMPARE(count_of(ticks, c), 0);
        // The hidden tab's submodule still sends 9 four times in eight ticks.
        QCOMPARE(count_of(ticks, 9), 4);
        f.device().clear_faults();
        auto* sub = discrete_of(w);
        QVERIFY(sub);
        // Once 9 is answered, the zones arrive, and the fourth one, 5000, lands in braking_zone_3.
        QVERIFY(f.run_until([&] { return !sub->settings_awaited(); }, 10) >= 0);
        QCOMPARE(quint32(sub->get_settings().braking_zone_3), 5000u);
    }

    void buttons_send_exact_records_and_the_labels_follow_the_axis() {
        window_fixture f(device_with());
        auto* w = open_tab(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_settings().max_speed == 50; }, 10) >= 0);
        auto* go_to = f.widget<QSpinBox>("Positioner_GoToPosition_SpnBx");
        auto* limited_to = f.widget<QSpinBox>("Positioner_GoToWSpeedPosition_SpnBx");
        auto* limit = f.widget<QComboBox>("Positioner_GoToWSpeedSpeed_CmbBx");
        // The target boxes span ±999999999, and the limit combo has three items.
        QCOMPARE(go_to->minimum(), -999999999);
        QCOMPARE(limited_to->maximum(), 999999999);
        QCOMPARE(limit->count(), 3);

        // Each row presses a button, then gives the command, exact payload and acceptance text the
        // device and the log must show.
        const struct {
            const char* name;
            std::function<void()> press;
            int command;
            QByteArray payload;
            const char* accepted;
        } rows[] = {
            {"go to -5",
             [&] {
                 go_to->setValue(-5);
                 f.widget<QPushButton>("Positioner_GoToCmd_Btn")->click();
             },
             21, int64_le(-5), "начато перемещение в заданную координату"},
            {"speed item 1",
             [&] {
                 limited_to->setValue(-999999999);
                 // Item index 0 goes out as speed code 1 and index 2 as code 3, each as a 16-bit
                 // little-endian word.
                 limit->setCurrentIndex(0);
                 f.widget<QPushButton>("Positioner_GoToWSpeedCmd_Btn")->click();
             },
             22, int64_le(-999999999) + QByteArray("\x01\x00", 2),
             "начато перемещение в заданную координату с ограничением скорости"},
            {"speed item 3",
             [&] {
                 limited_to->setValue(70000);
                 limit->setCurrentIndex(2);
                 f.widget<QPushButton>("Positioner_GoToWSpeedCmd_Btn")->click();
             },
             22, int64_le(70000) + QByteArray("\x03\x00", 2),
             "начато перемещение в заданную координату с ограничением скорости"},
            {"stop", [&] { f.widget<QPushButton>("Positioner_StopCmd_Btn")->click(); }, 23, QByteArray(),
             "команда остановки принята"},
            {"search", [&] { f.widget<QPushButton>("Positioner_RefSearchCmd_Btn")->click(); }, 20,
             QByteArray(), "поиск референтной метки начат"},
        };
        for (const auto& row : rows) {
            f.clear_requests();
            row.press();
            // Two ticks send the record and bring back its answer, and exactly one such record may
            // reach the device.
            f.tick(2);
            const auto got = f.requests(number, row.command);
            QVERIFY2(got.size() == 1, row.name);
            QVERIFY2(got[0].payload == row.payload, row.name);
            QVERIFY2(
                f.log_lines().contains(QStringLiteral("Позиционер:  ") + QString::fromUtf8(row.accepted)),
                row.name);
        }

        // The axis as the labels show it: the search runs, then a move left at full speed.
        QVERIFY(f.run_until([&] { return text(f, "Positioner_Result_Txt") == "Результат: выполнено"; }, 40) >=
                0);
        go_to->setValue(-1000);
        f.widget<QPushButton>("Positioner_GoToCmd_Btn")->click();
        QVERIFY(f.run_until(
                    [&] {
                        // With maximum speed 50, a move left runs at speed 50 and the direction
                        // label reads left.
                        return text(f, "Positioner_Status_Txt") == "Состояние: перемещение" &&
                               text(f, "Positioner_Speed_Txt") == "Скорость: 50" &&
                               text(f, "Positioner_MoveDirection_Txt") == "Направление: влево";
                    },
                    10) >= 0);
        QCOMPARE(text(f, "Positioner_Result_Txt"), QStringLiteral("Результат: В процессе перемещения..."));
        f.screenshot(QStringLiteral("positioner_control"), w);
        QVERIFY(f.run_until(
                    [&] {
                        return text(f, "Positioner_Status_Txt") == "Состояние: остановлено" &&
                               text(f, "Positioner_Result_Txt") == "Результат: выполнено" &&
                               text(f, "Positioner_Speed_Txt") == "Скорость: 0";
                    },
                    40) >= 0);
        // The simulated axis ends exactly at the target.
        QCOMPARE(f.device().behaviour_as<zrb_sim::positioner_behaviour>(number)->position, qint64(-1000));

        // A third of the speed to the right, then stopped on the way.
        limited_to->setValue(100000);
        // Item 0 is a third of the maximum speed 50, shown as 16.
        limit->setCurrentIndex(0);
        f.widget<QPushButton>("Positioner_GoToWSpeedCmd_Btn")->click();
        QVERIFY(f.run_until(
                    [&] {
                        return text(f, "Positioner_Speed_Txt") == "Скорость: 16" &&
                               text(f, "Positioner_MoveDirection_Txt") == "Направление: вправо";
                    },
                    10) >= 0);
        f.widget<QPushButton>("Positioner_StopCmd_Btn")->click();
        QVERIFY(f.run_until(
                    [&] {
                        // A stop on the way gives the stop-command result, and the axis is then
                        // stopped.
                        return text(f, "Positioner_Result_Txt") == "Результат: команда остановки" &&
                               text(f, "Positioner_Status_Txt") == "Состояние: остановлено";
                    },
                    10) >= 0);
        f.widget<QPushButton>("Positioner_RefSearchCmd_Btn")->click();
        QVERIFY(f.run_until(
                    [&] {
                        return text(f, "Positioner_Result_Txt") ==
                               "Результат: В процессе поиска реф метки...";
                    },
                    10) >= 0);

        // A refusal is logged and nothing moves.
        f.device().set_fault(fault::refuse, number, 21, 1);
        f.widget<QPushButton>("Positioner_GoToCmd_Btn")->click();
        f.tick(2);
        QVERIFY(f.log_lines().contains(
            QStringLiteral("Позиционер:  в перемещении в заданную координату отказано")));
    }

    void off_header_and_page_switch() {
        // The positioner starts in state 1, which the header shows as off.
        window_fixture f(device_with({0, 9}, 0, 1));
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_positioner_wnd>(number);
        QVERIFY(w);
        f.tick(3);
        auto* state_button = f.widget<QPushButton>("Positioner_StateChange_Btn");
        QCOMPARE(text(f, "Positioner_State_Txt"), QStringLiteral("Состояние: выключен"));
        QCOMPARE(state_button->text(), QStringLiteral("Включить"));
        // While the module is off, the option group and both mode controls are disabled. Only the
        // state button stays usable, and no settings request 7 goes out.
        for (const char* name :
             {"Positioner_OptionFieldName_GpBx", "Positioner_ModeChange_Btn", "Positioner_ModeSelect_CmbBx"})
            QVERIFY2(!f.widget<QWidget>(name)->isEnabled(), name);
        QVERIFY(state_button->isEnabled());
        QVERIFY(f.requests(number, 7).isEmpty());
        f.screenshot(QStringLiteral("positioner_off"), w);

        state_button->click();
        f.tick(2);
        // Switching on sends command 4 with the byte 0.
        QCOMPARE(f.requests(number, 4).value(0).payload, QByteArray(1, 0));
        QVERIFY(f.run_until([&] { return text(f, "Positioner_State_Txt") == "Состояние: включен"; }, 5) >= 0);
        QCOMPARE(state_button->text(), QStringLiteral("Выключить"));
        QVERIFY(f.widget<QGroupBox>("Positioner_OptionFieldName_GpBx")->isEnabled());

        // ">" walks the three pages and the group names each; the third press returns.
        auto* stack = f.widget<QStackedWidget>("Positioner_OptionField_StkWdg");
        const QStringList titles{QStringLiteral("Настройки модуля"), QStringLiteral("Настройки подмодуля"),
                                 QStringLiteral("Управление")};
        // Each press moves to index (i + 1) % 3, and after a tick the group title names that page.
        // Page 1 holds the module settings, page 2 the submodule settings and page 0 the control.
        for (int i = 0; i < 3; ++i) {
            f.widget<QPushButton>("Positioner_OptionFieldSwitch_Btn")->click();
            QCOMPARE(stack->currentIndex(), (i + 1) % 3);
            f.tick();
            QCOMPARE(f.widget<QGroupBox>("Positioner_OptionFieldName_GpBx")->title(), titles[i]);
        }
    }

    void settings_round_trip() {
        zrb_sim::device_profile p = device_with();
        // Tolerance above the editor's range; step 1's action a code without an item.
        p.modules[number].settings = QByteArray::fromHex("400D0300"
                                                         "0B00"
                                                         "0C00"
                                                         "0D00"
                                                         "0E00"
                                                         "0F00"
                                                         "1000"
                                                         "1100"
                                                         "07011200"
                                                         "00021300"
                                                         "01"
                                                         "00");
        window_fixture f(p);
        auto* w = open_tab(f);
        QVERIFY(w);
        show_page(f, 1);
        auto* tolerance = f.widget<QSpinBox>("Positioner_Settings_Tolerance_SpnBx");
        // The editor shows the 200000 limited to 100000.
        QVERIFY(f.run_until([&] { return tolerance->value() == 100000; }, 10) >= 0);
        const struct {
            const char* name;
            int value;
        } spins[] = {{"Positioner_Settings_BacklashSpeed_SpnBx_2", 11},
                     {"Positioner_Settings_MaxSpeed_SpnBx", 12},
                     {"Positioner_Settings_ManualSpeed_SpnBx", 13},
                     {"Positioner_Settings_StopDetectRange_SpnBx", 14},
                     {"Positioner_Settings_StopDetectTime_SpnBx", 15},
                     {"Positioner_Settings_SensErrSeries_SpnBx", 16},
                     {"Positioner_Settings_BacklashTimeout_SpnBx", 17},
                     {"Positioner_Settings_RefCmd1_Speed_SpnBx", 18},
                     {"Positioner_Settings_RefCmd2_Speed_SpnBx", 19}};
        for (const auto& s : spins)
            QVERIFY2(f.widget<QSpinBox>(s.name)->value() == s.value, s.name);
        auto* action1 = f.widget<QComboBox>("Positioner_Settings_RefCmd1_Action_CmbBx");
        // Action 7 has no combo item, so the combo shows no selection at index -1. The other codes
        // here match their item indexes.
        QCOMPARE(action1->currentIndex(), -1);
        QCOMPARE(f.widget<QComboBox>("Positioner_Settings_RefCmd1_Capture_CmbBx")->currentIndex(), 1);
        QCOMPARE(f.widget<QComboBox>("Positioner_Settings_RefCmd2_Action_CmbBx")->currentIndex(), 0);
        QCOMPARE(f.widget<QComboBox>("Positioner_Settings_RefCmd2_Capture_CmbBx")->currentIndex(), 2);
        QVERIFY(f.widget<QCheckBox>("Positioner_Settings_Backlash_ChkBx")->isChecked());
        QVERIFY(!f.widget<QCheckBox>("Positioner_Settings_AxisSelEna_ChkBx")->isChecked());
        QCOMPARE(quint32(w->get_settings().tolerance), 100000u); // limited in the model too
        QCOMPARE(int(w->get_settings().steps[0].action), 7);     // no item: left as sent
        f.screenshot(QStringLiteral("positioner_settings"), w);

        // The edits set stop-detect range 1234, step 1 speed 65000 and step 2 action item 1, and
        // flip both check boxes.
        f.widget<QSpinBox>("Positioner_Settings_StopDetectRange_SpnBx")->setValue(1234);
        f.widget<QSpinBox>("Positioner_Settings_RefCmd1_Speed_SpnBx")->setValue(65000);
        f.widget<QComboBox>("Positioner_Settings_RefCmd2_Action_CmbBx")->setCurrentIndex(1);
        f.widget<QCheckBox>("Positioner_Settings_AxisSelEna_ChkBx")->click();
        f.widget<QCheckBox>("Positioner_Settings_Backlash_ChkBx")->click();
        f.tick(); // a refresh between the edits and the press keeps them
        f.widget<QPushButton>("Positioner_Settings_Set_Btn")->click();
        f.tick(2);
        // The written block carries tolerance 100000 as A0860100, because the limited value is
        // what gets sent. It also has 1234 as D204, 65000 as E8FD, step 1's action 7 as sent, step
        // 2 action 1, take-up 0 and external signal 1. Comparing the spaced hex makes a mismatch
        // readable.
        QCOMPARE(f.device().module(number).settings.toHex(' '), QByteArray::fromHex("A0860100"
                                                                                    "0B00"
                                                                                    "0C00"
                                                                                    "0D00"
                                                                                    "D204"
                                                                                    "0F00"
                                                                                    "1000"
                                                                                    "1100"
                                                                                    "0701E8FD"
                                                                                    "01021300"
                                                                                    "00"
                                                                                    "01")
                                                                    .toHex(' '));
        QVERIFY(f.log_lines().contains(QStringLiteral("Позиционер:  настройки изменены")));

        // "Обновить" reads the block again.
        f.device().module(number).settings[6] = char(0xE7); // maximum speed 0x03E7 = 999
        f.device().module(number).settings[7] = char(0x03);
        // The update button requests answer 7 again, and the spin box follows the device's new
        // 999.
        f.widget<QPushButton>("Positioner_Settings_Upd_Btn")->click();
        QVERIFY(f.run_until(
                    [&] { return f.widget<QSpinBox>("Positioner_Settings_MaxSpeed_SpnBx")->value() == 999; },
                    10) >= 0);
    }

    void zones_round_trip() {
        window_fixture f(device_with());
        auto* w = open_tab(f);
        QVERIFY(w);
        show_page(f, 2);
        auto* sub = discrete_of(w);
        QVERIFY(sub);
        const char* names[] = {"Positioner_Settings_StopZone0_SpnBx", "Positioner_Settings_StopZone1_SpnBx",
                               "Positioner_Settings_StopZone2_SpnBx", "Positioner_Settings_StopZone3_SpnBx"};
        // The zones can take up to 20 ticks to arrive because the fetch is paced.
        QVERIFY(f.run_until([&] { return f.widget<QSpinBox>(names[3])->value() == 5000; }, 20) >= 0);
        const int shown[] = {100, 500, 2000, 5000};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.widget<QSpinBox>(names[i])->value(), shown[i]);
            // Each zone editor allows values up to 100000.
            QCOMPARE(f.widget<QSpinBox>(names[i])->maximum(), 100000);
        }
        // The discrete submodule's page is the one shown, and the mode label names it.
        QCOMPARE(f.widget<QStackedWidget>("Positioner_Submodule_OptionField_StcWdg")->currentWidget(),
                 static_cast<QWidget*>(sub));
        QCOMPARE(text(f, "Positioner_Mode_txt"), QStringLiteral("Текущее управление:: Дискретный"));
        f.screenshot(QStringLiteral("positioner_zones"), w);

        // 99999 goes out as 9F860100 and 0 as four zero bytes, while the other two zones keep what
        // was read.
        f.widget<QSpinBox>(names[2])->setValue(99999);
        f.widget<QSpinBox>(names[0])->setValue(0);
        f.widget<QPushButton>("Positioner_SubSettings_Set_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(number).submodule_settings.value(0).toHex(' '),
                 QByteArray::fromHex("00000000"
                                     "F4010000"
                                     "9F860100"
                                     "88130000")
                     .toHex(' '));
        QVERIFY(f.log_lines().contains(QStringLiteral("Дискретный:  настройки установлены")));

        f.device().module(number).submodule_settings[0] =
            QByteArray::fromHex("01000000020000000300000004000000");
        f.widget<QPushButton>("Positioner_SubSettings_Upd_Btn")->click();
        QVERIFY(f.run_until([&] { return f.widget<QSpinBox>(names[3])->value() == 4; }, 10) >= 0);
    }

    // A block never read is written all the same, with no wait line: the positioner's own while 7
    // is lost (on, and then off), the discrete zones while 9 is lost (four zeros).
    void writes_before_the_first_read() {
        window_fixture f(device_with());
        f.device().set_fault(fault::no_answer, number, 7);
        auto* w = open_tab(f);
        QVERIFY(w);
        // Waits until command 7 has gone out unanswered twice, so the block was never read.
        QVERIFY(f.run_until([&] { return f.requests(number, 7).size() >= 2; }, 20) >= 0);
        // The model's starting values are written as they stand: tolerance 5, maximum speed 3,
        // both steps with action 3 and capture 2, take-up 1 and external signal 0.
        const QByteArray start = QByteArray::fromHex("05000000"
                                                     "0100"
                                                     "0300"
                                                     "0200"
                                                     "0200"
                                                     "6400"
                                                     "0A00"
                                                     "1027"
                                                     "03020000"
                                                     "03020000"
                                                     "0100");
        f.widget<QPushButton>("Positioner_Settings_Set_Btn")->click();
        f.tick();
        QCOMPARE(f.requests(number, 8).value(0).payload.toHex(' '), start.toHex(' '));
        f.device().module(number).state = 1;
        // Waits until the model sees state 1 (off) before the next write.
        QVERIFY(f.run_until([&] { return w->get_state() == 1; }, 10) >= 0);
        const QByteArray block(int(sizeof(__zrb_m_positioner::positioner_settings)), '\x11');
        // A 28-byte block of 0x11 passed to set_settings is still sent while off, which gives the
        // second command 8 and its log line.
        w->set_settings(reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()));
        f.tick(2);
        QCOMPARE(f.requests(number, 8).size(), 2);
        QCOMPARE(f.requests(number, 8).value(1).payload, block);
        QCOMPARE(f.log_lines().count(QStringLiteral("Позиционер:  изменение настроек модуля...")), 2);

        f.device().module(number).state = 0;
        f.device().clear_faults();
        f.device().set_fault(fault::no_answer, number, 9);
        // Once the faults clear, answer 7 returns the block the device stored, so max_speed reads
        // 0x1111.
        QVERIFY(f.run_until([&] { return w->get_settings().max_speed == 0x1111; }, 20) >= 0);
        // Command 9 must have gone out unanswered before the zones are written.
        QVERIFY(f.run_until([&] { return !f.requests(number, 9).isEmpty(); }, 20) >= 0);
        f.widget<QPushButton>("Positioner_SubSettings_Set_Btn")->click();
        f.tick(2);
        // Zones that were never read go out as 16 zero bytes, and no wait line is logged.
        QCOMPARE(f.requests(number, 10).value(0).payload, QByteArray(16, '\0'));
        QVERIFY(f.log_lines().contains(QStringLiteral("Дискретный:  изменение настроек подмодуля...")));
        QVERIFY(f.log_lines()
                    .filter(QStringLiteral("необходимо дождаться получения всех параметров модуля"))
                    .isEmpty());
    }

    void each_mode_shows_its_own_page() {
        // The unknown method first: the discrete one is index 1 and keeps its page there.
        window_fixture f(device_with({9, 0}, 1));
        auto* w = open_tab(f);
        QVERIFY(w);
        show_page(f, 2);
        auto* sub = discrete_of(w);
        auto* pages = f.widget<QStackedWidget>("Positioner_Submodule_OptionField_StcWdg");
        auto* modes = f.widget<QComboBox>("Positioner_ModeSelect_CmbBx");
        // Two submodules give two pages and two mode items, and code 9 is named unknown.
        QCOMPARE(pages->count(), 2);
        QCOMPARE(modes->count(), 2);
        QCOMPARE(modes->itemText(0), QStringLiteral("Неизвестный"));
        QCOMPARE(modes->itemText(1), QStringLiteral("Дискретный"));
        // The discrete page appears once mode 1 is read and its zones have arrived.
        QVERIFY(f.run_until([&] { return pages->currentWidget() == sub && !sub->settings_awaited(); }, 20) >=
                0);
        QCOMPARE(f.widget<QSpinBox>("Positioner_Settings_StopZone1_SpnBx")->value(), 500);

        // Mode 0 (the unknown method): its empty page, and the zones are not sent as its settings.
        f.device().module(number).mode = 0;
        QVERIFY(
            f.run_until([&] { return text(f, "Positioner_Mode_txt") == "Текущее управление:: Неизвестный"; },
                        10) >= 0);
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(pages->currentWidget() != sub);
        f.clear_requests();
        // Over four ticks, neither command 9 nor 10 goes out while the unknown method is active.
        f.tick(4);
        QVERIFY(f.requests(number, 9).isEmpty());
        QVERIFY(f.requests(number, 10).isEmpty());
        f.screenshot(QStringLiteral("positioner_unknown_method"), w);

        // Back to the discrete method through the mode combo.
        modes->setCurrentIndex(1);
        f.widget<QPushButton>("Positioner_ModeChange_Btn")->click();
        f.tick(2);
        // The mode button sends command 6 with the selected index 1.
        QCOMPARE(f.requests(number, 6).value(0).payload, QByteArray(1, 1));
        QVERIFY(f.run_until([&] { return pages->currentWidget() == sub; }, 10) >= 0);
    }
    void the_demo_device_plays_one() {
        const zrb_sim::device_profile demo = zrb_sim::device_profile::demo();
        int at = -1;
        // Takes the first module whose type code is 6. The check that follows requires it not to
        // be module 0.
        for (int i = 0; i < demo.modules.size() && at < 0; ++i)
            if (demo.modules[i].type_code() == 6)
                at = i;
        QVERIFY(at > 0);
        window_fixture f(demo);
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_positioner_wnd>(quint8(at));
        QVERIFY(w);
        // The demo positioner has two submodules.
        QCOMPARE(w->get_submodule_count(), quint8(2));
        QVERIFY(f.switch_on(quint8(at)));
        QVERIFY(f.run_until([&] { return w->get_settings().max_speed == 50; }, 10) >= 0);
        show_page(f, 2);
        auto* sub = discrete_of(w);
        // The active submodule must read as 1 and the discrete zones must have arrived.
        QVERIFY(f.run_until([&] { return w->get_active_submodule() == 1 && !sub->settings_awaited(); }, 20) >=
                0);
        // The first zone reads 100.
        QCOMPARE(quint32(sub->get_settings().brake_zone), 100u);
    }
};

QTEST_MAIN(test_positioner_window)
#include "test_positioner_window.moc"
