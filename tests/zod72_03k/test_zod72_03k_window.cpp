// The hydraulic-wrench tabs in the real main window over TCP against the simulated device: the
// ЗОД-72-03К read and write sequences with refusals and silence, the key names both ways, the
// defaults and the moment table; the ЯНЦ control's records, its status poll and a process run.
#include "modules/zod72_03k/module_custom_zod72_03k_wnd.h"
#include "modules/zod72_03k_control/module_custom_zod72_03k_control_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/zod72_03k.h"

#include <QApplication>
#include <QCheckBox>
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

// Looks up a custom module id in a fresh demo profile and returns that module's number.
int number_of(quint32 custom_id) {
    return device_profile::demo().custom_module(custom_id);
}

// After static initialisation: the demo profile is a resource.
int wrench_number() {
    // A function-local static, so the lookup runs on first call rather than during static
    // initialisation.
    static const int n = number_of(72031);
    return n;
}
int control_number() {
    static const int n = number_of(2);
    return n;
}

// Finds a child widget by object name. When it is absent, it warns with that name and returns
// null, so a renamed widget shows up in the test output.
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

// Builds a log line the way the modules write it: the name, a colon, two spaces and the text.
QString log_line(const char* module, const char* text) {
    return QString::fromUtf8(module) + QStringLiteral(":  ") + QString::fromUtf8(text);
}

// The wrench_number() tab shown, on, and its fetch done.
struct wrench_tab {
    // Each wrench_tab owns its own window and simulated device, so a test changes nothing for the
    // next.
    window_fixture f;
    module_custom_zod72_03k_wnd* w = nullptr;
    zrb_sim::zod72_03k_behaviour* dev = nullptr;

    // Connects, shows the wrench tab and fetches the simulated device's wrench behaviour; it fails
    // unless both are found.
    bool open() {
        if (!f.connect_and_discover())
            return false;
        w = f.show_module_as<module_custom_zod72_03k_wnd>(quint8(wrench_number()));
        dev = f.device().behaviour_as<zrb_sim::zod72_03k_behaviour>(wrench_number());
        return w && dev;
    }
    // Allows up to 60 ticks for the switch-on fetch of the block and all five keys.
    bool loaded() {
        return open() && f.run_until([&] { return !w->settings_pending(); }, 60) >= 0;
    }
    // Pages are reached only through the one change button, which steps the stack, so it clicks
    // until the wanted index is current. A tick then lets the page show the model's values.
    void page(int index) {
        auto* pages = in<QStackedWidget>(w, "SettingsField_StdWdg");
        while (pages->currentIndex() != index)
            in<QPushButton>(w, "SettingsFieldChange_Btn")->click();
        f.tick();
    }
    // Key indexes of the key-write records (command 30) in the order sent, with -1 for a record
    // that has no payload.
    QVector<int> key_writes() const {
        QVector<int> keys;
        for (const request_record& r : f.requests(wrench_number(), 30))
            keys << (r.payload.isEmpty() ? -1 : int(quint8(r.payload[0])));
        return keys;
    }
    // The device's block put back to `block` and read again with "Обновить", keys included.
    bool reread(const QByteArray& block) {
        f.device().module(wrench_number()).settings = block;
        // Key reads made so far, so the wait below can expect exactly five more.
        const int keys_before = f.requests(wrench_number(), 31).size();
        in<QPushButton>(w, "Settings_Upd_Btn")->click();
        const bool done =
            f.run_until(
                [&] { return f.requests(wrench_number(), 31).size() == keys_before + 5 && w->phase == 0; },
                30) >= 0;
        f.tick(2); // the editors show it
        // True only if the model now holds exactly the block that was put into the device.
        return done && bytes_of(&w->process, 51) == block;
    }
    // "Применить" and the whole write (the block, then the five keys); the block sent.
    QByteArray apply() {
        // Clearing first makes key_writes and the block count see only this write.
        f.clear_requests();
        in<QPushButton>(w, "Settings_Set_Btn")->click();
        if (f.run_until([&] { return key_writes().size() == 5 && w->phase == 0; }, 30) < 0)
            return {};
        const auto sent = f.requests(wrench_number(), 8);
        // Returns an empty array unless exactly one block record went out, so a resent block also
        // fails the caller's comparison.
        return sent.size() == 1 ? sent.first().payload : QByteArray();
    }
    bool device_equals_model() {
        // Compares each 62-byte key record and then the 51-byte block between the simulated device
        // and the model.
        for (int k = 0; k < 5; ++k)
            if (dev->keys[k] != bytes_of(&w->keys[k], 62))
                return false;
        return f.device().module(wrench_number()).settings == bytes_of(&w->process, 51);
    }
};

// Refuses the first record for key 2 it sees.
struct refuse_key_2_once : zrb_sim::module_behaviour {
    // Set after the first refusal, so every later key-2 record reaches the device.
    bool done = false;
    bool handle(zrb_sim::module_state& m, const request_record& r, QByteArray& answer) override {
        // Only a key write (command 30) for the wrench whose first payload byte, the key index, is
        // 2. The answer is the single refuse byte.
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
    // Both modules must exist in the demo profile; every later slot uses their numbers.
    void initTestCase() { QVERIFY(wrench_number() >= 0 && control_number() >= 0); }

    void fetch_and_write_in_minimum_ticks() {
        wrench_tab t;
        QVERIFY(t.open());
        // The block request marks the start of the switch-on fetch; the tick counts below are
        // measured from there.
        QVERIFY(t.f.run_until([&] { return !t.f.requests(wrench_number(), 7).isEmpty(); }, 10) >= 0);
        // Block, then one key per tick: the fifth record arrives on the sixth tick.
        t.f.tick(5);
        // After five ticks the fetch is still running; the sixth completes it.
        QVERIFY(t.w->settings_pending());
        t.f.tick();
        QVERIFY(!t.w->settings_pending());
        QVERIFY(t.device_equals_model());
        QCOMPARE(t.w->key_names[1], QStringLiteral("Ключ S130"));
        QCOMPARE(t.w->key_names[3], QStringLiteral("Гидроключ номер четы")); // 20 bytes, no zero
        QCOMPARE(t.f.requests(wrench_number(), 31).size(), 5);

        // Page 2 holds the key editors; it opens on the first key.
        t.page(2);
        auto* name = in<QLineEdit>(t.w, "Settings_AutoHKName_LnEdt");
        QCOMPARE(name->text(), QStringLiteral("Ключ S75"));
        // Selecting key 3 points the name and moment editors at the third key record, which is
        // checked as dev->keys[2] below.
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(3);
        t.f.tick();
        name->selectAll();
        type(name, QStringLiteral("Ключ Ж"));
        // 12.34 is kept in hundredths: the word 1234 lands in bytes 24 and 25 of that key record,
        // low byte first.
        in<QDoubleSpinBox>(t.w, "Settings_AutoHKMoment_SpnBx")->setValue(12.34);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        t.f.tick(5); // the block, then one key per tick
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 3}));
        t.f.tick();
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 3, 4}));
        // Phase 8 while the fifth key's answer is still awaited; the next tick ends the write.
        QCOMPARE(t.w->phase, 8);
        t.f.tick();
        QCOMPARE(t.w->phase, 0);
        QVERIFY(t.device_equals_model());
        QCOMPARE(t.dev->keys[2].left(8), QByteArray("\xCA\xEB\xFE\xF7 \xC6\0\0", 8)); // "Ключ Ж"
        QCOMPARE(quint8(t.dev->keys[2][24]) | quint8(t.dev->keys[2][25]) << 8, 1234);
        // Three idle ticks add no key writes: the write is not repeated.
        t.f.tick(3);
        QCOMPARE(t.f.requests(wrench_number(), 30).size(), 5); // nothing more
    }

    // Every editor of the system and process pages writes its own bytes of the block, and only
    // them: before each row the device's demo block is read back fresh, after the edit the block
    // sent must be the demo block with exactly the row's bytes changed.
    void each_editor_writes_its_own_bytes() {
        struct row {
            // at is the byte offset in the 51-byte block and bytes the little-endian value
            // expected there. For example, 12.3 is stored in tenths as 123 = 0x7B, giving 7B 00 at
            // 0, and 40000 = 0x9C40 gives 40 9C at 2.
            const char* editor; // a (double) spin box, a combo (index) or a check box (clicked)
            int page;
            double value;
            int at;
            QByteArray bytes;
        };
        const QVector<row> rows{
            {"Settings_CalMinPressInp_DSpnBx", 0, 12.3, 0, "\x7B\x00"},
            {"Settings_CalMinPressReal_SpnBx", 0, 40000, 2, "\x40\x9C"},
            {"Settings_CalNomPressInp_DSpnBx", 0, 65.4, 4, "\x8E\x02"},
            {"Settings_CalNomPressReal_DSpnBx", 0, 3500, 6, "\xAC\x0D"},
            {"Settings_EmerMinSupplyV_DSpnBx", 0, 24.5, 16, "\xF5\x00"},
            {"Settings_EmerMinRelayV_DSpnBx", 0, 11.1, 18, "\x6F\x00"},
            {"Settings_EmerMinSensorV_DSpnBx", 0, 29.9, 20, "\x2B\x01"},
            {"Settings_EmerMinSensorC_SpnBx", 0, 999, 22, "\xE7\x03"},
            {"Settings_Mode_CmbBx", 0, 0, 47, QByteArray(1, '\0')},
            {"Settings_MotKickAss_SpnBx", 0, 700, 43, "\xBC\x02"},
            {"Settings_MotOffTimeout_SpnBx", 0, 900, 45, "\x84\x03"},
            {"Settings_UiLanguage_CmbBx", 0, 0, 48, QByteArray(1, '\0')},
            {"Settings_UiPassword_CmbBx", 0, 4321, 49, "\xE1\x10"},
            {"Settings_CyclesDefNum_SpnBx", 1, 77, 26, "\x4D"},
            {"Settings_NeutralPress_DSpnBx", 1, 1.7, 29, "\x11\x00"},
            {"Settings_ManDepPress_DSpnBx", 1, 31.4, 27, "\x3A\x01"},
            {"Settings_ManMaxTemp_SpnBx", 1, 85, 31, "\x55\x00"},
            {"Settings_ManOpTimeout_SpnBx", 1, 40, 33, "\x28\x00"},
            {"Settings_ManUpOffDelay_SpnBx", 1, 65535, 39, "\xFF\xFF"},
            {"Settings_ManRevOffDelay_SpnBx", 1, 1000, 37, "\xE8\x03"},
            {"Settings_RevOffTime_SpnBx", 1, 99, 35, "\x63\x00"},
            {"Settings_AutoDirChangeDelay_SpnBx", 1, 7, 24, "\x07\x00"},
            {"Settings_ManEnaExtSignal_ChkBx", 1, 0, 42, QByteArray(1, '\0')},
            {"Settings_ManEnaTempEm_ChkBx", 1, 0, 41, QByteArray(1, '\0')},
        };
        wrench_tab t;
        QVERIFY(t.loaded());
        // The block the device was loaded with. Each row puts it back, so edits from earlier rows
        // do not carry over.
        const QByteArray demo = t.f.device().module(wrench_number()).settings;
        QCOMPARE(demo.size(), 51);
        for (const row& r : rows) {
            t.page(r.page);
            // A fresh read before each edit makes the model, the editors and the device all start
            // from the demo block.
            QVERIFY2(t.reread(demo), r.editor);
            QWidget* editor = in<QWidget>(t.w, r.editor);
            if (auto* d = qobject_cast<QDoubleSpinBox*>(editor))
                d->setValue(r.value);
            else if (auto* i = qobject_cast<QSpinBox*>(editor))
                i->setValue(int(r.value));
            else if (auto* c = qobject_cast<QComboBox*>(editor))
                c->setCurrentIndex(int(r.value));
            else if (auto* b = qobject_cast<QCheckBox*>(editor)) {
                QCOMPARE(b->isChecked(), r.value == 0); // the demo has both alarms on
                b->click();
            }
            t.f.tick(2); // the edit stays through refreshes
            QByteArray expected = demo;
            expected.replace(r.at, r.bytes.size(), r.bytes);
            // A row whose value matches the demo would prove nothing, so the expected block must
            // differ.
            QVERIFY2(expected != demo, r.editor);
            const QByteArray sent = t.apply();
            // On failure, the message shows the editor's name and the block actually sent, byte by
            // byte.
            QVERIFY2(sent == expected,
                     qPrintable(QString::fromLatin1(r.editor) + ": " + QString::fromLatin1(sent.toHex(' '))));
            // The device must have stored exactly the block that was sent.
            QCOMPARE(t.f.device().module(wrench_number()).settings, expected);
        }
    }

    // Tenths and hundredths typed into the editors reach the device as the nearest word and come
    // back as typed after a fresh read.
    void scaled_values_round_trip_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("at"); // of the word: in the block (page 0, 1) or the first key's record
        QTest::addColumn<int>("word");
        // Tenths: 0.3 becomes the word 3 and 6553.5 becomes 65535, the largest 16-bit value.
        // Hundredths: 0.29 becomes 29 and 655.35 becomes 65535.
        QTest::newRow("0.3 MPa") << "Settings_NeutralPress_DSpnBx" << 1 << 0.3 << 29 << 3;
        QTest::newRow("2.3 MPa") << "Settings_ManDepPress_DSpnBx" << 1 << 2.3 << 27 << 23;
        QTest::newRow("14.7 MPa") << "Settings_CalMinPressInp_DSpnBx" << 0 << 14.7 << 0 << 147;
        QTest::newRow("6553.5 MPa") << "Settings_CalNomPressInp_DSpnBx" << 0 << 6553.5 << 4 << 65535;
        QTest::newRow("30.0 V") << "Settings_EmerMinSupplyV_DSpnBx" << 0 << 30.0 << 16 << 300;
        QTest::newRow("0.29 kN·m") << "Settings_AutoHKMoment_SpnBx" << 2 << 0.29 << 24 << 29;
        QTest::newRow("655.35 kN·m") << "Settings_HKMomentStopZone_SpnBx" << 2 << 655.35 << 60 << 65535;
        QTest::newRow("1.15 kN·m") << "Settings_AutoHKMoment_SpnBx" << 2 << 1.15 << 24 << 115;
        QTest::newRow("8.2 MPa return") << "Settings_AutoHKPressRev_DSpnBx" << 2 << 8.2 << 56 << 82;
        QTest::newRow("0.7 MPa critical") << "Settings_HKPressRevCrit_SpnBx" << 2 << 0.7 << 58 << 7;
    }
    void scaled_values_round_trip() {
        QFETCH(QString, editor);
        QFETCH(int, page);
        QFETCH(double, typed);
        QFETCH(int, at);
        QFETCH(int, word);
        wrench_tab t;
        QVERIFY(t.loaded());
        t.page(page);
        auto* spin = t.w->findChild<QDoubleSpinBox*>(editor);
        QVERIFY(spin);
        spin->setValue(typed);
        QVERIFY(!t.apply().isEmpty());
        // Values on the key page are checked in the first key's record in the device, the others
        // in the device's block.
        const QByteArray& held = page == 2 ? t.dev->keys[0] : t.f.device().module(wrench_number()).settings;
        // The word is read little-endian: low byte at at, high byte at at + 1.
        QCOMPARE(quint8(held.at(at)) | quint8(held.at(at + 1)) << 8, word);
        // Zeroing the editor before the reread proves that the typed value came back from the
        // device and was not simply left in the editor.
        spin->setValue(0);
        QVERIFY(t.reread(t.f.device().module(wrench_number()).settings));
        QCOMPARE(spin->value(), typed);
    }

    // A moment typed into a clicked cell moves to its sorted place and the cursor goes with it;
    // one changed without a click leaves the cursor where it was. The device gets the sorted list.
    void the_cursor_follows_an_edited_moment() {
        wrench_tab t;
        QVERIFY(t.loaded());
        t.page(2);
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(2);
        t.f.tick(3);
        auto* table = in<QTableWidget>(t.w, "Settings_HKMomentList_Tbl");
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1.00")); // 1.00 2.00 3.00 45.00
        // A real mouse click makes row 0 the current cell, which the edit below is then tied to.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(0, 0)).center());
        QCOMPARE(table->currentRow(), 0);
        // 50 sorts after 45.00, so the value and the current row both move to row 3 as soon as the
        // text is set.
        table->item(0, 0)->setText(QStringLiteral("50"));
        QCOMPARE(table->currentRow(), 3);
        t.f.tick(3);
        QCOMPARE(table->item(3, 0)->text(), QStringLiteral("50.00"));
        QCOMPARE(table->currentRow(), 3);
        QCOMPARE(table->currentColumn(), 0);
        // Without a click the cursor stays on row 3 while 2.50 goes to row 1.
        table->item(2, 0)->setText(QStringLiteral("2.5")); // over 45.00
        t.f.tick(3);
        // 2.5 typed over row 2 (45.00) sorts in after 2.00, so it appears in row 1 while the
        // cursor, not tied to that edit, stays on row 3.
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("2.50"));
        QCOMPARE(table->currentRow(), 3);
        QVERIFY(!t.apply().isEmpty());
        QByteArray tasks;
        // The sorted moments in hundredths, as little-endian words: 2.00, 2.50, 3.00 and 50.00
        // become 200, 250, 300 and 5000. Eleven zero words (22 bytes) follow, giving 15 tasks in
        // bytes 26 to 55 of the second key's record.
        for (int m : {200, 250, 300, 5000})
            tasks += QByteArray(1, char(m & 0xFF)) + char(m >> 8);
        tasks += QByteArray(22, '\0');
        QCOMPARE(t.dev->keys[1].mid(26, 30).toHex(' '), tasks.toHex(' '));
    }

    void names_to_the_device_and_back_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent"); // up to and with the zero when shorter than 20
        QTest::addColumn<QString>("read");
        // Windows-1251 bytes followed by the terminating zero; ё is encoded as B8.
        QTest::newRow("cyrillic") << QStringLiteral("Гайковёрт")
                                  << QByteArray("\xC3\xE0\xE9\xEA\xEE\xE2\xB8\xF0\xF2\0", 10)
                                  << QStringLiteral("Гайковёрт");
        QTest::newRow("20") << QStringLiteral("ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ") << QByteArray(20, '\xA8')
                            << QStringLiteral("ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ");
        // The editor accepts only 20 characters, so the 21st never reaches the model.
        QTest::newRow("21 (the editor holds 20)")
            << QStringLiteral("abcdefghijklmnopqrstu") << QByteArray("abcdefghijklmnopqrst")
            << QStringLiteral("abcdefghijklmnopqrst");
        QTest::newRow("0") << QString() << QByteArray(1, '\0') << QString();
        // A character outside the code page is sent as '?', and the name is read back with the
        // '?'.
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
        // Key 5 is the last record, so the name goes into dev->keys[4].
        in<QSpinBox>(t.w, "Settings_AutoSelectedHKey_SpnBx")->setValue(5);
        t.f.tick();
        auto* name = in<QLineEdit>(t.w, "Settings_AutoHKName_LnEdt");
        name->selectAll();
        // Clearing the selection first makes the typed text the whole name, including the empty
        // row.
        QTest::keyClick(name, Qt::Key_Delete);
        type(name, typed);
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        QVERIFY(t.f.run_until([&] { return t.key_writes().size() == 5 && t.w->phase == 0; }, 20) >= 0);
        QCOMPARE(t.dev->keys[4].left(sent.size()), sent);
        // Read back into a model that forgot it.
        t.w->key_names[4] = QStringLiteral("забыто");
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        // Ten key reads in all: five from the switch-on fetch and five from this update, since the
        // requests were not cleared.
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
        // Behaviour slot 13 refuses key 2 once; the fault refuses the block once.
        t.f.device().set_behaviour(13, std::make_shared<refuse_key_2_once>());
        t.f.device().set_fault(zrb_sim::fault::refuse, wrench_number(), 8, 1);
        t.f.clear_requests();
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        // Six key writes because the refused key 2 is sent again before the write moves on to 3.
        QVERIFY(t.f.run_until([&] { return t.key_writes().size() == 6 && t.w->phase == 0; }, 30) >= 0);
        QCOMPARE(t.f.requests(wrench_number(), 8).size(), 2);
        QCOMPARE(t.key_writes(), (QVector<int>{0, 1, 2, 2, 3, 4}));
        QVERIFY(t.device_equals_model());
        const QStringList log = t.f.log_lines();
        // The log counts keys from 1, so the refused key index 2 is reported as key 3.
        QVERIFY(log.contains(log_line("ЗОД-72-03К", "в изменении настроек процесса отказано")));
        QVERIFY(log.contains(log_line("ЗОД-72-03К", "в изменении настроек гидроключа 3 отказано")));

        // A key record lost once is asked again: the read completes without a failure line.
        const QString failed = log_line("ЗОД-72-03К", "не удалось выполнить команду");
        // One lost key read: the key is asked again, giving 6 key reads for five keys.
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
        // 7 key reads: the two lost ones, then five from the next update.
        QVERIFY(
            t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() == 7 && t.w->phase == 0; },
                          40) >= 0);
        // The failure line appears only for the double loss.
        QCOMPARE(t.f.log_lines().count(failed), 1);
    }

    // The fetch after switching on: the block or a key lost once costs a resend and no failure
    // line; lost twice, the failure line, and the fetch starts over by itself (the settings are
    // still needed).
    void lost_fetch_answers_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("lost");
        // One row for each combination of a lost block (7) or key (31) and one or two losses.
        for (int command : {7, 31})
            for (int lost : {1, 2})
                QTest::addRow("%d lost %d", command, lost) << command << lost;
    }
    void lost_fetch_answers() {
        QFETCH(int, command);
        QFETCH(int, lost);
        wrench_tab t;
        // The fault is set before loading, so it hits the switch-on fetch.
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), command, lost);
        QVERIFY(t.loaded());
        QVERIFY(t.device_equals_model());
        const QString failed = log_line("ЗОД-72-03К", "не удалось выполнить команду");
        QCOMPARE(t.f.log_lines().count(failed), lost == 2 ? 1 : 0);
        const int block_lines =
            t.f.log_lines().count(log_line("ЗОД-72-03К", "обновление настроек процесса..."));
        // When the fetch starts over, the block-fetch start line is logged a second time.
        QCOMPARE(block_lines, lost == 2 ? 2 : 1);
    }

    // "Применить" writes nothing before the whole fetch has been read, switched off or not.
    void set_refused_before_the_fetch() {
        wrench_tab t;
        // Four lost key reads stall the fetch on its first key long enough for the press below to
        // come before the fetch ends.
        t.f.device().set_fault(zrb_sim::fault::no_answer, wrench_number(), 31, 4);
        QVERIFY(t.open());
        QVERIFY(t.f.run_until([&] { return t.f.requests(wrench_number(), 31).size() >= 2; }, 60) >= 0);
        const QString refused =
            log_line("ЗОД-72-03К", "необходимо дождаться получения всех параметров модуля");
        // Pressed while the keys are still missing: the refusal is logged and nothing is written.
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        t.f.tick();
        QCOMPARE(t.f.log_lines().count(refused), 1);
        // Off: the flag is cleared, the keys were never read.
        t.f.device().module(wrench_number()).state = 1;
        QVERIFY(t.f.run_until([&] { return t.w->get_state() != 0; }, 10) >= 0);
        QVERIFY(!t.w->settings_pending());
        t.w->save_all(); // the button is disabled while off; the model refuses all the same
        t.f.tick(3);
        // A second refusal line, and the device never got a block or key write.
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
        // The model keeps the device's password even though the editor shows 0.
        QCOMPARE(quint16(t.w->process.ui_password), quint16(1234));
        in<QDoubleSpinBox>(t.w, "Settings_EmerMinRelayV_DSpnBx")->setValue(12.3);
        password->setValue(777);
        in<QPushButton>(t.w, "Settings_Def_Btn")->click();
        t.f.tick();
        // The relay alarm typed as 12.3 is kept in tenths (123) and the supply alarm keeps the
        // device's 215, because the defaults leave the alarms alone. Other block values take their
        // defaults.
        QCOMPARE(quint16(t.w->process.alarm_min_relay_voltage), quint16(123));
        QCOMPARE(quint16(t.w->process.alarm_min_supply_voltage), quint16(215)); // the device's, kept
        QCOMPARE(quint16(t.w->process.cal2_min_pressure_adc), quint16(58900));
        // The password typed into the editor survives the defaults in both the model and the
        // editor.
        QCOMPARE(quint16(t.w->process.ui_password), quint16(777));
        QCOMPARE(t.w->key_names[0], QStringLiteral("S75"));
        QCOMPARE(t.w->key_names[4], fifth);
        QCOMPARE(password->value(), 777);
        // "Обновить" clears the editor but not the model's value.
        in<QPushButton>(t.w, "Settings_Upd_Btn")->click();
        QCOMPARE(password->value(), 0);
        QCOMPARE(quint16(t.w->process.ui_password), quint16(777));
        // Neither the device's password nor the typed one may appear in any log line.
        for (const QString& line : t.f.log_lines())
            QVERIFY2(!line.contains(QStringLiteral("777")) && !line.contains(QStringLiteral("1234")),
                     qPrintable(line));
        // Off: only the defaults can be pressed.
        t.f.device().module(wrench_number()).state = 1;
        QVERIFY(t.f.run_until([&] { return t.w->get_state() != 0; }, 10) >= 0);
        t.f.tick();
        // While off, the apply button and the settings group are disabled, but the defaults button
        // stays enabled.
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
        // A typed number replaces the cell, and the list is shown sorted, with zeros last.
        QTest::newRow("1.5") << "1.5"
                             << "1.00 1.50 2.00 45.00 0.00" + tail << "000000000000000";
        // 0, -3, text that is not a number, and comma forms all clear the entry, so the remaining
        // moments close up and a zero joins the tail.
        QTest::newRow("0") << "0"
                           << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        QTest::newRow("no number") << "abc"
                                   << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        // 700 is held at 655.35, the largest word in hundredths. It sorts last among the non-zero
        // moments and its row (3) is shown red, being over the key's maximum.
        QTest::newRow("700") << "700"
                             << "1.00 2.00 45.00 655.35 0.00" + tail << "000100000000000";
        QTest::newRow("-3") << "-3"
                            << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        // A comma is neither the point nor a group separator: no number.
        QTest::newRow("2,250") << "2,250"
                               << "1.00 2.00 45.00 0.00 0.00" + tail << "000000000000000";
        QTest::newRow("1,5") << "1,5"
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
            // A row counts as red only if its foreground is exactly Qt::red.
            colours += table->item(r, 0)->foreground().color() == QColor(Qt::red) ? '1' : '0';
        }
        QCOMPARE(texts.join(' '), shown);
        QCOMPARE(colours, red);
        // The C locale is put back so that later tests parse '.' as the decimal point.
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
        // With the defaults, the first key's last task is 9.09 in row 14 and is shown red, while
        // the row above stays black.
        QCOMPARE(table->item(14, 0)->text(), QStringLiteral("9.09"));
        QCOMPARE(table->item(14, 0)->foreground().color(), QColor(Qt::red));
        QCOMPARE(table->item(13, 0)->foreground().color(), QColor(Qt::black));
        QCOMPARE(in<QGroupBox>(t.w, "Settings_GpBx")->title(), QStringLiteral("Настройки гидроключей"));
        t.f.screenshot(QStringLiteral("zod72_03k_keys"), t.w);
        t.page(0);
        // 21.5 is the device's 215 in tenths, which the defaults keep.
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
        // Payloads built from the editors set in control_records. The task 300 = 0x012C goes out
        // as 2C 01, and the torque 12345 = 0x3039 as 39 30, low byte first.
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
        // Each row clicks one button on a freshly connected window, so exactly one record of its
        // command is expected.
        w->findChild<QPushButton*>(button)->click();
        f.tick(2);
        const QVector<request_record> sent = f.requests(control_number(), command);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].payload, payload);
        // Straight into the packet: the request itself is not logged; its verdict is.
        for (const QString& line : f.log_lines())
            QVERIFY2(!line.contains(QStringLiteral("запрос выполнения команды")), qPrintable(line));
    }

    // Each command's verdict in the log, accepted and refused, under the module's name and nothing
    // else; the device's process is put back to idle before each command so that it may accept.
    void control_verdicts() {
        struct row {
            const char* button;
            int command;
            const char* accepted;
            const char* refused;
        };
        const row rows[] = {
            {"ChangeYntsMode_Btn", 30, "режим ЯНЦ изменен", "в изменении режима ЯНЦ отказано"},
            {"ChangeHKey_Btn", 31, "активный гидроключ изменен", "в изменении активного гидроключа отказано"},
            {"ChangeCyclesNum_Btn", 32, "число циклов изменено", "в изменении числа циклов отказано"},
            {"ChangeScrewTorque_Btn", 33, "момент шпильки изменен", "в изменении момента шпильки отказано"},
            {"UpdHKeysList_Btn", 34, "обновление списка гидроключей запущено",
             "в обновлении списка гидроключей отказано"},
            {"StartYnts_Btn", 35, "ЯНЦ запущен", "в запуске ЯНЦ отказано"},
            {"FastStartYnts_Btn", 36, "ЯНЦ запущен", "в запуске ЯНЦ отказано"},
            {"StopYnts_Btn", 37, "ЯНЦ остановлен", "в остановке ЯНЦ отказано"},
        };
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        const int n = control_number();
        auto* w = f.show_module_as<module_custom_zod72_03k_control_wnd>(quint8(n));
        auto* dev = f.device().behaviour_as<zrb_sim::zod72_03k_control_behaviour>(n);
        QVERIFY(w && dev);
        in<QSpinBox>(w, "SelHKey_SpnBx")->setValue(2);
        in<QSpinBox>(w, "SelCyclNum_SpnBx")->setValue(5);
        in<QSpinBox>(w, "SelTask_SpnBx")->setValue(300);
        // Prefix of the control module's log lines; the comparison looks only at lines carrying
        // it.
        const QString prefix = QStringLiteral("ЗОД-64ЖВА ЯНЦ:  ");
        // Puts the simulated process back to idle with nothing left to run, optionally refuses the
        // next record of the command, then presses and ticks twice. It returns the control
        // module's new log texts, or a marker when the command was not sent exactly once, so a
        // missing record fails the comparison visibly.
        const auto press = [&](const row& r, bool refuse) {
            dev->state = zrb_sim::zod72_03k_control_behaviour::idle;
            dev->left = 0;
            if (refuse)
                f.device().set_fault(zrb_sim::fault::refuse, n, r.command, 1);
            const int before = f.log_lines().size();
            f.clear_requests();
            w->findChild<QPushButton*>(QString::fromLatin1(r.button))->click();
            f.tick(2);
            QStringList own;
            for (const QString& line : f.log_lines().mid(before))
                if (line.startsWith(prefix))
                    own << line.mid(prefix.size());
            return f.requests(n, r.command).size() == 1 ? own : QStringList{QStringLiteral("not sent")};
        };
        for (const row& r : rows) {
            // Each command is checked accepted and then refused, each time against a single
            // verdict line.
            QCOMPARE(press(r, false), QStringList{QString::fromUtf8(r.accepted)});
            QCOMPARE(press(r, true), QStringList{QString::fromUtf8(r.refused)});
        }
    }

    // Answers 38, 39 and 40 of a wrong length, longer or shorter, leave the shown values alone.
    void control_answers_of_a_wrong_length_data() {
        QTest::addColumn<bool>("longer");
        QTest::newRow("one byte more") << true;
        QTest::newRow("shorter") << false;
    }
    void control_answers_of_a_wrong_length() {
        QFETCH(bool, longer);
        // Short answers: 38 and 40 empty, 39 of 19 bytes, for the control module only.
        struct short_answers : zrb_sim::module_behaviour {
            bool handle(zrb_sim::module_state& m, const request_record& r, QByteArray& answer) override {
                if (m.number != control_number() || r.command < 38 || r.command > 40)
                    return false;
                answer = r.command == 39 ? QByteArray(19, 'Z') : QByteArray();
                return true;
            }
        };
        window_fixture f;
        f.answers_may_overflow = longer; // longer than asked for is what this row sends
        QVERIFY(f.connect_and_discover());
        const int n = control_number();
        auto* w = f.show_module_as<module_custom_zod72_03k_control_wnd>(quint8(n));
        auto* dev = f.device().behaviour_as<zrb_sim::zod72_03k_control_behaviour>(n);
        QVERIFY(w && dev);
        auto* state = in<QLabel>(w, "State_TxtLbl");
        auto* result = in<QLabel>(w, "OpResult_TxtLbl");
        auto* name = in<QLabel>(w, "HKeyName_TxtLbl");
        // Key 4 is expected to show the name "Резервный №5" once read; the check below waits for
        // that text.
        in<QSpinBox>(w, "SelHKey_SpnBx")->setValue(4);
        in<QPushButton>(w, "GetHKeyName_Btn")->click();
        QVERIFY(f.run_until([&] { return name->text() == QStringLiteral("Резервный №5"); }, 10) >= 0);
        QVERIFY(f.run_until([&] { return state->text() == QStringLiteral("Бездействие"); }, 10) >= 0);
        QVERIFY(f.run_until([&] { return result->text() == QStringLiteral("Успех"); }, 10) >= 0);

        // The device now reports running with result 0, so any answer taken at the right length
        // would change both labels.
        dev->state = zrb_sim::zod72_03k_control_behaviour::running;
        dev->result = 0;
        if (longer) {
            // Longer: every answer to 38, 39 and 40 gets an extra byte.
            for (int c : {38, 39, 40})
                f.device().set_fault(zrb_sim::fault::wrong_length, n, c);
        } else {
            f.device().set_behaviour(13, std::make_shared<short_answers>());
        }
        f.clear_requests();
        in<QSpinBox>(w, "SelHKey_SpnBx")->setValue(0);
        in<QPushButton>(w, "GetHKeyName_Btn")->click();
        f.tick(6);
        // Six ticks alternate the two status polls, three of each, while the name was asked once.
        QCOMPARE(f.requests(n, 38).size(), 3);
        QCOMPARE(f.requests(n, 40).size(), 3);
        QCOMPARE(f.requests(n, 39).size(), 1);
        // All three labels keep the values shown before the faults.
        QCOMPARE(state->text(), QStringLiteral("Бездействие"));
        QCOMPARE(result->text(), QStringLiteral("Успех"));
        QCOMPARE(name->text(), QStringLiteral("Резервный №5"));
        // Right lengths again: the device's values show.
        f.device().clear_faults();
        f.device().set_behaviour(13, nullptr);
        in<QPushButton>(w, "GetHKeyName_Btn")->click();
        // With the right lengths, the running state, its result and key 0's name S75 appear.
        QVERIFY(f.run_until([&] { return state->text() == QStringLiteral("Запущен"); }, 10) >= 0);
        QVERIFY(f.run_until([&] { return result->text() == QStringLiteral("Выполняется"); }, 10) >= 0);
        QCOMPARE(name->text(), QStringLiteral("S75"));
    }

    void control_poll_process_and_full_packet() {
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_custom_zod72_03k_control_wnd>(quint8(control_number()));
        QVERIFY(w);
        // Waits until the module reports on (state 0) before counting polls.
        QVERIFY(f.run_until([&] { return w->get_state() == 0; }, 10) >= 0);
        f.clear_requests();
        f.tick(6);
        QVector<int> polls;
        for (const request_record& r : f.requests(control_number()))
            if (r.command == 38 || r.command == 40)
                polls << r.command;
        // One status record per tick, alternating 38 and 40, never the same twice in a row.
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
        // The started process runs for up to 80 ticks to idle with success; a second start stopped
        // midway ends in failure.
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
        // The filler payload is the free space minus 3 for its own record header and 2 more, so 2
        // bytes stay free, fewer than the 3 an empty stop record needs.
        QVERIFY(tx.add_record(250, 250, filler, quint8(tx.get_capacity() - tx.length() - 3 - 2)));
        in<QPushButton>(w, "StopYnts_Btn")->click();
        f.tick();
        QVERIFY(f.log_lines().contains(
            log_line("ЗОД-64ЖВА ЯНЦ", "запрос выполнения команды отложен, т.к. буфер связи переполнен")));
        // A state code outside the known list is shown as unknown.
        QCOMPARE(state_text_of(99), QStringLiteral("неизвестно"));
    }

    // A refused block is sent again by the module on its own; while the packet has no room for it
    // the postponed line comes once for the press, then the block and its keys go out.
    void resent_block_postponed_once() {
        wrench_tab t;
        QVERIFY(t.loaded());
        // Refuse the block once; the module resends it without another press.
        t.f.device().set_fault(zrb_sim::fault::refuse, wrench_number(), 8, 1);
        const int mark = t.f.log_lines().size();
        in<QPushButton>(t.w, "Settings_Set_Btn")->click();
        t.f.tick(); // the block goes out; its refusal comes with the next tick
        for (int tick = 0; tick < 6; ++tick) {
            // Each of six ticks leaves only 20 bytes, too few for the 51-byte block, so the resend
            // waits.
            t.f.leave_request_room(20);
            t.f.tick();
        }
        // Still only the first block after the cramped ticks.
        QCOMPARE(t.f.requests(wrench_number(), 8).size(), 1);
        QVERIFY(t.f.run_until([&] { return t.key_writes().size() == 5 && t.w->phase == 0; }, 30) >= 0);
        QCOMPARE(t.f.requests(wrench_number(), 8).size(), 2);
        const QStringList lines = t.f.log_lines().mid(mark);
        // The postponed line is logged once, even though the block waited six ticks.
        QCOMPARE(lines.count(log_line("ЗОД-72-03К",
                                      "изменение настроек модуля отложено, т.к. буфер связи переполнен")),
                 1);
        // The start line is logged twice: once for the press and once for the resend.
        QCOMPARE(lines.count(log_line("ЗОД-72-03К", "изменение настроек модуля...")), 2);
    }

private:
    // Wraps the control class's static state_text so a slot can check the text for a raw state
    // code.
    static QString state_text_of(quint8 code) {
        return __zrb_m_custom_zod72_03k_ctrl::module_custom_zod72_03k_control::state_text(code);
    }
};

// QTEST_MAIN creates the QApplication that the window and the key events need.
QTEST_MAIN(test_zod72_03k_window)
#include "test_zod72_03k_window.moc"
