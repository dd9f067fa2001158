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
};

QTEST_MAIN(test_demo_tabs)
#include "test_demo_tabs.moc"
