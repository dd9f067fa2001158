/*
 * Qt Test cases drive the radio synchronisation window against a simulated device through
 * `window_fixture`. Each test builds the demo profile with its radio module switched to
 * synchronisation and an optional edit to its settings block, then connects and discovers. It then
 * ticks the fixture and checks the requests sent to the radio module, the log lines and the
 * widgets found by object name. `page_view` bundles the fixture, the radio's module index and the
 * page, so every check goes through one lookup path. The settings block is addressed by byte: byte
 * 4 holds the device count, bytes 8–9 the time-out as a little-endian value, and from byte 11 the
 * placement entries as (start, number) pairs.
 */
#include "submodules/radio_sync/submodule_radio_sync_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/radio_sync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;
using zrb_sim::fault;
using zrb_sim::radio_sync_behaviour;

namespace {

// Every log line of this page carries this prefix; `logged` matches the prefix and the text as one
// whole line.
const QString name = QStringLiteral("Синхро:  ");

// Gives the index of the first module whose type code is 14, or 255 when there is none.
quint8 radio_of(const device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules[i].type_code() == 14)
            return quint8(i);
    return 255;
}

// The demo device with its radio running the synchronisation, `edit` applied to its block.
device_profile profile(const std::function<void(QByteArray&)>& edit = {}) {
    device_profile p = device_profile::demo();
    const quint8 n = radio_of(p);
    // The bound check leaves the demo unchanged when `radio_of` found no module (255).
    if (n < p.modules.size()) {
        p.modules[n].state = 0;
        p.modules[n].mode = 0;
        // The edit works on the raw block the simulated device will report, so tests can set
        // counts and placement entries before discovery.
        if (edit)
            edit(p.modules[n].submodule_settings[0]);
    }
    return p;
}

// `page` comes from `findChild`, so it is null when the main window holds no such page; `start`
// checks for that.
struct page_view {
    window_fixture& f;
    quint8 radio;
    submodule_radio_sync_wnd* page;

    // `radio` is taken from a fresh default profile, which works because profile edits change only
    // block bytes, not the order of the modules.
    explicit page_view(window_fixture& f)
        : f(f), radio(radio_of(profile())), page(f.main_window().findChild<submodule_radio_sync_wnd*>()) {}
    // The helpers built on this dereference the result unchecked, so a wrong object name fails at
    // the call.
    template <class T> T* child(const char* n) const { return page->findChild<T*>(QString::fromLatin1(n)); }
    QSpinBox* spin(const char* n) const { return child<QSpinBox>(n); }
    QComboBox* combo(const char* n) const { return child<QComboBox>(n); }
    QTableWidget* table() const { return child<QTableWidget>("Status_Tbl"); }
    void click(const char* n) const { child<QAbstractButton>(n)->click(); }
    bool logged(const QString& line) const { return f.log_lines().contains(name + line); }
    bool wait_log(const QString& line, int limit = 20) const {
        // A `run_until` result of 0 or more is taken as the condition having been met within
        // `limit` ticks.
        return f.run_until([&] { return logged(line); }, limit) >= 0;
    }
    // Shows the radio tab and waits for the device's block on the page (n = `devices`).
    bool open(int devices) {
        f.show_module(radio);
        // The device-count spin box reaching `devices` is used as the sign that the device's block
        // has reached the page.
        return f.run_until([&] { return spin("SyncAxisNum_SpnBx")->value() == devices; }, 40) >= 0;
    }
    // The device's requests for the debug commands, 63 as 630 / 631 with its kind.
    QVector<int> debug_requests() const {
        QVector<int> out;
        for (const auto& r : f.requests(radio))
            if (r.command == 63)
                out << 630 + (r.payload.size() == 1 ? quint8(r.payload[0]) : 9);
            else if (r.command == 60 || r.command == 61 || r.command == 64)
                out << r.command;
        return out;
    }
    QString cell(int row, int column) const {
        // A missing item yields an empty string here and an invalid colour below, so checks on
        // absent cells fail instead of crashing.
        auto* item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    QColor colour(int row, int column) const {
        auto* item = table()->item(row, column);
        return item ? item->background().color() : QColor();
    }
};

QByteArray block_bytes_of(const submodule_radio_sync_wnd* w) {
    // Copies the raw bytes of the window's `settings`, so they can be compared byte for byte with
    // the device block and the payload of a 10 request.
    return QByteArray(reinterpret_cast<const char*>(&w->settings), int(sizeof w->settings));
}

} // namespace

class test_radio_sync_window : public QObject {
    Q_OBJECT
private slots:
    // 65 first, then 9 on every 4th tick until the block comes; the page shows it.
    void start() {
        window_fixture f(profile());
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        QVERIFY(v.page);
        // No 65 is sent before the radio tab is shown.
        QVERIFY(f.requests(v.radio, 65).isEmpty());
        // The first two 9 requests go unanswered, so the block arrives on the third.
        f.device().set_fault(fault::no_answer, v.radio, 9, 2);
        f.show_module(v.radio);
        QVector<int> nines;
        // Records the tick index of each new 9 request, stopping once the block has been logged as
        // updated or after 30 ticks.
        for (int t = 0; t < 30 && !v.logged(QStringLiteral("настройки подмодуля обновлены")); ++t) {
            const int before = f.requests(v.radio, 9).size();
            f.tick();
            if (f.requests(v.radio, 9).size() > before)
                nines << t;
        }
        QCOMPARE(f.requests(v.radio, 65).size(), 1);
        // Of the 9 and 65 requests, the first one found must be 65.
        for (const auto& r : f.requests(v.radio))
            if (r.command == 9 || r.command == 65) {
                QCOMPARE(r.command, quint8(65)); // the limit before the first settings request
                break;
            }
        // Three 9 requests, 4 ticks apart: for example at ticks 1, 5 and 9.
        QCOMPARE(nines.size(), 3);
        QCOMPARE(nines[1] - nines[0], 4);
        QCOMPARE(nines[2] - nines[1], 4);
        f.tick();

        QCOMPARE(v.combo("RadioSpeed_CmbBx")->currentText(), QStringLiteral("100"));
        QCOMPARE(v.spin("RadioChannel_SpnBx")->value(), 1);
        QCOMPARE(v.combo("SyncMode_CmbBx")->currentText(), QStringLiteral("Ведущий"));
        QCOMPARE(v.spin("SyncAddress_SpnBx")->value(), 1);
        QCOMPARE(v.spin("SyncAxisNum_SpnBx")->value(), 4);
        QCOMPARE(v.spin("SyncCoordinateSize_SpnBx")->value(), 4);
        QCOMPARE(v.spin("SyncErrorCriticalSeries_SpnBx")->value(), 10);
        QVERIFY(v.child<QCheckBox>("SyncSimultaneousLatch_ChBx")->isChecked());
        QCOMPARE(v.spin("SyncTimeout_SpnBx")->value(), 200);
        QCOMPARE(v.combo("SyncLvl_CmbBx")->currentText(), QStringLiteral("Позиции"));
        QCOMPARE(v.spin("CellSettings_StartCell_SpnBx")->value(), 0);
        QCOMPARE(v.spin("CellSettings_CPD_SpnBx")->value(), 2);
        QCOMPARE(v.child<QGroupBox>("Options_GpBx")->title(), QStringLiteral("Настройки"));
        f.screenshot(QStringLiteral("radio_sync_settings"));

        // An edit goes out with "Установить", the block byte for byte.
        v.spin("SyncTimeout_SpnBx")->setValue(350);
        v.click("SettingsSet_Btn");
        QVERIFY(v.wait_log(QStringLiteral("настройки установлены")));
        QByteArray expected = f.device().module(v.radio).submodule_settings[0];
        // The payload of the 10 request must equal the page's settings bytes, and the device must
        // have stored them: 350 is 0x015E, so byte 8 is 0x5E and byte 9 is 0x01.
        QCOMPARE(f.requests(v.radio, 10).last().payload.toHex(' '), block_bytes_of(v.page).toHex(' '));
        QCOMPARE(quint8(expected[8]), quint8(350 & 0xFF));
        QCOMPARE(quint8(expected[9]), quint8(350 >> 8));
    }

    // No answer to 65, ever: given up after 10 ticks, silent until "Обновить", which reads the
    // block all the same; the page shows it and the debug page polls.
    void silent_limit() {
        window_fixture f(profile());
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        // With no count given, the device leaves every 65 unanswered.
        f.device().set_fault(fault::no_answer, v.radio, 65);
        f.show_module(v.radio);
        QVERIFY(f.run_until([&] { return !f.requests(v.radio, 65).isEmpty(); }, 20) >= 0);
        // The tick that sent 65 is done; after ten more it is asked once more, silently; the
        // tenth tick after that gives up.
        f.tick(10);
        QCOMPARE(f.requests(v.radio, 65).size(), 1);
        f.tick();
        QCOMPARE(f.requests(v.radio, 65).size(), 2);
        f.tick(9);
        QVERIFY(!v.logged(QStringLiteral("не удалось получить параметры подмодуля")));
        f.tick();
        QVERIFY(v.logged(QStringLiteral("не удалось получить параметры подмодуля")));
        // Switches to the debug page; the following 12 ticks must carry only commands below 9
        // other than 7, so there is neither a settings fetch nor debug polling after the failure.
        v.click("OptionFieldSelect_Btn");
        f.clear_requests();
        f.tick(12);
        for (const auto& r : f.requests(v.radio))
            QVERIFY2(r.command < 9 && r.command != 7, qPrintable(QString::number(r.command)));
        // The count still shows 1 because no block was ever read.
        QCOMPARE(v.spin("SyncAxisNum_SpnBx")->value(), 1);

        v.click("OptionFieldSelect_Btn");
        v.click("SettingsUpd_Btn");
        // After "Обновить" on the settings page, the block must arrive within 10 ticks; requests
        // were cleared earlier, so exactly one 9 and one 65 count from there.
        QVERIFY(f.run_until([&] { return v.spin("SyncAxisNum_SpnBx")->value() == 4; }, 10) >= 0);
        QCOMPARE(f.requests(v.radio, 9).size(), 1);
        QCOMPARE(f.requests(v.radio, 65).size(), 1); // the limit asked once more beside it
        QVERIFY(v.logged(QStringLiteral("обновление настроек подмодуля...")));
        QVERIFY(v.logged(QStringLiteral("настройки подмодуля обновлены")));
        QCOMPARE(v.combo("RadioSpeed_CmbBx")->currentText(), QStringLiteral("100"));
        QCOMPARE(v.combo("SyncMode_CmbBx")->currentText(), QStringLiteral("Ведущий"));
        QCOMPARE(v.combo("SyncLvl_CmbBx")->currentText(), QStringLiteral("Позиции"));
        // Once the block is held, the debug page polls 60 within 6 ticks, and no further 9 is
        // sent.
        v.click("OptionFieldSelect_Btn");
        f.clear_requests();
        f.tick(6);
        QVERIFY(v.debug_requests().contains(60));
        QVERIFY(f.requests(v.radio, 9).isEmpty()); // read: no more settings requests
    }

    // Answers 65 lost: one is made good by asking once more, silently; two end the fetch with the
    // line, and "Обновить" reads the block and asks 65 again.
    void lost_limit_answers_data() {
        QTest::addColumn<int>("lost");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void lost_limit_answers() {
        QFETCH(int, lost);
        // Byte 4 set to 3 gives three devices, which `open(3)` waits for.
        window_fixture f(profile([](QByteArray& b) { b[4] = 3; }));
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        f.device().set_fault(fault::no_answer, v.radio, 65, lost);
        const QString failed = QStringLiteral("не удалось получить параметры подмодуля");
        // With two answers lost, the fetch ends with the failure line and no 9 request, and
        // "Обновить" restarts it.
        if (lost == 2) {
            f.show_module(v.radio);
            QVERIFY(v.wait_log(failed, 40));
            QCOMPARE(f.requests(v.radio, 65).size(), 2);
            QVERIFY(f.requests(v.radio, 9).isEmpty());
            v.click("SettingsUpd_Btn");
        }
        QVERIFY(v.open(3));
        // The last 65 is answered, so the count is lost + 1 and the failure line appears lost − 1
        // times: 0 for one lost answer, 1 for two.
        QCOMPARE(f.requests(v.radio, 65).size(), lost + 1);
        QCOMPARE(f.log_lines().count(name + failed), lost - 1);
        // The answered 65 sets `placement_limit` on the page.
        QCOMPARE(int(v.page->placement_limit), 5);
    }

    // The debug page: the exchange, the table following n, invalid devices, the counters reset.
    void debug_page() {
        window_fixture f(profile());
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        auto* dev = f.device().behaviour_as<radio_sync_behaviour>(v.radio, 0);
        QVERIFY(dev);
        dev->error_period = 0;
        dev->total_errors = {5, 7, 9, 11};
        // 65535 checks that the top value of the counter range is shown in full.
        dev->series_errors = {0, 2, 0, 65535};
        QVERIFY(v.open(4));

        // Resetting the class tick counter makes the debug poll cycle start at a known point,
        // which gives the exact 7-tick sequence checked below.
        class_tick_counter<__zrb_sm_radio_sync::CZRB_sm_radio_sync, 1>::set(0);
        f.clear_requests();
        v.click("OptionFieldSelect_Btn");
        QCOMPARE(v.child<QGroupBox>("Options_GpBx")->title(), QStringLiteral("Отладка"));
        QCOMPARE(v.child<QStackedWidget>("OptionsFields_StcWdg")->currentIndex(), 1);
        f.tick(7);
        QCOMPARE(v.debug_requests(), (QVector<int>{631, 60, 61, 64, 60, 61, 630}));

        // LQI came first, RSSI after the 63(0): valid values on white, device 1's "0" on red.
        QVERIFY(f.run_until([&] { return v.cell(0, 0) == QStringLiteral("-40"); }, 10) >= 0);
        QCOMPARE(v.table()->rowCount(), 4);
        QCOMPARE(v.table()->horizontalHeaderItem(0)->text(), QStringLiteral("RSSI (dBm)"));
        for (int row = 0; row < 4; ++row) {
            // Device 1 is the invalid one: its cells read "0" on red, and all other rows show the
            // simulator's values on white.
            const bool valid = row != 1;
            QCOMPARE(v.cell(row, 0),
                     valid ? QString::number(radio_sync_behaviour::rssi(row)) : QStringLiteral("0"));
            QCOMPARE(v.cell(row, 1),
                     valid ? QString::number(radio_sync_behaviour::lqi(row)) : QStringLiteral("0"));
            QCOMPARE(v.colour(row, 0), QColor(valid ? Qt::white : Qt::red));
            QCOMPARE(v.colour(row, 1), QColor(valid ? Qt::white : Qt::red));
            QCOMPARE(v.table()->item(row, 1)->textAlignment(), int(Qt::AlignCenter));
        }
        // Columns 2 and 3 hold the total and series error counts; row 3 gets 11 and 65535 from the
        // lists set above.
        QCOMPARE(v.cell(3, 2), QStringLiteral("11"));
        QCOMPARE(v.cell(3, 3), QStringLiteral("65535"));
        f.screenshot(QStringLiteral("radio_sync_debug"));

        // n edited, not applied: rows go both ways; new rows start at "0" on red, numbered from 0.
        v.spin("SyncAxisNum_SpnBx")->setValue(2);
        f.tick();
        QCOMPARE(v.table()->rowCount(), 2);
        QCOMPARE(v.cell(1, 2), QStringLiteral("7"));
        v.spin("SyncAxisNum_SpnBx")->setValue(6);
        f.tick();
        QCOMPARE(v.table()->rowCount(), 6);
        QCOMPARE(v.table()->verticalHeaderItem(5)->text(), QStringLiteral("5"));
        QCOMPARE(v.cell(4, 1), QStringLiteral("0"));
        QCOMPARE(v.colour(4, 1), QColor(Qt::red));
        QCOMPARE(v.cell(1, 0), QStringLiteral("0"));

        // Counters reset, then refused.
        v.click("ErrorCntrsClear_Btn");
        QVERIFY(v.wait_log(QStringLiteral("счетчики ошибок сброшены")));
        QVERIFY(v.logged(QStringLiteral("запрос обнуления счетчиков ошибок")));
        QCOMPARE(dev->total_errors, (QVector<quint16>{0, 0, 0, 0}));
        // The next 62 is refused once, which must produce the refusal line.
        f.device().set_fault(fault::refuse, v.radio, 62, 1);
        v.click("ErrorCntrsClear_Btn");
        QVERIFY(v.wait_log(QStringLiteral("в сбросе счетчиков ошибок отказано")));

        // The settings page again: no more debug traffic.
        v.click("OptionFieldSelect_Btn");
        QCOMPARE(v.child<QGroupBox>("Options_GpBx")->title(), QStringLiteral("Настройки"));
        f.clear_requests();
        f.tick(6);
        QVERIFY(v.debug_requests().isEmpty());
    }

    // Placement: the selector stays below the device's limit, browsing changes no entry, edits
    // keep start + number within 20.
    void placement() {
        // Entries 0–2 become (0, 19), (10, 5) and (3, 4), which the `shown` loop reads back when
        // browsing axes 1, 2, 0 and 1.
        window_fixture f(profile([](QByteArray& b) {
            b[11] = 0;
            b[12] = 19;
            b[13] = 10;
            b[14] = 5;
            b[15] = 3;
            b[16] = 4;
        }));
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        QVERIFY(v.open(4));
        const QByteArray device = f.device().module(v.radio).submodule_settings[0];
        auto* axis = v.spin("CellSettings_Axis_SpnBx");
        auto* start = v.spin("CellSettings_StartCell_SpnBx");
        auto* number = v.spin("CellSettings_CPD_SpnBx");
        QVERIFY(f.run_until([&] { return v.page->placement_limit == 5; }, 5) >= 0);

        const int shown[][3] = {{1, 10, 5}, {2, 3, 4}, {0, 0, 19}, {1, 10, 5}};
        for (const auto& s : shown) {
            axis->setValue(s[0]);
            f.tick();
            QCOMPARE(start->value(), s[1]);
            QCOMPARE(number->value(), s[2]);
        }
        // Browsing must leave the page's block identical to the device's, and "Установить" then
        // sends it unchanged.
        QCOMPARE(block_bytes_of(v.page).toHex(' '), device.toHex(' '));
        v.click("SettingsSet_Btn");
        f.tick(2);
        QCOMPARE(f.requests(v.radio, 10).last().payload.toHex(' '), device.toHex(' '));

        // The axis selector is capped at `placement_limit` − 1, so 7 becomes 4.
        axis->setValue(7);
        QCOMPARE(axis->value(), 4);
        axis->setValue(3);
        QCOMPARE(axis->value(), 3);

        struct edit {
            int start, number; // the entry before
            bool on_start;     // which editor the user changes
            int value;
            int stored_start, stored_number;
        };
        // Each edit keeps start + number ≤ 20 and number ≤ 19. For example, start 18 on (0, 5)
        // cuts the number to 2, number 16 on (5, 5) pulls the start down to 4, and number 20 is
        // clamped to 19 with the start moved to 1.
        const edit edits[] = {
            {0, 5, true, 10, 10, 5},   {0, 5, true, 18, 18, 2},   {0, 5, true, 19, 19, 1},
            {10, 10, true, 12, 12, 8}, {5, 5, false, 16, 4, 16},  {5, 5, false, 20, 1, 19},
            {0, 0, false, 20, 0, 19},  {2, 18, false, 10, 2, 10},
        };
        for (const edit& e : edits) {
            const QByteArray row = QStringLiteral("%1+%2 %3 %4")
                                       .arg(e.start)
                                       .arg(e.number)
                                       .arg(e.on_start ? "start" : "number")
                                       .arg(e.value)
                                       .toUtf8();
            // Writes entry 3 straight into the page's block; the tick that follows lets the
            // editors show it before the edit.
            v.page->settings.placement[3] = {quint8(e.start), quint8(e.number)};
            f.tick();
            QVERIFY2(start->value() == e.start && number->value() == e.number, row.constData());
            (e.on_start ? start : number)->setValue(e.value);
            QVERIFY2(v.page->settings.placement[3].start == e.stored_start, row.constData());
            QVERIFY2(v.page->settings.placement[3].number == e.stored_number, row.constData());
            f.tick();
            QVERIFY2(start->value() == e.stored_start && number->value() == e.stored_number, row.constData());
        }
        v.click("SettingsSet_Btn");
        f.tick(2);
        // Entry 3 lies at bytes 11 + 2·3 and 11 + 2·3 + 1, and holds the last edit's (2, 10).
        const QByteArray sent = f.requests(v.radio, 10).last().payload;
        QCOMPARE(quint8(sent[11 + 6]), quint8(2));
        QCOMPARE(quint8(sent[11 + 7]), quint8(10));
    }

    // A device with 25 synchronised devices: its answers do not fit the 20 kept and are left.
    void more_than_twenty() {
        window_fixture f(profile([](QByteArray& b) { b[4] = 25; }));
        // A count past the window's 20: the lists asked for before the block came are longer than
        // the 20 devices the request allows for.
        f.answers_may_overflow = true;
        QVERIFY(f.connect_and_discover());
        page_view v(f);
        auto* dev = f.device().behaviour_as<radio_sync_behaviour>(v.radio, 0);
        dev->error_period = 1;
        // The debug page before the block comes: n = 25 is never limited by the settings page.
        v.click("OptionFieldSelect_Btn");
        f.show_module(v.radio);
        QVERIFY(f.run_until([&] { return f.requests(v.radio, 64).size() >= 2; }, 60) >= 0);
        f.tick(6);
        // The count 25 is kept in `settings`, but the table stops at 20 rows, and its error cells
        // stay "0" because the oversized answers are left unread.
        QCOMPARE(int(v.page->settings.device_count), 25);
        QVERIFY(!f.requests(v.radio, 60).isEmpty());
        QCOMPARE(f.requests(v.radio, 64).last().command, quint8(64));
        QCOMPARE(v.table()->rowCount(), 20);
        for (int row = 0; row < 20; ++row)
            QCOMPARE(v.cell(row, 2), QStringLiteral("0"));
        QCOMPARE(v.page->exchange, qint32(__zrb_sm_radio_sync::CZRB_sm_radio_sync::fetch_values));
    }
};

QTEST_MAIN(test_radio_sync_window)
#include "test_radio_sync_window.moc"
