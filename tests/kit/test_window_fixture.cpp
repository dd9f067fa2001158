// The window test fixture itself: the real main window discovers the simulated device over TCP,
// shows a module's tab, switches it on and sees what the device got; and the submodule pages of
// a module window keep their indexes when an unknown submodule comes first.
#include "core/submodule_interface.h"
#include "tests/harness/window_fixture.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

using zrb_test::window_fixture;

class test_window_fixture : public QObject {
    Q_OBJECT

private slots:
    void a_module_tab_is_shown_and_switched_on_data() {
        QTest::addColumn<int>("protocol");
        QTest::newRow("protocol 0") << 0;
        QTest::newRow("protocol 1") << 1;
    }
    void a_module_tab_is_shown_and_switched_on() {
        QFETCH(int, protocol);
        zrb_sim::device_profile profile = zrb_sim::device_profile::demo();
        profile.modules[3].state = 1; // mathematics starts off
        window_fixture f(profile, protocol);
        QVERIFY(f.connect_and_discover());
        // Every module but the unknown type has a tab.
        QCOMPARE(f.widget<QTabWidget>("CtrlSwitch_TabBx")->count(), profile.modules.size() - 1);
        QWidget* tab = f.show_module(3);
        QVERIFY(tab);
        QCOMPARE(f.module(3)->get_name(), QStringLiteral("Математический"));
        f.clear_requests();
        f.tick(2);
        QCOMPARE(f.module(3)->get_state(), quint8(1));
        QVERIFY(!f.requests(3, 3).isEmpty());
        QVERIFY(f.requests(3, 5).isEmpty()); // off: no mode query
        QVERIFY(f.switch_on(3));
        f.tick(2);
        QVERIFY(!f.requests(3, 5).isEmpty());
        QVERIFY(f.requests(1, 3).isEmpty()); // only the shown module is asked
        f.screenshot(QStringLiteral("fixture_protocol_%1").arg(protocol));
    }

    void an_unknown_submodule_before_a_known_one_keeps_the_pages_aligned() {
        zrb_sim::device_profile profile;
        profile.model_code = 27;
        zrb_sim::module_profile system, sensor;
        system.type_word = 0x0A00;
        sensor.type_word = 0x0F01;
        sensor.submodule_types = {0x0A09, 0x0A01}; // an unknown code, then SSI
        sensor.mode = 1;
        profile.modules = {system, sensor};
        window_fixture f(profile);
        QVERIFY(f.connect_and_discover());
        QWidget* tab = f.show_module(1);
        QVERIFY(tab);
        QVERIFY(f.switch_on(1));
        f.widget<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(1); // the sensor type page
        f.tick(3);
        QCOMPARE(f.module(1)->get_active_submodule(), quint8(1));
        auto* stack = tab->findChild<QStackedWidget*>(QStringLiteral("Sensor_OptionField_StcWdg"));
        QVERIFY(stack);
        QCOMPARE(stack->count(), 2);
        auto* shown = dynamic_cast<__zrb_submodule::CZRB_submodule_interface*>(stack->currentWidget());
        QVERIFY(shown);
        QCOMPARE(shown->get_name(), QStringLiteral("SSI")); // not the unknown one's
        QCOMPARE(f.module(1)->get_submodule_name(0), QStringLiteral("Неизвестный"));
    }
};

QTEST_MAIN(test_window_fixture)
#include "test_window_fixture.moc"
