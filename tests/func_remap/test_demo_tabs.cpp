// The demo device's tabs in the real main window, as a user of the demo sees them: the zones and
// function remapping tabs, lost fetch answers, and settings writes before the first read.
#include "modules/func_remap/module_func_remap_wnd.h"
#include "modules/zone/module_zone_wnd.h"
#include "tests/harness/window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace zrb_test;

namespace {

// The module number of the demo's module of `type`, or of the sensor (module 1) for -1.
int demo_number(int type) {
    // For `type` -1 this returns 1 without consulting the profile. Any other type goes to the demo
    // profile's `module_of_type`, and callers reject results that are not above 0.
    return type < 0 ? 1 : zrb_sim::device_profile::demo().module_of_type(quint8(type));
}

// The button's clicked slot of a module window (several windows name their buttons alike).
void click(QWidget* tab, const QString& button) {
    // For a button "Zone_Settings_Upd_Btn" the slot is "on_Zone_Settings_Upd_Btn_clicked". It is
    // invoked by name on this one tab, so an equally named button in another module window is
    // never hit.
    const QByteArray slot = "on_" + button.toLatin1() + "_clicked";
    // A failed QVERIFY2 returns only from this helper, but the failure is still recorded against
    // the running test.
    QVERIFY2(QMetaObject::invokeMethod(tab, slot.constData()), slot.constData());
}

// The log line the window writes when it refuses a write. Tests count its occurrences rather than
// test for its presence, because earlier refusals may already be in the log.
const QString wait_line = QStringLiteral("необходимо дождаться получения всех параметров модуля");

QByteArray hex(const QByteArray& text) {
    // The copy is needed because `replace` works in place and `text` is const. For example, "0A
    // 0B" becomes "0A0B" and then the two bytes 0x0A, 0x0B, so the spaces in test data are only
    // for reading.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The first widget of class `class_name` inside `root` (or `root` itself).
QWidget* window_of_class(QWidget* root, const QString& class_name) {
    // A null root comes back as null, and a root of the wanted class wins before any child is
    // looked at.
    if (!root || QString::fromLatin1(root->metaObject()->className()) == class_name)
        return root;
    // `findChildren` searches recursively, so editors nested in a submodule window inside a tab
    // are found. When several children share the class, the first one in `findChildren` order is
    // returned.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (QString::fromLatin1(w->metaObject()->className()) == class_name)
            return w;
    return nullptr;
}

// The editors of an Ethernet page as they start: the interface block's defaults.
QStringList ethernet_start() {
    // The three fixed editors come first, followed by 4 + 4 + 4 + 6 = 18 address editors, all 0,
    // for 21 entries in total.
    QStringList start{"Ethernet_Settings_ModbusAddress_SpnBx=247", "Ethernet_Settings_Port_SpnBx=90",
                      "Ethernet_Settings_Retransmit_SpnBx=0"};
    // Only "MAC" starts with 'M', so it alone gets six numbered editors (MAC0..MAC5); the others
    // get 0..3.
    for (const char* field : {"DeviceIP", "SubnetMask", "GatewayIP", "MAC"})
        for (int i = 0; i < (field[0] == 'M' ? 6 : 4); ++i)
            start << QStringLiteral("Ethernet_Settings_%1%2_SpnBx=0").arg(QLatin1String(field)).arg(i);
    return start;
}

// What an editor shows: a spin box's value, a check box's state, a combo box's item.
double shown(QWidget* editor) {
    // A checked box counts as 1 and an unchecked one as 0, so expected values in `start` can be
    // written as numbers for every editor kind.
    if (auto* box = qobject_cast<QAbstractButton*>(editor))
        return box->isChecked() ? 1 : 0;
    // A combo box is compared by its index, not by its text.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return box->currentIndex();
    // Spin boxes and double spin boxes expose "value". A widget without that property yields an
    // invalid QVariant, which converts to 0.
    return editor->property("value").toDouble();
}

// The demo device connected and discovered, its module of `type` (13: the customer module 1) in
// `mode` (kept when −1) and never answering `read`; null when any of it failed.
std::unique_ptr<window_fixture> silent_settings(int type, int mode, int read, int& n) {
    // The demo profile is copied, so setting a module's mode changes only this fixture's device.
    zrb_sim::device_profile p = zrb_sim::device_profile::demo();
    // Type 13 is looked up as custom module 1, not by module type. A negative number ends the
    // setup before any fixture is made.
    n = type == 13 ? p.custom_module(1) : demo_number(type);
    if (n < 0)
        return nullptr;
    if (mode >= 0)
        p.modules[n].mode = quint8(mode);
    auto f = std::make_unique<window_fixture>(p);
    // The no-answer setting is made before `connect_and_discover`, so the module's `read` goes
    // unanswered from the first contact on.
    f->device().set_fault(zrb_sim::fault::no_answer, n, read);
    // Discovery failure gives null, just like a missing module, so callers check both with a
    // single QVERIFY.
    return f->connect_and_discover() ? std::move(f) : nullptr;
}

} // namespace

class test_demo_tabs : public QObject {
    Q_OBJECT
private slots:
    // It loads the demo zones module, edits the second coordinate of the fourth zone, and checks
    // both the log line and the bytes the simulated device stored.
    void zones_tab() {
        window_fixture f;
        const int n = zrb_sim::device_profile::demo().module_of_type(9);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        // The window must be shown before switching on, so the fetch that follows switching on
        // fills this window's editors.
        auto* w = f.show_module_as<module_zone_wnd>(quint8(n));
        QVERIFY(w);
        QVERIFY(f.switch_on(quint8(n)));
        // A negative result from `run_until` is treated as the condition not having been met
        // within the limit of 50.
        QVERIFY(f.run_until([&] { return !w->needs_settings(); }, 50) >= 0);
        // One more tick lets the form take in the loaded block before its widgets are read.
        f.tick();
        auto* zones = f.widget<QComboBox>("Zone_Settings_ZoneN_CmbBx");
        QCOMPARE(zones->count(), 4);
        // Index 3 selects the fourth of the four zones, and the tick afterwards lets the form show
        // that zone's values (200000 for the second coordinate).
        zones->setCurrentIndex(3);
        f.tick();
        QCOMPARE(f.widget<QSpinBox>("Zone_Settings_Coordinate2_SpnBx")->value(), 200000);
        f.widget<QSpinBox>("Zone_Settings_Coordinate2_SpnBx")->setValue(250000);
        f.screenshot(QStringLiteral("zone_tab"));
        f.widget<QPushButton>("Zone_settings_set_Btn")->click();
        // Two ticks give the write request and its answer time to pass before the log and device
        // are checked.
        f.tick(2);
        // Exactly one "настройки изменены" line is expected, so a doubled write also fails here.
        QVERIFY(f.log_lines().filter(QStringLiteral("Зоны:  настройки изменены")).size() == 1);
        qint64 written = 0;
        // Offset 3 * 20 + 8 = 68 is record 3 of 20-byte records, 8 bytes into it. The eight bytes
        // read there must equal the 250000 typed into the spin box.
        std::memcpy(&written, f.device().module(n).settings.constData() + 3 * 20 + 8, 8);
        QCOMPARE(written, qint64(250000));
    }

    // It loads the function remapping module and checks how the output combo names its entries,
    // then writes one output's address and checks the stored byte.
    void remapping_tab_names_the_zones() {
        window_fixture f;
        const int n = zrb_sim::device_profile::demo().module_of_type(5);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_func_remap_wnd>(quint8(n));
        QVERIFY(w);
        QVERIFY(f.switch_on(quint8(n)));
        QVERIFY(f.run_until([&] { return !w->needs_settings(); }, 50) >= 0);
        f.tick();
        // The loaded block is expected to hold 64 bytes.
        QCOMPARE(w->settings_size(), 64);
        auto* outputs = f.widget<QComboBox>("Remap_OutFunc_func_CmbBx");
        // Twelve output entries: "Зона 1" to "Зона 10" at indexes 0 to 9, then entry 11 labelled
        // "Неизвестный".
        QCOMPARE(outputs->count(), 12);
        QCOMPARE(outputs->itemText(0), QStringLiteral("Зона 1"));
        QCOMPARE(outputs->itemText(9), QStringLiteral("Зона 10"));
        QCOMPARE(outputs->itemText(11), QStringLiteral("Неизвестный")); // a module past the device's
        QCOMPARE(f.widget<QComboBox>("Remap_InFunc_func_CmbBx")->count(), 4);
        // Output 9 is selected first, and the tick lets the address combo follow that selection
        // before index 17 is set on it.
        outputs->setCurrentIndex(9);
        f.tick();
        f.widget<QComboBox>("Remap_OutFunc_addr_CmbBx")->setCurrentIndex(17);
        f.screenshot(QStringLiteral("func_remap_tab"));
        f.widget<QPushButton>("Remap_Settings_set_Btn")->click();
        f.tick(2);
        QVERIFY(f.log_lines().filter(QStringLiteral("Функциональные сигналы:  настройки изменены")).size() ==
                1);
        // Byte 4 * 4 + 3 * 9 + 2 = 45 is byte 2 of entry 9 among 3-byte entries after a 16-byte
        // start, and it must hold the address index 17.
        QCOMPARE(int(f.device().module(n).settings.at(4 * 4 + 3 * 9 + 2)), 17);
    }

    // A fetch's first read loses its answer once: asked again silently, the tab loads. Twice: the
    // failure line, and the tab's "Обновить" (or switching the module on again) loads it.
    void lost_fetch_answers_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("command"); // the read whose answers are lost
        QTest::addColumn<int>("next");    // a request that follows only once that read succeeded
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("button"); // empty: off and on again with "state"
        QTest::addColumn<QString>("state");
        const QString params = QStringLiteral("не удалось получить параметры модуля");
        // Each module gets one row per count, so twelve rows are made. The trailing "1" or "2" in
        // the row name is what `lost_fetch_answers` reads to pick its case.
        for (int lost : {1, 2}) {
            const QByteArray n = QByteArray::number(lost);
            // Every row leaves one of `button` and `state` empty. Only telemetry has no refresh
            // button and reloads through its state button instead.
            QTest::newRow("mathematics " + n) << 12 << 22 << 7 << params << "Mat_SettingsGet_Btn"
                                              << "";
            QTest::newRow("zones " + n) << 9 << 20 << 7 << params << "Zone_Settings_Upd_Btn"
                                        << "";
            QTest::newRow("remapping " + n) << 5 << 20 << 21 << "не удалось получить всех параметров модуля"
                                            << "Remap_Settings_upd_Btn"
                                            << "";
            QTest::newRow("virtual I/O " + n) << 4 << 20 << 7 << params << "VirtualIO_SettingsUpd_Btn"
                                              << "";
            QTest::newRow("telemetry " + n) << 8 << 20 << 22 << params << ""
                                            << "StateChange_Btn";
            // Type -1 maps to module 1, so the correction table row drives the sensor module.
            QTest::newRow("correction table " + n)
                << -1 << 52 << 51 << "не удалось обновить таблицу коррекции"
                << "Sensor_Correction_UpdTbl_Btn"
                << "";
        }
    }
    void lost_fetch_answers() {
        QFETCH(int, type);
        QFETCH(int, command);
        QFETCH(int, next);
        QFETCH(QString, failure);
        QFETCH(QString, button);
        QFETCH(QString, state);
        // Row names end in the count of lost answers, so "zones 2" selects the twice-lost case.
        const bool twice = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1Char('2'));
        window_fixture f;
        const int n = demo_number(type);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        // This setting is made after discovery, so only the tab's own fetch meets it, losing
        // `command`'s answer once or twice.
        f.device().set_fault(zrb_sim::fault::no_answer, n, command, twice ? 2 : 1);
        QWidget* tab = f.show_module(quint8(n));
        QVERIFY(tab);
        QVERIFY(f.switch_on(quint8(n)));
        const auto failed = [&] { return f.log_lines().filter(failure).size(); };
        // The load counts as done as soon as any `next` request to module `n` is recorded, since
        // that request is sent only after `command` has succeeded.
        const auto loaded = [&] { return !f.requests(n, next).isEmpty(); };
        if (!twice) {
            QVERIFY(f.run_until(loaded, 60) >= 0);
            // Exactly two `command` reads are expected: the lost one and the silent retry that was
            // answered, with no failure line logged.
            QCOMPARE(f.requests(n, command).size(), 2);
            QCOMPARE(failed(), 0);
            return;
        }
        // When both answers are lost, the failure line must appear. The read count of 2 shows the
        // window retries once and then gives up instead of asking a third time.
        QVERIFY(f.run_until([&] { return failed() > 0; }, 60) >= 0);
        QCOMPARE(f.requests(n, command).size(), 2);
        // Three more ticks confirm that nothing further is sent on its own, so the next request
        // stays absent.
        f.tick(3);
        QVERIFY(!loaded());
        // Clearing the recorded requests makes the counts below cover only the manual reload.
        f.clear_requests();
        if (!button.isEmpty()) {
            click(tab, button);
        } else {
            // In the state case the button is clicked, and the test waits for the model's state to
            // leave 0 before the second click, so the two clicks are not merged into one.
            click(tab, state);
            QVERIFY(f.run_until([&] { return f.module(quint8(n))->get_state() != 0; }, 10) >= 0);
            click(tab, state);
        }
        QVERIFY(f.run_until(loaded, 40) >= 0);
        // The two lost answers are used up, so one read succeeds. The failure count stays at 1,
        // meaning the reload logs no new failure.
        QCOMPARE(f.requests(n, command).size(), 1);
        QCOMPARE(failed(), 1);
    }

    // Where a write would carry what the form never showed, a block that was never read is not
    // written, whatever the module's state: its read never answered, then the module switched off,
    // then the write button.
    void write_of_a_block_never_read_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("read"); // the read that never answers
        QTest::addColumn<QString>("button");
        // Each row pairs a module type with the read left unanswered and the tab's write button.
        QTest::newRow("zones") << 9 << 7 << "Zone_settings_set_Btn";
        QTest::newRow("remapping") << 5 << 7 << "Remap_Settings_set_Btn";
        QTest::newRow("virtual I/O") << 4 << 7 << "VirtualIO_SettingsSet_Btn";
    }
    void write_of_a_block_never_read() {
        QFETCH(int, type);
        QFETCH(int, read);
        QFETCH(QString, button);
        window_fixture f;
        const int n = demo_number(type);
        QVERIFY(n > 0);
        // The no-answer setting comes before discovery, so the settings block is never received at
        // any point.
        f.device().set_fault(zrb_sim::fault::no_answer, n, read);
        QVERIFY(f.connect_and_discover());
        QWidget* tab = f.show_module(quint8(n));
        QVERIFY(tab);
        QVERIFY(f.switch_on(quint8(n)));
        // The wait is only until the read has been sent; its answer never comes.
        QVERIFY(f.run_until([&] { return !f.requests(n, read).isEmpty(); }, 40) >= 0);
        f.tick(4);
        // The simulated module's state is changed on the device side, not through the window. The
        // three ticks that follow let the window see the change before the click.
        f.device().module(n).state = 1;
        f.tick(3);
        // Refusals already in the log are counted first, so the check below sees exactly the one
        // caused by this click.
        const int refusals = f.log_lines().filter(wait_line).size();
        click(tab, button); // whether the form disables it while off or not, the model refuses
        f.tick(2);
        // The click is invoked through the slot, so it reaches the window even if the button is
        // disabled. No request with code 8 may follow.
        QVERIFY(f.requests(n, 8).isEmpty());
        QCOMPARE(f.log_lines().filter(wait_line).size(), refusals + 1);
    }

    // The settings never answer, and yet the write button sends the block: the start values the
    // form shows and the user's edit, byte for byte, with no wait line.
    void writes_before_the_first_read_data() {
        QTest::addColumn<int>("type");       // -1: the sensor; 13: the Тессарон (custom id 1)
        QTest::addColumn<int>("mode");       // the submodule made active, -1 for the module's own block
        QTest::addColumn<int>("read");       // the settings read that never answers
        QTest::addColumn<QString>("window"); // class of the window holding the editors and button
        QTest::addColumn<QString>("page");   // a page switch pressed `turns` times, or a combo set to it
        QTest::addColumn<int>("turns");
        QTest::addColumn<QStringList>("start"); // editor=value the form shows before any answer
        QTest::addColumn<QString>("editor");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("sent");
        // The sensor row has neither a page nor a submodule mode, so the sensor's own block is
        // written with code 8.
        QTest::newRow("sensor axis") << -1 << -1 << 7 << "module_sensor_wnd"
                                     << "" << 0
                                     << QStringList{"Axis_KA_SpnBx=1",        "Axis_KB_SpnBx=1",
                                                    "Axis_IPR_SpnBx=1",       "Axis_G53offset_SpnBx=0",
                                                    "Axis_AxisType_CmbBx=0",  "Axis_AxisRev_CmbBx=0",
                                                    "Axis_VPR_SpnBx=0",       "SpeedMesTime_SpnBx=0",
                                                    "BacklashCompVal_SpnBx=0"}
                                     << "Axis_IPR_SpnBx" << 2500.0 << "Axis_SetSet_Btn"
                                     << hex("01000000 01000000 00 00 0000000000000000 C4090000 00 00 "
                                            "0000000000000000 00000000 00 0000");
        // Twenty '0' characters repeated twice give 40 hex digits, that is, 20 zero bytes ahead of
        // the spaced tail.
        QTest::newRow("virtual sensor")
            << 15 << -1 << 7 << "module_virtual_sensor_wnd"
            << "" << 0
            << QStringList{"AutoUpd_ChBx=1", "UpdInterval_SpnBx=1000", "LogSave_ChBx=0", "AxisEna_ChBx=0"}
            << "UpdInterval_SpnBx" << 250.0 << "SetSettings_Btn"
            << hex(QByteArray(20, '0').repeated(2) + "FA00 01 00");
        // Type 14 with mode 0 writes a submodule block, so the write is expected under code 10 and
        // the read under code 9.
        QTest::newRow("radio sync") << 14 << 0 << 9 << "submodule_radio_sync_wnd"
                                    << "" << 0
                                    << QStringList{"RadioSpeed_CmbBx=0",
                                                   "RadioChannel_SpnBx=0",
                                                   "SyncMode_CmbBx=1",
                                                   "SyncAddress_SpnBx=1",
                                                   "SyncAxisNum_SpnBx=1",
                                                   "SyncCoordinateSize_SpnBx=4",
                                                   "SyncErrorCriticalSeries_SpnBx=10",
                                                   "SyncSimultaneousLatch_ChBx=0",
                                                   "SyncTimeout_SpnBx=200",
                                                   "SyncLvl_CmbBx=0",
                                                   "CellSettings_StartCell_SpnBx=0",
                                                   "CellSettings_CPD_SpnBx=0"}
                                    << "SyncAddress_SpnBx" << 7.0 << "SettingsSet_Btn"
                                    << hex("00 00 01 07 01 04 0A 00 C800 00" + QByteArray(82, '0'));
        // The page button is pressed once to reach the link page's editors before they are
        // checked.
        QTest::newRow("ЖВА link") << 14 << 1 << 9 << "submodule_radio_zhva_link_wnd"
                                  << "OptionFieldSelect_Btn" << 1
                                  << QStringList{"RadioChannel_SpnBx=0", "EncNum_SpnBx=1",
                                                 "CritErrRate_SpnBx=20", "StrictCmd_ChkBx=0"}
                                  << "EncNum_SpnBx" << 5.0 << "SetConf_Btn" << hex("00 00 00 05 1400 00 00");
        QTest::newRow("positioner")
            << 6 << -1 << 7 << "module_positioner_wnd"
            << "Positioner_OptionFieldSwitch_Btn" << 1
            << QStringList{"Positioner_Settings_Tolerance_SpnBx=5",
                           "Positioner_Settings_BacklashSpeed_SpnBx_2=1",
                           "Positioner_Settings_MaxSpeed_SpnBx=3",
                           "Positioner_Settings_ManualSpeed_SpnBx=2",
                           "Positioner_Settings_StopDetectRange_SpnBx=2",
                           "Positioner_Settings_StopDetectTime_SpnBx=100",
                           "Positioner_Settings_SensErrSeries_SpnBx=10",
                           "Positioner_Settings_BacklashTimeout_SpnBx=10000",
                           "Positioner_Settings_RefCmd1_Action_CmbBx=3",
                           "Positioner_Settings_RefCmd2_Capture_CmbBx=2",
                           "Positioner_Settings_Backlash_ChkBx=1",
                           "Positioner_Settings_AxisSelEna_ChkBx=0"}
            << "Positioner_Settings_MaxSpeed_SpnBx" << 400.0 << "Positioner_Settings_Set_Btn"
            << hex("05000000 0100 9001 0200 0200 6400 0A00 1027 03020000 03020000 01 00");
        // The same positioner window as the row above, but mode 1 and two presses of the page
        // button reach the submodule's stop zones.
        QTest::newRow("discrete positioning")
            << 6 << 1 << 9 << "module_positioner_wnd"
            << "Positioner_OptionFieldSwitch_Btn" << 2
            << QStringList{"Positioner_Settings_StopZone0_SpnBx=0", "Positioner_Settings_StopZone1_SpnBx=0",
                           "Positioner_Settings_StopZone2_SpnBx=0", "Positioner_Settings_StopZone3_SpnBx=0"}
            << "Positioner_Settings_StopZone2_SpnBx" << 1234.0 << "Positioner_SubSettings_Set_Btn"
            << hex("00000000 00000000 D2040000 00000000");
        // Type 13 makes `silent_settings` use custom module 1.
        QTest::newRow("Тессарон") << 13 << -1 << 7 << "module_tessaron_wnd"
                                  << "" << 0 << QStringList{"Settings_MAxBias_DSpnBx=0.1",
                                                            "MaxAllowedPosition_DSpnBx=20",
                                                            "MinAllowedPosition_DSpnBx=0",
                                                            "Settings_ExtSignalPosInc_DSpnBx=0.1",
                                                            "Settings_EmergensySpace_DSpnBx=10",
                                                            "Settings_ESwSEna_ChBx=0",
                                                            "Settings_BlindESpacingTime_SpnBx=0"}
                                  << "Settings_BlindESpacingTime_SpnBx" << 1500.0 << "SettingsSet_Btn"
                                  << hex("6400 0000 10270000 204E0000 00000000 DC050000 6400 00 00");
        // The program goes whole: every slot RET, no constants, its reserved byte 0.
        QTest::newRow("mathematics") << 12 << -1 << 7 << "module_math_wnd"
                                     << "" << 0 << QStringList{"Mat_PointPlace_SpnBx=0"}
                                     << "Mat_PointPlace_SpnBx" << 3.0 << "Mat_SettingsSave_Btn"
                                     << hex("03" + QByteArray("090000").repeated(50) + "00" +
                                            QByteArray(160, '0'));
        QTest::newRow("system") << 0 << -1 << 7 << "module_system_wnd"
                                << "" << 0 << QStringList{"System_Settings_ProcessTime_SpnBx=1"}
                                << "System_Settings_ProcessTime_SpnBx" << 5.0 << "System_Settings_set_Btn"
                                << hex("0500");
        // The sensor types, on the sensor tab's sensor-type page.
        const QString sensor_page = QStringLiteral("Sensor_SettingsMode_CmbBx");
        // For the sensor types, `page` names a combo box on the module tab rather than on the
        // form, and `turns` is the index it is set to.
        QTest::newRow("incremental") << -1 << 0 << 9 << "submodule_sensor_inc_wnd" << sensor_page << 1
                                     << QStringList{"Sensor_Encoder_RefExist_ChkBx=0",
                                                    "Sensor_Encoder_SwapAB_ChkBx=0",
                                                    "Sensor_Encoder_FilterEn_ChkBx=0",
                                                    "Sensor_Encoder_FiltrLvl_SpnBx=0"}
                                     << "Sensor_Encoder_FiltrLvl_SpnBx" << 17.0 << "Sensor_Encoder_SetSet_Btn"
                                     << hex("00 00 00 11");
        QTest::newRow("SSI")
            << -1 << 1 << 9 << "submodule_sensor_ssi_wnd" << sensor_page << 1
            << QStringList{"Sensor_SSI_AlarmInvert_SpnBx=0", "Sensor_SSI_NDataBits_SpnBx=24",
                           "Sensor_SSI_NAlarmBits_SpnBx=0",  "Sensor_SSI_DataStartPos_SpnBx=0",
                           "Sensor_SSI_Freq_CmbBx=1",        "Sensor_SSI_StartInterval_SpnBx=0",
                           "Sensor_SSI_SecondRead_ChkBx=1",  "Sensor_SSI_RevCalc_ChkBx=0",
                           "Sensor_SSI__ZeroShift_ChkBx=0",  "Sensor_SSI__AlarmSlope_ChkBx=0"}
            << "Sensor_SSI_StartInterval_SpnBx" << 40.0 << "Sensor_SSI_SetSet_Btn"
            << hex("0000 18 00 00 01 28 01 00 00 00");
        QTest::newRow("BiSS C") << -1 << 2 << 9 << "submodule_sensor_biss_c_wnd" << sensor_page << 1
                                << QStringList{"Sensor_BISS_Settings_NDataBits_SpnBx=21",
                                               "Sensor_BISS_Settings_NAlarmBits_SpnBx=2",
                                               "Sensor_BISS_Settings_AlarmInvert_SpnBx=0",
                                               "Sensor_BISS_Settings_PolCRC_SpnBx=67",
                                               "Sensor_BISS_Settings_CRCStartValue_SpnBx=0",
                                               "Sensor_BISS_Settings_Freq_CmbBx=0",
                                               "Sensor_BISS_Settings_ZeroShift_ChkBx=0",
                                               "Sensor_BISS_Settings_RevCalc_ChkBx=0"}
                                << "Sensor_BISS_Settings_CRCStartValue_SpnBx" << 9.0
                                << "Sensor_BISS_Settings_SetSet_Btn" << hex("15 02 01 43 09 00 00 00");
        QTest::newRow("analog") << -1 << 3 << 9 << "submodule_sensor_analog_wnd" << sensor_page << 1
                                << QStringList{"Sensor_SUI_Settings_Min_SpnBx=0",
                                               "Sensor_SUI_Settings_Max_SpnBx=65535",
                                               "Sensor_SUI_Settings_MinCrit_SpnBx=0",
                                               "Sensor_SUI_Settings_MaxCrit_SpnBx=65535",
                                               "Sensor_SUI_Settings_K_SpnBx=1"}
                                << "Sensor_SUI_Settings_K_SpnBx" << 20.0 << "Sensor_SUI_Settings_SetSet_Btn"
                                << hex("0000 FFFF 0000 FFFF 1400");
        QTest::newRow("BiSS B") << -1 << 4 << 9 << "submodule_sensor_biss_b_wnd" << sensor_page << 1
                                << QStringList{"Sensor_BISS_Settings_NDataBits_SpnBx=21",
                                               "Sensor_BISS_Settings_Freq_CmbBx=0",
                                               "Sensor_BISS_Settings_RevCalc_ChkBx=0",
                                               "Sensor_BISS_Settings_ZeroShift_ChkBx=0"}
                                << "Sensor_BISS_Settings_NDataBits_SpnBx" << 30.0
                                << "Sensor_BISS_Settings_SetSet_Btn" << hex("1E 01 00 00");
        // The Ethernet pages start from the interface block's defaults: address 247, eighteen zero
        // bytes, port 90, no relay; each row changes one field of it.
        const QString ethernet_set = QStringLiteral("Ethernet_Settings_Set_Btn");
        // Each Ethernet row uses `ethernet_start()` for the expected starting editors and sets
        // mode 0 to 3 on module type 10.
        QTest::newRow("Modbus RTU over TCP/IP")
            << 10 << 0 << 9 << "submodule_ethernet_modbus_rtu_tcp_wnd"
            << "" << 0 << ethernet_start() << "Ethernet_Settings_DeviceIP0_SpnBx" << 192.0 << ethernet_set
            << hex("F7 00000000 00000000 000000000000 C0000000 5A00 00");
        QTest::newRow("Modbus TCP/IP")
            << 10 << 1 << 9 << "submodule_ethernet_modbus_tcp_wnd"
            << "" << 0 << ethernet_start() << "Ethernet_Settings_SubnetMask1_SpnBx" << 255.0 << ethernet_set
            << hex("F7 00000000 00FF0000 000000000000 00000000 5A00 00");
        QTest::newRow("Modbus RTU over UDP/IP")
            << 10 << 2 << 9 << "submodule_ethernet_modbus_rtu_udp_wnd"
            << "" << 0 << ethernet_start() << "Ethernet_Settings_MAC5_SpnBx" << 171.0 << ethernet_set
            << hex("F7 00000000 00000000 0000000000AB 00000000 5A00 00");
        QTest::newRow("Modbus UDP/IP")
            << 10 << 3 << 9 << "submodule_ethernet_modbus_udp_wnd"
            << "" << 0 << ethernet_start() << "Ethernet_Settings_Port_SpnBx" << 502.0 << ethernet_set
            << hex("F7 00000000 00000000 000000000000 00000000 F601 00");
        // The RS-485 rows use module type 2, with modes 0, 1 and 2 choosing the submodule window.
        QTest::newRow("RS-485 Modbus")
            << 2 << 0 << 9 << "submodule_rs485_modbus_wnd"
            << "" << 0 << QStringList{"Modbus_Mode_CmbBx=0",          "Modbus_Addres_SpnBx=247",
                                      "Modbus_Baudrate_SpnBx=115200", "Modbus_StopBits_CmbBx=0",
                                      "Modbus_Parity_CmbBx=2",        "Modbus_FarmeTimeout_SpnBx=100"}
            << "Modbus_FarmeTimeout_SpnBx" << 250.0 << "Modbus_SetSet_Btn"
            << hex("00 F7 FA00 00C20100 04 00");
        QTest::newRow("Тлвп") << 2 << 1 << 9 << "submodule_rs485_tlvp_wnd"
                              << "" << 0 << QStringList{"Tlvp_Mode_CmbBx=1",       "Tlvp_AxisN_SpnBx=0",
                                                        "Tlvp_SensUpd_ChkBx=0",    "Tlvp_ZOD55_Ena_ChkBx=0",
                                                        "Tlvp_ZOD55_Addr_SpnBx=1", "Tlvp_MaxErrCntr_SpnBx=20"}
                              << "Tlvp_AxisN_SpnBx" << 3.0 << "Tlvp_Settings_Set_Btn"
                              << hex("01 03 00 01 14 00");
        QTest::newRow("18/2") << 2 << 2 << 9 << "submodule_rs485_zod18_2_wnd"
                              << "" << 0
                              << QStringList{"Module_Mode_CmbBx=1",
                                             "Device_Address_SpnBx=247",
                                             "Baudrate_SpnBx=9600",
                                             "Timeout_SpnBx=5000",
                                             "ExtendedMode_ChkBx=1",
                                             "Ena_SensorAlarms_Error_ChkBx=1",
                                             "Ena_SensorConnection_Error_ChkBx=1",
                                             "Ena_CorTableCorruption_Error_ChkBx=1",
                                             "Ena_OffsetCorruption_Error_ChkBx=1"}
                              << "Timeout_SpnBx" << 1200.0 << "Settings_Set_Btn"
                              << hex("80250000 B004 01 F7 01 01 01 01 00");
    }
    void writes_before_the_first_read() {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, read);
        QFETCH(QString, window);
        QFETCH(QString, page);
        QFETCH(int, turns);
        QFETCH(QStringList, start);
        QFETCH(QString, editor);
        QFETCH(double, value);
        QFETCH(QString, button);
        QFETCH(QByteArray, sent);
        int n = -1;
        // `n` is filled in even when setup fails partway, but it is only used after `made` has
        // been checked.
        auto made = silent_settings(type, mode, read, n);
        QVERIFY(made && n >= 0);
        window_fixture& f = *made;
        QWidget* tab = f.show_module(quint8(n));
        QVERIFY(tab);
        QVERIFY(f.switch_on(quint8(n)));
        // The test waits until the unanswered read has been sent, so any form values checked below
        // exist without an answer.
        QVERIFY(f.run_until([&] { return !f.requests(n, read).isEmpty(); }, 60) >= 0);
        // The editors may sit in a submodule window inside the tab, so the form is found by class
        // rather than by using the tab itself.
        QWidget* form = window_of_class(tab, window);
        QVERIFY(form);
        const auto find = [&](const QString& name) {
            QWidget* w = form->findChild<QWidget*>(name);
            if (!w)
                qWarning("no %s", qPrintable(name));
            return w;
        };
        // A combo box is set to index `turns`, and a button is clicked `turns` times. Either way
        // the page is changed before the start values are read.
        if (!page.isEmpty()) {
            // The page switch is the form's own, or its module tab's (the sensor-type page).
            QWidget* turn = form->findChild<QWidget*>(page);
            if (!turn)
                turn = tab->findChild<QWidget*>(page);
            QVERIFY2(turn, qPrintable(page));
            if (auto* combo = qobject_cast<QComboBox*>(turn)) {
                combo->setCurrentIndex(turns);
            } else {
                auto* button = qobject_cast<QAbstractButton*>(turn);
                QVERIFY(button);
                for (int i = 0; i < turns; ++i)
                    button->click();
            }
        }
        // Four ticks let page changes and any pending requests settle before the form is
        // inspected.
        f.tick(4);

        auto* model = f.module(quint8(n));
        // The module's name, or its submodule's name when a mode is given, prefixes the log lines
        // matched below.
        const QString name = mode < 0 ? model->get_name() : model->get_submodule_name(quint8(mode));
        // "настройки модуля обновлены", "настройки подмодуля обновлены" or the system's own line.
        const auto read_logged = [&] {
            // Matching uses a prefix and a suffix so that module, submodule and system wording all
            // count as a logged read. The two spaces after the colon are part of the prefix.
            for (const QString& line : f.log_lines())
                if (line.startsWith(name + QStringLiteral(":  настройки")) &&
                    line.endsWith(QStringLiteral("обновлены")))
                    return true;
            return false;
        };
        // No read may be logged yet; otherwise the form could be showing answered values instead
        // of its start values.
        QVERIFY(!read_logged());
        for (const QString& pair : start) {
            const QStringList parts = pair.split(QLatin1Char('='));
            QWidget* w = find(parts[0]);
            QVERIFY(w);
            // One is added to both sides because `qFuzzyCompare` cannot compare against 0 itself.
            // This keeps expected zeros meaningful.
            QVERIFY2(qFuzzyCompare(1 + shown(w), 1 + parts[1].toDouble()), qPrintable(pair));
        }
        QWidget* edited = find(editor);
        // Both the editor and the write button must be enabled while the block is still unread.
        QVERIFY(edited && edited->isEnabled());
        // `setProperty` returns true only for a declared property, so an editor without "value",
        // such as a check box, fails here instead of silently gaining a dynamic property.
        QVERIFY(edited->setProperty("value", value));
        auto* set = qobject_cast<QAbstractButton*>(find(button));
        QVERIFY(set && set->isEnabled());
        set->click();
        f.tick(2);

        // Module blocks are written with code 8 and submodule blocks with code 10. Exactly one
        // such request must be sent.
        const auto writes = f.requests(n, mode < 0 ? 8 : 10);
        QCOMPARE(writes.size(), 1);
        // Both sides are compared as spaced hex, so a mismatch shows up byte by byte in the
        // failure message.
        QCOMPARE(writes.first().payload.toHex(' '), sent.toHex(' '));
        QVERIFY(
            f.log_lines().contains(name + (mode < 0 ? QStringLiteral(":  изменение настроек модуля...")
                                                    : QStringLiteral(":  изменение настроек подмодуля..."))));
        // Unlike `write_of_a_block_never_read`, this write is not refused, so no wait line may
        // appear.
        QCOMPARE(f.log_lines().filter(wait_line).size(), 0);
        // The check is repeated after the write to make sure the write did not trigger or stand in
        // for a read.
        QVERIFY(!read_logged());
    }

    // Before any answer, with the module off and its tab never shown, each form already shows the
    // block its write button would send.
    void forms_start_from_the_block_data() { writes_before_the_first_read_data(); }
    // It reuses the writes test's rows but fetches only the columns it needs, which QtTest allows.
    void forms_start_from_the_block() {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, read);
        QFETCH(QString, window);
        QFETCH(QStringList, start);
        int n = -1;
        auto made = silent_settings(type, mode, read, n);
        QVERIFY(made && n >= 0);
        window_fixture& f = *made;
        // The tab is never shown and the module never switched on, so the form is searched from
        // the module object itself, cast to a widget.
        QWidget* form = window_of_class(dynamic_cast<QWidget*>(f.module(quint8(n))), window);
        QVERIFY(form);
        for (const QString& pair : start) {
            const QStringList parts = pair.split(QLatin1Char('='));
            QWidget* w = form->findChild<QWidget*>(parts[0]);
            // A missing editor fails with its own name, unlike the `find` helper of the writes
            // test, which only warns.
            QVERIFY2(w, qPrintable(parts[0]));
            QVERIFY2(qFuzzyCompare(1 + shown(w), 1 + parts[1].toDouble()), qPrintable(pair));
        }
    }
};

// QTEST_MAIN supplies `main` with an application object. The .moc include is required because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(test_demo_tabs)
#include "test_demo_tabs.moc"
