// The zones and function remapping tabs in the real main window against the demo device, as a user
// of the demo sees them.
#include "modules/func_remap/module_func_remap_wnd.h"
#include "modules/zone/module_zone_wnd.h"
#include "tests/harness/window_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>

using namespace zrb_test;

namespace {

int number_of(const zrb_sim::device_profile& p, quint8 type) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules.at(i).type_code() == type)
            return i;
    return -1;
}

// The module number of the demo's module of `type`, or of the sensor (module 1) for -1.
int demo_number(int type) {
    return type < 0 ? 1 : number_of(zrb_sim::device_profile::demo(), quint8(type));
}

// The button's clicked slot of a module window (several windows name their buttons alike).
void click(QWidget* tab, const QString& button) {
    const QByteArray slot = "on_" + button.toLatin1() + "_clicked";
    QVERIFY2(QMetaObject::invokeMethod(tab, slot.constData()), slot.constData());
}

const QString wait_line = QStringLiteral("необходимо дождаться получения всех параметров модуля");

} // namespace

class test_demo_tabs : public QObject {
    Q_OBJECT
private slots:
    void zones_tab() {
        window_fixture f;
        const int n = number_of(zrb_sim::device_profile::demo(), 9);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_zone_wnd>(quint8(n));
        QVERIFY(w);
        QVERIFY(f.switch_on(quint8(n)));
        QVERIFY(f.run_until([&] { return !w->needs_settings(); }, 50) >= 0);
        f.tick();
        auto* zones = f.widget<QComboBox>("Zone_Settings_ZoneN_CmbBx");
        QCOMPARE(zones->count(), 4);
        zones->setCurrentIndex(3);
        f.tick();
        QCOMPARE(f.widget<QSpinBox>("Zone_Settings_Coordinate2_SpnBx")->value(), 200000);
        f.widget<QSpinBox>("Zone_Settings_Coordinate2_SpnBx")->setValue(250000);
        f.screenshot(QStringLiteral("zone_tab"));
        f.widget<QPushButton>("Zone_settings_set_Btn")->click();
        f.tick(2);
        QVERIFY(f.log_lines().filter(QStringLiteral("Зоны:  настройки изменены")).size() == 1);
        qint64 written = 0;
        std::memcpy(&written, f.device().module(n).settings.constData() + 3 * 20 + 8, 8);
        QCOMPARE(written, qint64(250000));
    }

    void remapping_tab_names_the_zones() {
        window_fixture f;
        const int n = number_of(zrb_sim::device_profile::demo(), 5);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_func_remap_wnd>(quint8(n));
        QVERIFY(w);
        QVERIFY(f.switch_on(quint8(n)));
        QVERIFY(f.run_until([&] { return !w->needs_settings(); }, 50) >= 0);
        f.tick();
        QCOMPARE(w->settings_size(), 64);
        auto* outputs = f.widget<QComboBox>("Remap_OutFunc_func_CmbBx");
        QCOMPARE(outputs->count(), 12);
        QCOMPARE(outputs->itemText(0), QStringLiteral("Зона 1"));
        QCOMPARE(outputs->itemText(9), QStringLiteral("Зона 10"));
        QCOMPARE(outputs->itemText(11), QStringLiteral("Неизвестный")); // a module past the device's
        QCOMPARE(f.widget<QComboBox>("Remap_InFunc_func_CmbBx")->count(), 4);
        outputs->setCurrentIndex(9);
        f.tick();
        f.widget<QComboBox>("Remap_OutFunc_addr_CmbBx")->setCurrentIndex(17);
        f.screenshot(QStringLiteral("func_remap_tab"));
        f.widget<QPushButton>("Remap_Settings_set_Btn")->click();
        f.tick(2);
        QVERIFY(f.log_lines().filter(QStringLiteral("Функциональные сигналы:  настройки изменены")).size() ==
                1);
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
        for (int lost : {1, 2}) {
            const QByteArray n = QByteArray::number(lost);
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
        const bool twice = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1Char('2'));
        window_fixture f;
        const int n = demo_number(type);
        QVERIFY(n > 0);
        QVERIFY(f.connect_and_discover());
        f.device().set_fault(zrb_sim::fault::no_answer, n, command, twice ? 2 : 1);
        QWidget* tab = f.show_module(quint8(n));
        QVERIFY(tab);
        QVERIFY(f.switch_on(quint8(n)));
        const auto failed = [&] { return f.log_lines().filter(failure).size(); };
        const auto loaded = [&] { return !f.requests(n, next).isEmpty(); };
        if (!twice) {
            QVERIFY(f.run_until(loaded, 60) >= 0);
            QCOMPARE(f.requests(n, command).size(), 2);
            QCOMPARE(failed(), 0);
            return;
        }
        QVERIFY(f.run_until([&] { return failed() > 0; }, 60) >= 0);
        QCOMPARE(f.requests(n, command).size(), 2);
        f.tick(3);
        QVERIFY(!loaded());
        f.clear_requests();
        if (!button.isEmpty()) {
            click(tab, button);
        } else {
            click(tab, state);
            QVERIFY(f.run_until([&] { return f.module(quint8(n))->get_state() != 0; }, 10) >= 0);
            click(tab, state);
        }
        QVERIFY(f.run_until(loaded, 40) >= 0);
        QCOMPARE(f.requests(n, command).size(), 1);
        QCOMPARE(failed(), 1);
    }

    // A settings block that was never read is not written, whatever the module's state: its read
    // never answered, then the module switched off, then the write button.
    void write_of_a_block_never_read_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("read"); // the read that never answers
        QTest::addColumn<QString>("button");
        QTest::newRow("system") << 0 << 7 << "System_Settings_set_Btn";
        QTest::newRow("mathematics") << 12 << 7 << "Mat_SettingsSave_Btn";
        QTest::newRow("zones") << 9 << 7 << "Zone_settings_set_Btn";
        QTest::newRow("remapping") << 5 << 7 << "Remap_Settings_set_Btn";
        QTest::newRow("virtual I/O") << 4 << 7 << "VirtualIO_SettingsSet_Btn";
        QTest::newRow("sensor") << -1 << 7 << "Axis_SetSet_Btn";
        QTest::newRow("virtual sensor") << 15 << 7 << "SetSettings_Btn";
    }
    void write_of_a_block_never_read() {
        QFETCH(int, type);
        QFETCH(int, read);
        QFETCH(QString, button);
        window_fixture f;
        const int n = type == 0 ? 0 : demo_number(type);
        QVERIFY(n >= 0);
        f.device().set_fault(zrb_sim::fault::no_answer, n, read);
        QVERIFY(f.connect_and_discover());
        QWidget* tab = f.show_module(quint8(n));
        QVERIFY(tab);
        QVERIFY(f.switch_on(quint8(n)));
        QVERIFY(f.run_until([&] { return !f.requests(n, read).isEmpty(); }, 40) >= 0);
        f.tick(4);
        f.device().module(n).state = 1;
        f.tick(3);
        const int refusals = f.log_lines().filter(wait_line).size();
        click(tab, button); // whether the form disables it while off or not, the model refuses
        f.tick(2);
        QVERIFY(f.requests(n, 8).isEmpty());
        QCOMPARE(f.log_lines().filter(wait_line).size(), refusals + 1);
    }
};

QTEST_MAIN(test_demo_tabs)
#include "test_demo_tabs.moc"
