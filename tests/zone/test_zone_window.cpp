// The zones tab over TCP against the simulated device: discovery creates the real window, the poll
// loop fetches the table, the window shows and edits it and writes it back.
#include "core/event_log.h"
#include "modules/zone/module_zone_wnd.h"
#include "tests/harness/harness.h"
#include "tests/harness/sim_session.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace zrb_test;
using __zrb_m_zone::zone_record;

namespace {

// Runs the real zones window against a simulated device over a chosen transport, where the device
// holds a system module and a zones module whose settings are the table under test. A session
// opens the link, runs discovery, and picks the window created for module 1. It then steps the
// poll loop with the window's refresh after each tick and gathers every log line. Tests read the
// widgets by object name and check the device's stored table and received requests after apply.
// They cover loading, editing, the 12-zone ceiling, clamping, and raw codes the combos do not
// list. The zones module index is 1 because the profile puts the system module first.
constexpr int zone_module = 1;

// Builds one record as raw bytes for the simulated device's table.
QByteArray zone_bytes(qint64 c1, qint64 c2, quint8 mode, quint8 gsys) {
    zone_record z;
    z.coordinate1 = c1;
    z.coordinate2 = c2;
    z.mode = mode;
    z.gsys = gsys;
    return QByteArray(reinterpret_cast<const char*>(&z), sizeof z);
}

// Reads record i from a raw table at byte 20*i. The table must hold at least 20*(i+1) bytes.
zone_record zone_at(const QByteArray& table, int i) {
    zone_record z;
    std::memcpy(&z, table.constData() + 20 * i, 20);
    return z;
}

// A system module and a zones module with this table.
zrb_sim::device_profile profile(const QByteArray& table) {
    zrb_sim::device_profile p;
    zrb_sim::module_profile system;
    system.type_word = 0x0A00;
    zrb_sim::module_profile zones;
    zones.type_word = 0x0B09;
    // device_table() reads these settings back, so after apply the tests see the written table
    // here.
    zones.settings = table;
    p.modules = {system, zones};
    return p;
}

// Record i holds coordinate1 1000*i, coordinate2 -i, a mode alternating 1 and 2, and a gsys
// cycling 1 to 4. For example, zone 2 is 2000, -2, mode 1, gsys 3.
QByteArray table_of(int zones) {
    QByteArray t;
    for (int i = 0; i < zones; ++i)
        t += zone_bytes(1000 * i, -i, quint8(1 + i % 2), quint8(1 + i % 4));
    return t;
}

struct session {
    sim_session s;
    module_zone_wnd* wnd = nullptr;
    QStringList log; // every line taken so far (the event log keeps 50)

    explicit session(const QByteArray& table, sim_session::transport how = sim_session::tcp_serial_frame)
        : s(profile(table), how) {}

    bool start() {
        if (!s.open())
            return false;
        s.discover();
        // Discovery runs until its state returns to 0 within 400 steps. A negative result from
        // run_until means it did not.
        if (s.run_until([&] { return s.discovery->state() == 0; }, 400) < 0)
            return false;
        // Moves discovery's log lines into log.
        take();
        // The cast yields null, and start returns false, if discovery made anything other than a
        // zones window for module 1.
        wnd = dynamic_cast<module_zone_wnd*>(s.structure.modules.at(zone_module));
        // Marks the zones tab as the shown one, as the main window would.
        s.structure.current_module = zone_module;
        return wnd != nullptr;
    }
    QStringList take() {
        QStringList now;
        for (const log_line& l : take_log())
            now << l.text;
        log += now;
        return now;
    }
    // One poll tick with the shown tab's refresh, as the main window does it.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            s.tick();
            wnd->gui_update();
            take();
        }
    }
    // Ticks until the window reports state 0 with no pending settings, or until limit ticks pass,
    // then ticks once more so the widgets show the loaded table. Returns true only if the table
    // arrived.
    bool load(int limit = 100) {
        for (int i = 0; i < limit && (wnd->get_state() != 0 || wnd->needs_settings()); ++i)
            tick();
        tick(); // the first refresh after the load
        return !wnd->needs_settings();
    }
    // Counts every request the device received for the zones module with this command, over the
    // whole session.
    int count(quint8 command) const {
        int n = 0;
        for (const auto& r : s.device.received())
            n += r.module == zone_module && r.command == command;
        return n;
    }
    // Finds a child widget by object name, giving null if the window has none.
    template <class T> T* w(const char* name) { return wnd->findChild<T*>(QLatin1String(name)); }
    QComboBox* combo(const char* name) { return w<QComboBox>(name); }
    QSpinBox* spin(int i) {
        // Index 1 picks the first coordinate box; any other index picks the second.
        return w<QSpinBox>(i == 1 ? "Zone_Settings_Coordinate1_SpnBx" : "Zone_Settings_Coordinate2_SpnBx");
    }
    QString caption(int i) {
        return w<QLabel>(i == 1 ? "Zone_Settings_Coordinate1Title_Txt" : "Zone_Settings_Coordinate2Title_Txt")
            ->text();
    }
    const QByteArray& device_table() { return s.device.module(zone_module).settings; }
    // "Применить" and the ticks that carry it.
    void apply() {
        w<QPushButton>("Zone_settings_set_Btn")->click();
        tick(2);
    }
};

} // namespace

class test_zone_window : public QObject {
    Q_OBJECT
private slots:
    // Drops log lines left by earlier tests so each session starts with an empty log.
    void init() { take_log(); }

    void count_asked_on_the_second_tick_after_the_module_is_on() {
        session z(table_of(4));
        QVERIFY(z.start());
        QCOMPARE(z.w<QLabel>("Zone_State_Txt")->text(), QStringLiteral("Состояние:"));
        QVERIFY(z.s.run_until([&] { return z.wnd->get_state() == 0; }, 10) > 0); // this tick armed it
        // No count request goes out on the tick that armed the fetch; one goes out on the next,
        // and the load asks for no more.
        QCOMPARE(z.count(20), 0);
        z.tick();
        QCOMPARE(z.count(20), 1);
        QVERIFY(z.load());
        QCOMPARE(z.count(20), 1);
        QCOMPARE(z.w<QLabel>("Zone_State_Txt")->text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(z.w<QPushButton>("Zone_StateChange_Btn")->text(), QStringLiteral("Выключить"));
        QVERIFY(z.w<QGroupBox>("Zone_SettingsField_GpBx")->isEnabled());
        QVERIFY(z.log.contains(QStringLiteral("Зоны:  настройки модуля обновлены")));
        QCOMPARE(z.combo("Zone_Settings_ZoneN_CmbBx")->count(), 4);
        QCOMPARE(z.combo("Zone_Settings_ZoneN_CmbBx")->itemText(3), QStringLiteral("4"));

        // Switched off from the window: the settings are out of reach.
        z.w<QPushButton>("Zone_StateChange_Btn")->click();
        z.tick(3);
        QCOMPARE(z.w<QLabel>("Zone_State_Txt")->text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(z.w<QPushButton>("Zone_StateChange_Btn")->text(), QStringLiteral("Включить"));
        QVERIFY(!z.w<QGroupBox>("Zone_SettingsField_GpBx")->isEnabled());
    }

    void edits_go_to_the_device_with_apply() {
        session z(table_of(3));
        QVERIFY(z.start());
        QVERIFY(z.load());
        // Index 2 picks the third zone, whose record shows 2000 and gsys 3 at gsys combo index 2,
        // so that combo's index is gsys minus one.
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(2);
        z.tick();
        QCOMPARE(z.spin(1)->value(), 2000);
        QCOMPARE(z.combo("Zone_Settings_Gsys_CmbBx")->currentIndex(), 2); // G54
        z.spin(1)->setValue(-123456789);
        z.combo("Zone_Settings_Mode_CmbBx")->setCurrentIndex(0);
        // Gsys index 3 stands for gsys 4, and mode index 0 for mode 0, as the sent record
        // confirms.
        z.combo("Zone_Settings_Gsys_CmbBx")->setCurrentIndex(3);
        QCOMPARE(qint64(zone_at(z.device_table(), 2).coordinate1), qint64(2000)); // nothing sent yet
        z.apply();
        QVERIFY(z.log.contains(QStringLiteral("Зоны:  настройки изменены")));
        const zone_record sent = zone_at(z.device_table(), 2);
        QCOMPARE(qint64(sent.coordinate1), qint64(-123456789));
        QCOMPARE(sent.mode, quint8(0));
        QCOMPARE(sent.gsys, quint8(4));
        // The first two records (40 bytes) are unchanged: apply writes the table whole, but only
        // zone 2 was edited.
        QCOMPARE(z.device_table().left(40), table_of(2));
    }

    void zero_zones() {
        // With an empty table the zone combo is empty and the edits to the boxes have no record to
        // land in, yet apply still sends one write with an empty payload.
        session z(QByteArray{});
        QVERIFY(z.start());
        QVERIFY(z.load());
        QCOMPARE(z.combo("Zone_Settings_ZoneN_CmbBx")->count(), 0);
        z.spin(1)->setValue(5);
        z.combo("Zone_Settings_Mode_CmbBx")->setCurrentIndex(2);
        z.apply();
        QCOMPARE(z.count(8), 1);
        QVERIFY(z.s.device.received().contains(zrb_sim::request_record{zone_module, 8, QByteArray()}));
        QVERIFY(z.log.contains(QStringLiteral("Зоны:  настройки изменены")));
    }

    // 11 and 12 zones (220 and 240 bytes) each way on both TCP framings and the serial line: the
    // largest table does not fit beside the state queries and travels in packets of its own.
    void whole_tables_both_ways_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("zones");
        for (int zones : {11, 12}) {
            QTest::addRow("protocol 0, %d", zones) << int(sim_session::tcp_serial_frame) << zones;
            QTest::addRow("protocol 1, %d", zones) << int(sim_session::tcp_header_frame) << zones;
            QTest::addRow("serial line, %d", zones) << int(sim_session::serial_line) << zones;
        }
    }
    void whole_tables_both_ways() {
        QFETCH(int, how);
        QFETCH(int, zones);
        const QByteArray table = table_of(zones);
        session z(table, sim_session::transport(how));
        QVERIFY(z.start());
        QVERIFY(z.load());
        QCOMPARE(z.combo("Zone_Settings_ZoneN_CmbBx")->count(), zones);
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(zones - 1);
        z.tick();
        QCOMPARE(qint64(z.spin(1)->value()), qint64(1000 * (zones - 1))); // the last zone as read
        z.spin(2)->setValue(42);
        z.apply();
        QVERIFY(z.log.contains(QStringLiteral("Зоны:  настройки изменены")));
        QCOMPARE(z.device_table().size(), 20 * zones);
        QCOMPARE(qint64(zone_at(z.device_table(), zones - 1).coordinate2), qint64(42));
        // Every other byte as it was read.
        QByteArray expected = table;
        const zone_record last = zone_at(z.device_table(), zones - 1);
        zone_record edited = zone_at(table, zones - 1);
        edited.coordinate2 = 42;
        std::memcpy(expected.data() + 20 * (zones - 1), &edited, 20);
        QCOMPARE(z.device_table(), expected);
        QCOMPARE(last.mode, edited.mode);
    }

    // "Обновить" before the count: the device may send the whole table, so the read keeps room for
    // the largest one the module takes and every answer of every packet arrives.
    void update_before_the_count_leaves_no_answer_out() {
        const QByteArray table = table_of(12);
        session z(table);
        QVERIFY(z.start());
        // The update button is pressed right after discovery, before the count is known.
        z.w<QPushButton>("Zone_Settings_Upd_Btn")->click();
        z.take();
        QVERIFY(z.log.contains(QStringLiteral("Зоны:  обновление настроек модуля...")));
        z.tick(3);
        // Three ticks bring exactly one table read. left_out and answers_over_declared both stay
        // 0, here and again after the full load.
        QCOMPARE(z.count(7), 1);
        QCOMPARE(z.s.device.left_out(), 0);
        QCOMPARE(z.s.context.answers_over_declared, 0);
        QVERIFY(z.load());
        QCOMPARE(z.combo("Zone_Settings_ZoneN_CmbBx")->count(), 12);
        QCOMPARE(z.s.device.left_out(), 0);
    }

    void thirteen_zones_are_refused_data() {
        // A single row of 13 zones, one past the ceiling.
        QTest::addColumn<int>("zones");
        QTest::newRow("13") << 13;
    }
    void thirteen_zones_are_refused() {
        QFETCH(int, zones);
        session z(table_of(zones));
        QVERIFY(z.start());
        // Thirty ticks give the fetch room to retry, yet the count is asked only once, the refusal
        // is logged with the count, and no table read follows.
        z.tick(30);
        QVERIFY(z.log.contains(
            QStringLiteral("Зоны:  число зон (%1): таблица не помещается в пакет").arg(zones)));
        QCOMPARE(z.count(20), 1);
        QCOMPARE(z.count(7), 0); // never asks for a table that cannot come
        // The settings are either disabled or offer no zone to pick.
        QVERIFY(!z.w<QGroupBox>("Zone_SettingsField_GpBx")->isEnabled() ||
                z.combo("Zone_Settings_ZoneN_CmbBx")->count() == 0);
        // Apply is refused with the wait line and sends no write.
        z.apply();
        QVERIFY(
            z.log.contains(QStringLiteral("Зоны:  необходимо дождаться получения всех параметров модуля")));
        QCOMPARE(z.count(8), 0);
    }

    void repeated_count_after_the_load_keeps_the_table() {
        session z(table_of(2));
        QVERIFY(z.start());
        QVERIFY(z.load());
        // A count request issued through the window after the load, which the device answers
        // during the three ticks that follow.
        command_data ask;
        ask.command = 20;
        z.wnd->execute_command(ask);
        z.tick(3);
        QCOMPARE(z.count(20), 2);
        z.apply();
        QCOMPARE(z.device_table(), table_of(2)); // not zeros
    }

    void coordinate_past_the_spin_box_is_clamped_and_written_back() {
        // Coordinates of 5000000000 and -5000000000 lie outside the spin boxes' range of plus or
        // minus 999999999.
        session z(zone_bytes(5000000000, -5000000000, 1, 3));
        QVERIFY(z.start());
        QVERIFY(z.load());
        QCOMPARE(z.spin(1)->value(), 999999999);
        QCOMPARE(z.spin(2)->value(), -999999999);
        // The clamped value is what the window keeps in the record, so apply writes 999999999 and
        // -999999999 rather than the values read.
        QCOMPARE(qint64(z.wnd->zone(0)->coordinate1), qint64(999999999)); // not cut to 32 bits
        z.apply();
        QCOMPARE(qint64(zone_at(z.device_table(), 0).coordinate1), qint64(999999999));
        QCOMPARE(qint64(zone_at(z.device_table(), 0).coordinate2), qint64(-999999999));
    }

    void captions_follow_the_mode() {
        // Zone 0 has mode 1, zone 1 mode 2 and zone 2 mode 0. Mode 1 gives the from/to captions
        // and mode 2 the position/range pair.
        session z(zone_bytes(1, 2, 1, 4) + zone_bytes(3, 4, 2, 4) + zone_bytes(5, 6, 0, 4));
        QVERIFY(z.start());
        QVERIFY(z.load());
        QCOMPARE(z.caption(1), QStringLiteral("Позиция от:"));
        QCOMPARE(z.caption(2), QStringLiteral("Позиция до:"));
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(1);
        z.tick();
        QCOMPARE(z.caption(1), QStringLiteral("Позиция:"));
        QCOMPARE(z.caption(2), QStringLiteral("Диапазон:"));
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(2); // mode 0 keeps the last captions
        z.tick();
        QCOMPARE(z.caption(1), QStringLiteral("Позиция:"));
        z.combo("Zone_Settings_Mode_CmbBx")->setCurrentIndex(1); // the user picks "Диапазон"
        z.tick();
        QCOMPARE(z.caption(1), QStringLiteral("Позиция от:"));
    }

    void codes_the_combos_lack_stay_as_sent() {
        // Modes 3 and 9 and gsys 0 and 7 have no combo item, so both combos show index -1.
        session z(zone_bytes(1, 2, 3, 0) + zone_bytes(3, 4, 9, 7));
        QVERIFY(z.start());
        QVERIFY(z.load());
        QCOMPARE(z.combo("Zone_Settings_Mode_CmbBx")->currentIndex(), -1);
        QCOMPARE(z.combo("Zone_Settings_Gsys_CmbBx")->currentIndex(), -1);
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(1);
        // Switching zones and then refreshing must not write a combo index back into the records.
        z.tick(3);
        z.w<QPushButton>("Zone_Settings_Upd_Btn")->click(); // a refresh reads them again
        z.tick(3);
        // Two table reads: the load and the refresh.
        QCOMPARE(z.count(7), 2);
        z.apply();
        // Apply writes the raw codes as read, for both zones.
        QCOMPARE(zone_at(z.device_table(), 0).mode, quint8(3));
        QCOMPARE(zone_at(z.device_table(), 0).gsys, quint8(0));
        QCOMPARE(zone_at(z.device_table(), 1).mode, quint8(9));
        QCOMPARE(zone_at(z.device_table(), 1).gsys, quint8(7));
    }

    void screenshot() {
        // Runs only when ZRB_SCREENSHOTS names a folder. It saves zone.png there with the second
        // zone shown, at 760 by 320.
        const QByteArray dir = qgetenv("ZRB_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("ZRB_SCREENSHOTS names no folder");
        session z(table_of(4));
        QVERIFY(z.start());
        QVERIFY(z.load());
        z.combo("Zone_Settings_ZoneN_CmbBx")->setCurrentIndex(1);
        z.tick();
        z.wnd->resize(760, 320);
        QVERIFY(z.wnd->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/zone.png")));
    }
};

// The GUI form of the test main is used because the window's widgets need an application with a
// GUI, unlike the model test.
QTEST_MAIN(test_zone_window)
#include "test_zone_window.moc"
