// The hydraulic-wrench tabs in the real main window over TCP against the simulated device: the
// ЗОД-72-03К read and write sequences with refusals and silence, the key names both ways, the
// defaults and the moment table; the ЯНЦ control's records, its status poll and a process run.
#include "modules/zod72_03k/module_custom_zod72_03k_wnd.h"
#include "modules/zod72_03k_control/module_custom_zod72_03k_control_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/zod72_03k.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using zrb_sim::device_profile;
using zrb_sim::request_record;
using zrb_test::window_fixture;
using namespace __zrb_m_custom_zod72_03k;

namespace {

int number_of(quint32 custom_id) {
    const device_profile p = device_profile::demo();
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules.at(i).type_code() == 13 && p.modules.at(i).custom_id == custom_id)
            return i;
    return -1;
}

// After static initialisation: the demo profile is a resource.
int wrench_number() {
    static const int n = number_of(72031);
    return n;
}
int control_number() {
    static const int n = number_of(2);
    return n;
}

template <class T> T* in(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

// Types `text` into the line edit key by key (any characters, not only those with a key code).
void type(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

QByteArray bytes_of(const void* p, int n) {
    return QByteArray(static_cast<const char*>(p), n);
}

QString log_line(const char* module, const char* text) {
    return QString::fromUtf8(module) + QStringLiteral(":  ") + QString::fromUtf8(text);
}

// The wrench_number() tab shown, on, and its fetch done.
struct wrench_tab {
    window_fixture f;
    module_custom_zod72_03k_wnd* w = nullptr;
    zrb_sim::zod72_03k_behaviour* dev = nullptr;

    bool open() {
        if (!f.connect_and_discover())
            return false;
        w = f.show_module_as<module_custom_zod72_03k_wnd>(quint8(wrench_number()));
        dev = f.device().behaviour_as<zrb_sim::zod72_03k_behaviour>(wrench_number());
        return w && dev;
    }
    bool loaded() {
        return open() && f.run_until([&] { return !w->settings_pending(); }, 60) >= 0;
    }
    void page(int index) {
        auto* pages = in<QStackedWidget>(w, "SettingsField_StdWdg");
        while (pages->currentIndex() != index)
            in<QPushButton>(w, "SettingsFieldChange_Btn")->click();
        f.tick();
    }
    QVector<int> key_writes() const {
        QVector<int> keys;
        for (const request_record& r : f.requests(wrench_number(), 30))
            keys << (r.payload.isEmpty() ? -1 : int(quint8(r.payload[0])));
        return keys;
    }
    bool device_equals_model() {
        for (int k = 0; k < 5; ++k)
            if (dev->keys[k] != bytes_of(&w->keys[k], 62))
                return false;
        return f.device().module(wrench_number()).settings == bytes_of(&w->process, 51);
    }
};

// Refuses the first record for key 2 it sees.
struct refuse_key_2_once : zrb_sim::module_behaviour {
    bool done = false;
    bool handle(zrb_sim::module_state& m, const request_record& r, QByteArray& answer) override {
        if (done || m.number != wrench_number() || r.command != 30 || r.payload.isEmpty() ||
            r.payload[0] != 2)
            return false;
        done = true;
        answer = QByteArray(1, char(zrb_sim::refuse_byte));
        return true;
    }
};

} // namespace

class test_zod72_03k_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(wrench_number() >= 0 && control_number() >= 0); }

    void fetch_and_write_in_minimum_ticks() {
        wrench_tab t;
        QVERIFY(t.open());
        QVERIFY(t.f.run_until([&] { return !t.f.requests(wrench_number(), 7).isEmpty(); }, 10) >= 0);
        // Block, then one key per tick: the fifth record arrives on the sixth tick.
        t.f.tick(5);
        QVERIFY(t.w->settings_pending());
        t.f.tick();
        QVERIFY(!t.w->settings_pending());
        QVERIFY(t.device_equals_model());
        QCOMPARE(t.w->key_names[1], QStringLiteral("Ключ S130"));
        QCOMPARE(t.w->key_names[3], QStringLiteral("Гидроключ номер четы")); // 20 bytes, no zero
        QCOMPARE(t.f.requests(wrench_number(), 31).size(), 5);

        t.page(2);
        auto* name = in<QLineEdit>(t.w, "Settings_AutoHKName_LnEdt");
        QCOMPARE(name->text(), QStringLiteral("Ключ S75"));
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(3);
        t.f.tick();
        name->selectAll();
        type(name, QStringLiteral("Ключ Ж"));
        in<QDoubleSpinBox>(t.w, "Settings_AutoHKMoment_SpnBx")->setValue(12.34);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        t.f.tick(5); // the block, then one key per tick
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 3}));
        t.f.tick();
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(t.w->phase, 8);
        t.f.tick();
        QCOMPARE(t.w->phase, 0);
        QVERIFY(t.device_equals_model());
        QCOMPARE(t.dev->keys[2].left(8), QByteArray("\xCA\xEB\xFE\xF7 \xC6\0\0", 8)); // "Ключ Ж"
        QCOMPARE(quint8(t.dev->keys[2][24]) | quint8(t.dev->keys[2][25]) << 8, 1234);
        t.f.tick(3);
        QCOMPARE(t.f.requests(wrench_number(), 30).size(), 5); // nothing more
    }

    void names_to_the_device_and_back_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent"); // up to and with the zero when shorter than 20
        QTest::addColumn<QString>("read");
        QTest::newRow("cyrillic") << QStringLiteral("Гайковёрт")
                                  << QByteArray("\xC3\xE0\xE9\xEA\xEE\xE2\xB8\xF0\xF2\0", 10)
                                  << QStringLiteral("Гайковёрт");
        QTest::newRow("20") << QStringLiteral("ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ") << QByteArray(20, '\xA8')
                            << QStringLiteral("ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ");
        QTest::newRow("21 (the editor holds 20)")
            << QStringLiteral("abcdefghijklmnopqrstu") << QByteArray("abcdefghijklmnopqrst")
            << QStringLiteral("abcdefghijklmnopqrst");
        QTest::newRow("0") << QString() << QByteArray(1, '\0') << QString();
        QTest::newRow("outside the code page")
            << QStringLiteral("M≥5") << QByteArray("M?5\0", 4) << QStringLiteral("M?5");
    }
    void names_to_the_device_and_back() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QString, read);
        wrench_tab t;
        QVERIFY(t.loaded());
        t.page(2);
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(5);
        t.f.tick();
        auto* name = in<QLineEdit>(t.w, "Settings_AutoHKName_LnEdt");
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        type(name, typed);
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        QVERIFY(t.f.run_until([&] { return t.key_writes().size() == 5 && t.w->phase == 0; }, 20) >= 0);
        QCOMPARE(t.dev->keys[4].left(sent.size()), sent);
        // Read back into a model that forgot it.
        t.w->key_names[4] = QStringLiteral("забыто");
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QVERIFY(
            t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() == 10 && t.w->phase == 0; },
                          20) >= 0);
        t.f.tick();
        QCOMPARE(t.w->key_names[4], read);
        QCOMPARE(name->text(), read);
    }

    void refused_records_are_resent_and_silence_times_out() {
        wrench_tab t;
        QVERIFY(t.loaded());
        t.f.device().set_behaviour(13, std::make_shared<refuse_key_2_once>());
        t.f.device().set_fault(zrb_sim::fault::refuse, wrench_number(), 8, 1);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        QVERIFY(t.f.run_until([&] { return t.key_writes().size() == 6 && t.w->phase == 0; }, 30) >= 0);
        QCOMPARE(t.f.requests(wrench_number(), 8).size(), 2);
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 2, 3, 4}));
        QVERIFY(t.device_equals_model());
        const QStringList log = t.f.log_lines();
        QVERIFY(log.contains(log_line("ЗОД-72-03К", "в изменении настроек процесса отказано")));
        QVERIFY(log.contains(log_line("ЗОД-72-03К", "в изменении настроек гидроключа 3 отказано")));

        // A key record lost once is asked again: the read completes without a failure line.
        const QString failed = log_line("ЗОД-72-03К", "не удалось выполнить команду");
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), 31, 1);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QVERIFY(
            t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() == 6 && t.w->phase == 0; },
                          40) >= 0);
        QVERIFY(!t.f.log_lines().contains(failed));
        QVERIFY(t.device_equals_model());
        // Lost twice: the failure after the second wait; "Обновить" then reads it all again.
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), 31, 2);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QVERIFY(t.f.run_until([&] { return t.f.log_lines().contains(failed); }, 40) >= 0);
        QCOMPARE(t.w->phase, 0);
        QCOMPARE(t.f.requests(wrench_number(), 31).size(), 2);
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QVERIFY(
            t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() == 7 && t.w->phase == 0; },
                          40) >= 0);
        QCOMPARE(t.f.log_lines().count(failed), 1);
    }

    // The fetch after switching on: the block or a key lost once costs a resend and no failure
    // line; lost twice, the failure line, and the fetch starts over by itself (the settings are
    // still needed).
    void lost_fetch_answers_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("lost");
        for (int command : {7, 31})
            for (int lost : {1, 2})
                QTest::addRow("%d lost %d", command, lost) << command << lost;
    }
    void lost_fetch_answers() {
        QFETCH(int, command);
        QFETCH(int, lost);
        wrench_tab t;
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), command, lost);
        QVERIFY(t.loaded());
        QVERIFY(t.device_equals_model());
        const QString failed = log_line("ЗОД-72-03К", "не удалось выполнить команду");
        QCOMPARE(t.f.log_lines().count(failed), lost == 2 ? 1 : 0);
        const int block_lines =
            t.f.log_lines().count(log_line("ЗОД-72-03К", "обновление настроек процесса..."));
        QCOMPARE(block_lines, lost == 2 ? 2 : 1);
    }

    // "Применить" writes nothing before the whole fetch has been read, switched off or not.
    void set_refused_before_the_fetch() {
        wrench_tab t;
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), 31, 4);
        QVERIFY(t.open());
        QVERIFY(t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() >= 2; }, 60) >= 0);
        const QString refused =
            log_line("ЗОД-72-03К", "необходимо дождаться получения всех параметров модуля");
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        t.f.tick();
        QCOMPARE(t.f.log_lines().count(refused), 1);
        // Off: the flag is cleared, the keys were never read.
        t.f.device().module(wrench_number()).state = 1;
        QVERIFY(t.f.run_until([&] { return t.w->get_state() != 0; }, 10) >= 0);
        QVERIFY(!t.w->settings_pending());
        t.w->save_all(); // the button is disabled while off; the model refuses all the same
        t.f.tick(3);
        QCOMPARE(t.f.log_lines().count(refused), 2);
        QVERIFY(t.f.requests(wrench_number(), 8).isEmpty());
        QVERIFY(t.f.requests(wrench_number(), 30).isEmpty());
    }

    void defaults_and_the_password() {
        wrench_tab t;
        QVERIFY(t.loaded());
        const QString fifth = t.w->key_names[4];
        auto* password = in<QSpinBox>(t.w, "Settings_UiPassword_CmbBx");
        QCOMPARE(password->value(), 0); // never from the device (1234)
        QCOMPARE(quint16(t.w->process.ui_password), quint16(1234));
        in<QDoubleSpinBox>(t.w, "Settings_EmerMinRelayV_DSpnBx")->setValue(12.3);
        password->setValue(777);
        in<QPushButton>(t.w, "Settings_Def_Btn")->click();
        t.f.tick();
        QCOMPARE(quint16(t.w->process.alarm_min_relay_voltage), quint16(123));
        QCOMPARE(quint16(t.w->process.alarm_min_supply_voltage), quint16(215)); // the device's, kept
        QCOMPARE(quint16(t.w->process.cal2_min_pressure_adc), quint16(58900));
        QCOMPARE(quint16(t.w->process.ui_password), quint16(777));
        QCOMPARE(t.w->key_names[0], QStringLiteral("S75"));
        QCOMPARE(t.w->key_names[4], fifth);
        QCOMPARE(password->value(), 777);
        // "Обновить" clears the editor but not the model's value.
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QCOMPARE(password->value(), 0);
        QCOMPARE(quint16(t.w->process.ui_password), quint16(777));
        for (const QString& line : t.f.log_lines())
            QVERIFY2(!line.contains(QStringLiteral("777")) && !line.contains(QStringLiteral("1234")),
                     qPrintable(line));
        // Off: only the defaults can be pressed.
        t.f.device().module(wrench_number()).state = 1;
        QVERIFY(t.f.run_until([&] { return t.w->get_state() != 0; }, 10) >= 0);
        t.f.tick();
        QVERIFY(!in<QPushButton>(t.w, "Settings_Set_Btn")->isEnabled());
        QVERIFY(!in<QGroupBox>(t.w, "Settings_GpBx")->isEnabled());
        QVERIFY(in<QPushButton>(t.w, "Settings_Def_Btn")->isEnabled());
        QCOMPARE(in<QLabel>(t.w, "State_Txt")->text(), QStringLiteral("Состояние: выключен"));
    }

    void typed_moments_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the table's 15 texts after the redraw, joined
        QTest::addColumn<QString>("red");   // rows shown red, as a string of 0/1
        // The second key comes with 2.00, 1.00, 0, 3.00, 45.00, maximum 115.20; row 3 is typed over.
        const QString tail = QStringLiteral(" 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00");
        QTest::newRow("1.5") << "1.5"
                             << "1.00 1.50 2.00 45.00 0.00" + tail << "000000000000000";
        QTest::newRow("0") << "0"
                           << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        QTest::newRow("no number") << "abc"
                                   << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        QTest::newRow("700") << "700"
                             << "1.00 2.00 45.00 655.35 0.00" + tail << "000100000000000";
        QTest::newRow("-3") << "-3"
                            << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
    }
    void typed_moments() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, red);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // "," would be its point
        wrench_tab t;
        QVERIFY(t.loaded());
        t.page(2);
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(2);
        t.f.tick(3);
        auto* table = in<QTableWidget>(t.w, "Settings_HKMomentList_Tbl");
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1.00")); // shown sorted
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("3.00"));
        table->item(2, 0)->setText(typed); // what an edit of the cell leaves
        t.f.tick(3);
        QStringList texts;
        QString colours;
        for (int r = 0; r < 15; ++r) {
            texts << table->item(r, 0)->text();
            colours += table->item(r, 0)->foreground().color() == QColor(Qt::red) ? '1' : '0';
        }
        QCOMPARE(texts.join(' '), shown);
        QCOMPARE(colours, red);
        QLocale::setDefault(QLocale::c());
    }

    void presets_shown_with_their_last_task_red() {
        wrench_tab t;
        QVERIFY(t.loaded());
        in<QPushButton>(t.w, "Settings_Def_Btn")->click();
        t.page(2);
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(7); // held at 5
        t.f.tick();
        QCOMPARE(in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->value(), 5);
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(1);
        t.f.tick(2);
        auto* table = in<QTableWidget>(t.w, "Settings_HKMomentList_Tbl");
        QCOMPARE(table->item(14, 0)->text(), QStringLiteral("9.09"));
        QCOMPARE(table->item(14, 0)->foreground().color(), QColor(Qt::red));
        QCOMPARE(table->item(13, 0)->foreground().color(), QColor(Qt::black));
        QCOMPARE(in<QGroupBox>(t.w, "Settings_GpBx")->title(), QStringLiteral("Настройки гидроключей"));
        t.f.screenshot(QStringLiteral("zod72_03k_keys"), t.w);
        t.page(0);
        QCOMPARE(in<QDoubleSpinBox>(t.w, "Settings_EmerMinSupplyV_DSpnBx")->value(), 21.5);
        t.f.screenshot(QStringLiteral("zod72_03k_system"), t.w);
        t.page(1);
        QCOMPARE(in<QSpinBox>(t.w, "Settings_CyclesDefNum_SpnBx")->value(), 10);
        t.f.screenshot(QStringLiteral("zod72_03k_process"), t.w);
    }

    void control_records_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("fast start") << "FastStartYnts_Btn" << 36 << QByteArray("\x01\x02\x01\x05\x2C\x01", 6);
        QTest::newRow("start") << "StartYnts_Btn" << 35 << QByteArray("\x2C\x01\x01", 3);
        QTest::newRow("mode") << "ChangeYntsMode_Btn" << 30 << QByteArray("\x01", 1);
        QTest::newRow("key") << "ChangeHKey_Btn" << 31 << QByteArray("\x02", 1);
        QTest::newRow("cycles") << "ChangeCyclesNum_Btn" << 32 << QByteArray("\x05", 1);
        QTest::newRow("torque") << "ChangeScrewTorque_Btn" << 33 << QByteArray("\x39\x30", 2);
        QTest::newRow("stop") << "StopYnts_Btn" << 37 << QByteArray();
        QTest::newRow("key list") << "UpdHKeysList_Btn" << 34 << QByteArray();
        QTest::newRow("key name") << "GetHKeyName_Btn" << 39 << QByteArray("\x02", 1);
    }
    void control_records() {
        QFETCH(QString, button);
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_custom_zod72_03k_control_wnd>(quint8(control_number()));
        QVERIFY(w);
        in<QComboBox>(w, "YntsMode_CmbBx")->setCurrentIndex(1);
        in<QSpinBox>(w, "SelHKey_SpnBx")->setValue(2);
        in<QComboBox>(w, "SelDir_CmbBx")->setCurrentIndex(1);
        in<QSpinBox>(w, "SelCyclNum_SpnBx")->setValue(5);
        in<QSpinBox>(w, "SelTask_SpnBx")->setValue(300);
        in<QSpinBox>(w, "SetScrewTorque_SpnBx")->setValue(12345);
        f.clear_requests();
        w->findChild<QPushButton*>(button)->click();
        f.tick(2);
        const QVector<request_record> sent = f.requests(control_number(), command);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].payload, payload);
        // Straight into the packet: the request itself is not logged; its verdict is.
        for (const QString& line : f.log_lines())
            QVERIFY2(!line.contains(QStringLiteral("запрос выполнения команды")), qPrintable(line));
    }

    void control_poll_process_and_full_packet() {
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_custom_zod72_03k_control_wnd>(quint8(control_number()));
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_state() == 0; }, 10) >= 0);
        f.clear_requests();
        f.tick(6);
        QVector<int> polls;
        for (const request_record& r : f.requests(control_number()))
            if (r.command == 38 || r.command == 40)
                polls << r.command;
        QCOMPARE(polls.size(), 6);
        for (int i = 1; i < polls.size(); ++i)
            QVERIFY(polls[i] != polls[i - 1]);
        // Another tab: no poll.
        f.show_module(0);
        f.clear_requests();
        f.tick(4);
        QVERIFY(f.requests(control_number(), 38).isEmpty() && f.requests(control_number(), 40).isEmpty());
        f.show_module(quint8(control_number()));

        in<QSpinBox>(w, "SelTask_SpnBx")->setValue(300);
        in<QPushButton>(w, "StartYnts_Btn")->click();
        auto* state = in<QLabel>(w, "State_TxtLbl");
        auto* result = in<QLabel>(w, "OpResult_TxtLbl");
        QVERIFY(f.run_until([&] { return state->text() == QStringLiteral("Запущен"); }, 30) >= 0);
        QCOMPARE(result->text(), QStringLiteral("Выполняется"));
        QVERIFY(f.run_until([&] { return state->text() == QStringLiteral("Бездействие"); }, 80) >= 0);
        QVERIFY(f.run_until([&] { return result->text() == QStringLiteral("Успех"); }, 5) >= 0);
        in<QPushButton>(w, "StartYnts_Btn")->click();
        f.tick(4);
        in<QPushButton>(w, "StopYnts_Btn")->click();
        QVERIFY(f.run_until([&] { return result->text() == QStringLiteral("Неудача"); }, 20) >= 0);
        in<QSpinBox>(w, "SelHKey_SpnBx")->setValue(4);
        in<QPushButton>(w, "GetHKeyName_Btn")->click();
        QVERIFY(f.run_until([&] { return !in<QLabel>(w, "HKeyName_TxtLbl")->text().isEmpty(); }, 5) >= 0);
        QCOMPARE(in<QLabel>(w, "HKeyName_TxtLbl")->text(), QStringLiteral("Резервный №5"));
        f.screenshot(QStringLiteral("zod72_03k_control"), w);

        // A full packet: the lost command is reported.
        static const quint8 filler[251] = {};
        packet_buffer& tx = f.context().tx;
        QVERIFY(tx.add_record(250, 250, filler, quint8(tx.get_capacity() - tx.length() - 3 - 2)));
        in<QPushButton>(w, "StopYnts_Btn")->click();
        f.tick();
        QVERIFY(f.log_lines().contains(
            log_line("ЗОД-64ЖВА ЯНЦ", "запрос выполнения команды отложен, т.к. буфер связи переполнен")));
        QCOMPARE(state_text_of(99), QStringLiteral("неизвестно"));
    }

private:
    static QString state_text_of(quint8 code) {
        return __zrb_m_custom_zod72_03k_ctrl::module_custom_zod72_03k_control::state_text(code);
    }
};

QTEST_MAIN(test_zod72_03k_window)
#include "test_zod72_03k_window.moc"
