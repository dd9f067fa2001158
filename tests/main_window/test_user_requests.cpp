// A user's read or command goes out in the next packet or is logged as postponed; it never vanishes.
// Each row presses a button of a demo tab while a large read waits for answer room (it goes out, in
// the room held for the waiting read) and while the answer packet is already full (its postponed
// line, except where the module drops it without a line).
#include "modules/gmachine/module_g_code_wnd.h"
#include "modules/sensor/module_sensor_wnd.h"
#include "modules/zod72_03k_control/module_custom_zod72_03k_control_wnd.h"
#include "submodules/ethernet_modbus/submodule_ethernet_modbus_wnd.h"
#include "submodules/radio_sync/submodule_radio_sync_wnd.h"
#include "submodules/rs485_modbus/submodule_rs485_modbus_wnd.h"
#include "tests/harness/window_fixture.h"

#include <QtTest>

using zrb_sim::device_profile;
using zrb_test::window_fixture;

namespace {

// The first object of class T in the window (a tab's window or a submodule page in one).
template <class T> QObject* first(window_fixture& f) {
    const auto all = f.main_window().findChildren<T*>();
    return all.isEmpty() ? nullptr : static_cast<QObject*>(all.first());
}

struct row {
    const char* name;
    int module;       // module number in the demo device
    quint8 command;   // what the device must get
    const char* slot; // the button's slot
    QObject* (*target)(window_fixture&);
    bool silent_when_full; // the module drops it without a line when it cannot go out
};

QVector<row> rows() {
    const device_profile demo = device_profile::demo();
    return {
        {"G-code Обновить", demo.module_of_type(7), 7, "on_Gmachine_Settings_Upd_Btn_clicked",
         first<module_g_code_wnd>, false},
        {"G-code temporary parameter", demo.module_of_type(7), 41, "on_Gmachine_TmpParamUpd_Btn_clicked",
         first<module_g_code_wnd>, false},
        {"sensor Обновить", demo.module_of_type(1), 7, "on_Axis_SetUpd_Btn_clicked", first<module_sensor_wnd>,
         false},
        {"Ethernet counter", demo.module_of_type(10), 60, "on_Ethernet_UpdErrCntr_Btn_clicked",
         first<submodule_ethernet_modbus_wnd>, false},
        {"RS-485 counter", demo.module_of_type(2), 60, "on_Modbus_UpdErrCntr_Btn_clicked",
         first<submodule_rs485_modbus_wnd>, false},
        {"ЯНЦ Стоп", demo.custom_module(2), 37, "on_StopYnts_Btn_clicked",
         first<module_custom_zod72_03k_control_wnd>, false},
        {"radio counters", demo.module_of_type(14), 62, "on_ErrorCntrsClear_Btn_clicked",
         first<submodule_radio_sync_wnd>, true},
    };
}

} // namespace

class test_user_requests : public QObject {
    Q_OBJECT

private slots:
    void sent_or_postponed_aloud_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("room_held");
        const QVector<row> all = rows();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, room held for a waiting read", all.at(i).name) << i << true;
            QTest::addRow("%s, answer packet full", all.at(i).name) << i << false;
        }
    }
    void sent_or_postponed_aloud() {
        QFETCH(int, index);
        QFETCH(bool, room_held);
        const row r = rows().at(index);
        QVERIFY(r.module >= 0);
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        QVERIFY(f.show_module(quint8(r.module)));
        QVERIFY(f.switch_on(quint8(r.module)));
        f.tick(40); // its fetches done
        QObject* target = r.target(f);
        QVERIFY(target);

        for (int press = 0; press < 3; ++press) {
            f.clear_requests();
            const int mark = f.log_lines().size();
            // Another module's read in this packet, and one that waits for the room it leaves; or
            // the answer packet full but for the state queries' room.
            QVERIFY(room_held ? f.hold_room_for_a_waiting_read() : f.fill_answer_packet());
            QVERIFY(QMetaObject::invokeMethod(target, r.slot));
            f.tick(2);
            // A submodule's lines carry its own name.
            const QStringList lines = f.log_lines().mid(mark);
            const QStringList postponed = lines.filter(QStringLiteral("отлож"));
            if (room_held) {
                QCOMPARE(f.requests(r.module, r.command).size(), 1);
                QVERIFY2(postponed.isEmpty(), qPrintable(lines.join('\n')));
            } else {
                QVERIFY(f.requests(r.module, r.command).isEmpty());
                QCOMPARE(postponed.size(), r.silent_when_full ? 0 : 1);
            }
            f.tick(10); // the waiting read given up (nobody asks for it again), the answers in
        }
    }
};

QTEST_MAIN(test_user_requests)
#include "test_user_requests.moc"
