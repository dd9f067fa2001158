#include "submodules/radio_zhva_link/submodule_radio_zhva_link_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/radio_zhva_link.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;
using zrb_sim::fault;
using zrb_sim::radio_zhva_link_behaviour;

namespace {

constexpr quint8 radio_type = 14;
constexpr int zhva_index = 1; // the demo radio's second submodule

quint8 radio_number(const device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules[i].type_code() == radio_type)
            return quint8(i);
    return 255;
}

// The demo device with its radio on in the ЖВА link mode and `n` sensors in the link's block.
device_profile profile(quint8 n) {
    device_profile p = device_profile::demo();
    auto& m = p.modules[radio_number(p)];
    m.state = 0;
    m.mode = zhva_index;
    m.submodule_settings[zhva_index] = QByteArray::fromHex("0000000014000000");
    m.submodule_settings[zhva_index][3] = char(n);
    return p;
}

bool is_poll(quint8 command) {
    return (command >= 60 && command <= 69 && command != 62);
}

const quint8 cycle[9] = {63, 64, 65, 66, 67, 60, 61, 69, 68};

// The ЖВА page inside the radio tab, its table and its device side.
struct zhva_view {
    window_fixture& f;
    quint8 n;
    QWidget* page = nullptr;
    QTableWidget* table = nullptr;
    radio_zhva_link_behaviour* dev = nullptr;

    explicit zhva_view(window_fixture& f) : f(f), n(radio_number(f.device().profile())) {
        dev = f.device().behaviour_as<radio_zhva_link_behaviour>(n, zhva_index);
    }
    // Connects, discovers and shows the radio tab.
    bool open() {
        if (!f.connect_and_discover())
            return false;
        QWidget* w = f.show_module(n);
        page = w ? w->findChild<QWidget*>(QStringLiteral("submodule_radio_zhva_link_wnd")) : nullptr;
        table = page ? page->findChild<QTableWidget*>(QStringLiteral("Status_Tbl")) : nullptr;
        return table && dev;
    }
    template <class T> T* child(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) const { child<QAbstractButton>(name)->click(); }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QColor colour(int row) const { return table->item(row, 0)->background().color(); }
    // The status polls the device got since the requests were last cleared.
    QVector<quint8> polls() const {
        QVector<quint8> out;
        for (const auto& r : f.requests(n))
            if (is_poll(r.command))
                out << r.command;
        return out;
    }
    bool logged(const QString& text) const {
        return f.log_lines().contains(QStringLiteral("ЖВА Линк:  ") + text);
    }
    int count(const QString& text) const { return f.log_lines().count(QStringLiteral("ЖВА Линк:  ") + text); }
    // Ticks until one more line `text` is in the log.
    bool wait_log(const QString& text, int limit = 20) const {
        const int before = count(text);
        return f.run_until([&] { return count(text) > before; }, limit) >= 0;
    }
    bool wait_rows(int rows, int limit = 40) const {
        return f.run_until([&] { return table->rowCount() == rows; }, limit) >= 0;
    }
    // Shows the settings page, runs `edit` on it once it shows the block, and goes back.
    void on_settings_page(const std::function<void()>& edit) const {
        click("OptionFieldSelect_Btn");
        f.tick();
        edit();
        click("OptionFieldSelect_Btn");
    }
};

QByteArray last_payload(window_fixture& f, quint8 n, quint8 command) {
    const auto r = f.requests(n, command);
    return r.isEmpty() ? QByteArray("<none>") : r.last().payload;
}

} // namespace

class test_zhva_link_window : public QObject {
    Q_OBJECT
private slots:
    // Settings answers lost: one is made good by asking once more without a line; two end the fetch
    // with the line, and "Обновить" starts it again with its line.
    void lost_settings_answers_data() {
        QTest::addColumn<int>("lost");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void lost_settings_answers() {
        QFETCH(int, lost);
        window_fixture f(profile(2));
        zhva_view v(f);
        f.device().set_fault(fault::no_answer, v.n, 9, lost);
        QVERIFY(v.open());
        const QString failed = QStringLiteral("не удалось получить параметры подмодуля");
        if (lost == 2) {
            QVERIFY(v.wait_log(failed, 40));
            v.click("UpdConf_Btn");
        }
        QVERIFY(v.wait_rows(3));
        QCOMPARE(f.requests(v.n, 9).size(), lost + 1);
        QCOMPARE(v.count(failed), lost - 1);
        QCOMPARE(v.count(QStringLiteral("обновление настроек подмодуля...")), lost);
    }

    // 9 and a poll on the first tick, then one poll per tick in cycle order; a silent 9 stops the
    // polling until "Обновить" brings the settings; another mode and back asks for them again.
    void polling() {
        window_fixture f(profile(2));
        zhva_view v(f);
        const quint8 n = v.n;
        f.device().set_fault(fault::no_answer, n, 9, 2);
        QVERIFY(v.open());
        QCOMPARE(v.table->rowCount(), 1);
        QVERIFY(f.run_until([&] { return !f.requests(n, 9).isEmpty(); }, 30) >= 0);
        QCOMPARE(v.polls().size(), 1);
        const int start = int(std::find(cycle, cycle + 9, v.polls().at(0)) - cycle);
        QVERIFY(start < 9);

        // The answer never comes: nothing is polled; after ten ticks 9 is asked once more without
        // a line, and the 10th tick after that gives up.
        f.clear_requests();
        f.tick(10);
        QVERIFY(v.polls().isEmpty());
        QCOMPARE(f.requests(n, 9).size(), 0);
        f.tick();
        QCOMPARE(f.requests(n, 9).size(), 1);
        QCOMPARE(v.polls(), QVector<quint8>{cycle[(start + 1) % 9]});
        QCOMPARE(f.log_lines().filter(QStringLiteral("обновление настроек подмодуля")).size(), 1);
        f.clear_requests();
        f.tick(9);
        QVERIFY(!v.logged(QStringLiteral("не удалось получить параметры подмодуля")));
        f.tick();
        QVERIFY(v.logged(QStringLiteral("не удалось получить параметры подмодуля")));
        f.tick(3);
        QVERIFY(v.polls().isEmpty());
        QCOMPARE(f.requests(n, 9).size(), 0);
        QCOMPARE(v.table->rowCount(), 1);

        // "Применить" meanwhile sends the start values the editors show (the device turns them
        // away here, so that its own block comes next).
        QCOMPARE(v.child<QSpinBox>("CritErrRate_SpnBx")->value(), 20);
        QCOMPARE(v.child<QSpinBox>("EncNum_SpnBx")->value(), 1);
        f.device().set_fault(fault::refuse, n, 10, 1);
        v.click("SetConf_Btn");
        f.tick(2);
        QCOMPARE(last_payload(f, n, 10).toHex(' '), QByteArray("00 00 00 01 14 00 00 00"));
        QVERIFY(v.logged(QStringLiteral("в изменении настроек отказано")));
        QVERIFY(!v.logged(QStringLiteral("необходимо дождаться получения всех параметров модуля")));
        f.clear_requests();

        // "Обновить": the fetch starts again, the settings arrive, and the cycle goes on where it
        // stopped.
        v.click("UpdConf_Btn");
        QVERIFY(v.wait_log(QStringLiteral("настройки подмодуля обновлены")));
        QCOMPARE(f.log_lines().filter(QStringLiteral("обновление настроек подмодуля")).size(), 2);
        // The fetch's tick polls too, and so does the tick that takes the answer.
        QCOMPARE(v.polls(), (QVector<quint8>{cycle[(start + 2) % 9], cycle[(start + 3) % 9]}));
        f.clear_requests();
        for (int t = 4; t <= 12; ++t) {
            f.tick();
            QCOMPARE(v.polls(), QVector<quint8>{cycle[(start + t) % 9]});
            f.clear_requests();
        }
        QCOMPARE(v.table->rowCount(), 3);

        // Another mode and back.
        auto* radio = f.module(n);
        f.device().module(n).mode = 0;
        QVERIFY(f.run_until([&] { return radio->get_active_submodule() == 0; }, 20) >= 0);
        f.clear_requests();
        f.tick(3);
        QVERIFY(v.polls().isEmpty());
        f.device().module(n).mode = zhva_index;
        QVERIFY(f.run_until([&] { return !f.requests(n, 9).isEmpty(); }, 20) >= 0);
        QCOMPARE(v.polls().size(), 1);
        QVERIFY(v.wait_log(QStringLiteral("настройки подмодуля обновлены")));
    }

    // What the table shows of the device's lists.
    void status_cells() {
        window_fixture f(profile(3));
        zhva_view v(f);
        v.dev->position[1] = 10001;
        v.dev->position[2] = 10000;
        v.dev->position[3] = 1;
        v.dev->voltage[1] = 3300;
        v.dev->temperature[1] = 65535;
        v.dev->rssi[1] = -70;
        v.dev->lqi[1] = 180;
        v.dev->error_period = 0;
        v.dev->total_errors[1] = 1234;
        v.dev->series_errors[1] = 5;
        v.dev->states[0] = 2;
        v.dev->states[1] = 2;
        v.dev->states[2] = 1;
        v.dev->states[3] = 0;
        QVERIFY(v.open());
        QVERIFY(v.wait_rows(4));
        QVERIFY(f.run_until([&] { return v.cell(3, 1) == QStringLiteral("0.001") && v.cell(1, 7) == "5"; },
                            30) >= 0);
        f.tick(9); // every list once more
        const QStringList row1{"1", "-.---", "3.300", "65535", "-70", "180", "1234", "5"};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(v.cell(1, c), row1[c]);
        QCOMPARE(v.cell(0, 0), QStringLiteral("Модем"));
        QCOMPARE(v.cell(2, 1), QStringLiteral("10.000"));
        QCOMPARE(v.cell(3, 0), QStringLiteral("3"));
        QCOMPARE(v.colour(0), QColor(Qt::green));
        QCOMPARE(v.colour(1), QColor(Qt::green));
        QCOMPARE(v.colour(2), QColor(Qt::red));
        QCOMPARE(v.colour(3), QColor(Qt::red));
        for (int c = 0; c < 8; ++c)
            QCOMPARE(v.table->item(1, c)->textAlignment(), int(Qt::AlignCenter));
        f.screenshot(QStringLiteral("zhva_link_cells"));
    }

    // Enabled only at link state 2 or less; the argument × 1000, rounded; the answers' texts.
    void sensor_commands() {
        window_fixture f(profile(1));
        zhva_view v(f);
        const quint8 n = v.n;
        v.dev->link_state = 3;
        v.dev->error_period = 0;
        QVERIFY(v.open());
        const char* const gated[] = {"ExecPwrOff_Btn",  "ExecRelSwitch_Btn", "ExecAbsSwitch_Btn",
                                     "ExecTaskSet_Btn", "ExecOffsetSet_Btn", "ExecArg_SpnBx"};
        const auto all_enabled = [&](bool on) {
            for (const char* name : gated)
                if (v.child<QWidget>(name)->isEnabled() != on)
                    return false;
            return true;
        };
        QVERIFY(all_enabled(true)); // before the first refresh
        QVERIFY(f.run_until([&] { return !f.requests(n, 69).isEmpty(); }, 30) >= 0);
        f.tick(2);
        QVERIFY(all_enabled(false));
        QVERIFY(v.child<QWidget>("ErrorCntrsClear_Btn")->isEnabled());
        f.clear_requests();
        v.click("ExecPwrOff_Btn");
        QCOMPARE(v.child<QPushButton>("ExecPwrOff_Btn")->isEnabled(), false);
        auto* model = dynamic_cast<submodule_radio_zhva_link_wnd*>(v.page);
        QVERIFY(model);
        model->power_off_sensors(); // called regardless of the button
        f.tick(2);
        QCOMPARE(f.requests(n, 70).size(), 0);

        v.dev->link_state = 2;
        QVERIFY(f.run_until([&] { return all_enabled(true); }, 20) >= 0);

        // The argument as sent.
        auto* arg = v.child<QDoubleSpinBox>("ExecArg_SpnBx");
        QCOMPARE(arg->decimals(), 3);
        QCOMPARE(arg->maximum(), 65.535);
        const struct {
            double value;
            const char* payload;
        } args[] = {{2.5, "c4 09"}, {1.005, "ed 03"}, {65.535, "ff ff"}, {0, "00 00"}, {70, "ff ff"}};
        for (const auto& a : args) {
            arg->setValue(a.value);
            v.click("ExecTaskSet_Btn");
            v.click("ExecOffsetSet_Btn");
            f.tick(2);
            QCOMPARE(last_payload(f, n, 72).toHex(' '), QByteArray(a.payload));
            QCOMPARE(last_payload(f, n, 74).toHex(' '), QByteArray(a.payload));
        }

        // Each button: accepted, then refused.
        const struct {
            const char* button;
            quint8 command;
            const char* request;
            const char* accepted;
            const char* refused;
        } buttons[] = {
            {"ErrorCntrsClear_Btn", 62, "запрос обнуления счетчиков ошибок", "счетчики ошибок сброшены",
             "в сбросе счетчиков ошибок отказано"},
            {"ExecPwrOff_Btn", 70, "запрос выключения преобразователей",
             "команда на выключение преобразователей принята", "в выключении преобразователей отказано"},
            {"ExecRelSwitch_Btn", 71, "запрос переключения на относительную СО с обнулением",
             "команда на переключение в относительную СО принята",
             "в переключении в относительную СО отказано"},
            {"ExecAbsSwitch_Btn", 73, "запрос переключения на абсолютную СО",
             "команда на переключения на абсолютную СО принята", "в переключении на абсолютную СО отказано"},
            {"ExecTaskSet_Btn", 72, "запрос установки задания", "команда на установку задания принята",
             "в установке задания отказано"},
            {"ExecOffsetSet_Btn", 74, "запрос установки смещения", "команда на установку смещения принята",
             "в установке смещения отказано"},
        };
        v.dev->total_errors[1] = 9;
        arg->setValue(1.5);
        for (const auto& b : buttons) {
            v.dev->commands.clear();
            v.click(b.button);
            QVERIFY2(v.wait_log(QString::fromUtf8(b.accepted)), b.button);
            QVERIFY2(v.logged(QString::fromUtf8(b.request)), b.button);
            if (b.command != 62) {
                QCOMPARE(v.dev->commands.size(), 1);
                QCOMPARE(int(v.dev->commands[0].command), int(b.command));
            }
            f.device().set_fault(fault::refuse, n, b.command, 1);
            v.click(b.button);
            QVERIFY2(v.wait_log(QString::fromUtf8(b.refused)), b.button);
        }
        QCOMPARE(int(v.dev->total_errors[1]), 0);
    }

    // "Применить" with fewer or more sensors: the rows follow once the device has accepted; lists
    // of the old length are ignored meanwhile.
    void sensor_count_change() {
        window_fixture f(profile(3));
        zhva_view v(f);
        const quint8 n = v.n;
        v.dev->error_period = 0;
        QVERIFY(v.open());
        QVERIFY(v.wait_rows(4));
        QVERIFY(f.run_until([&] { return v.cell(1, 1) == QStringLiteral("1.267"); }, 20) >= 0);

        v.on_settings_page([&] {
            QCOMPARE(v.child<QSpinBox>("EncNum_SpnBx")->value(), 3);
            v.child<QSpinBox>("EncNum_SpnBx")->setValue(1);
        });
        v.dev->position[1] = 4321;
        f.tick(12);
        QCOMPARE(v.table->rowCount(), 4);
        QCOMPARE(v.cell(1, 1), QStringLiteral("1.267"));

        v.click("SetConf_Btn");
        QVERIFY(v.wait_log(QStringLiteral("настройки установлены")));
        QCOMPARE(last_payload(f, n, 10).toHex(' '), QByteArray("00 00 00 01 14 00 00 00"));
        QVERIFY(v.wait_rows(2, 3));
        QVERIFY(f.run_until([&] { return v.cell(1, 1) == QStringLiteral("4.321"); }, 20) >= 0);

        v.on_settings_page([&] { v.child<QSpinBox>("EncNum_SpnBx")->setValue(5); });
        v.click("SetConf_Btn");
        QVERIFY(v.wait_rows(6));
        QStringList numbers;
        for (int r = 0; r < 6; ++r)
            numbers << v.cell(r, 0);
        QCOMPARE(numbers, (QStringList{"Модем", "1", "2", "3", "4", "5"}));
        QCOMPARE(f.device().module(n).submodule_settings[zhva_index].toHex(' '),
                 QByteArray("00 00 00 05 14 00 00 00"));

        // A refused write leaves the rows as they are.
        f.device().set_fault(fault::refuse, n, 10, 1);
        v.on_settings_page([&] { v.child<QSpinBox>("EncNum_SpnBx")->setValue(2); });
        v.click("SetConf_Btn");
        QVERIFY(v.wait_log(QStringLiteral("в изменении настроек отказано")));
        f.tick(3);
        QCOMPARE(v.table->rowCount(), 6);
    }

    // A device that reports 40 sensors: the lists are not taken, the table stops at 31 rows.
    void too_many_sensors() {
        window_fixture f(profile(40));
        // A count past the window's 30: the poll that goes with the first settings request expects
        // at most 31 entries.
        f.answers_may_overflow = true;
        zhva_view v(f);
        QVERIFY(v.open());
        QVERIFY(v.wait_rows(31));
        f.tick(20);
        QCOMPARE(v.table->rowCount(), 31);
        QCOMPARE(v.cell(30, 0), QStringLiteral("30"));
        QCOMPARE(v.cell(1, 1), QStringLiteral("0.000"));
        QVERIFY(!f.requests(v.n, 63).isEmpty());
    }

    // Both pages on the demo device, in the ЖВА mode chosen by the user.
    void demo_screenshots() {
        window_fixture f;
        zhva_view v(f);
        QVERIFY(v.open());
        auto* radio = f.show_module(v.n);
        auto* combo = radio->findChild<QComboBox*>(QStringLiteral("ModuleModeSel_CmbBx"));
        QVERIFY(f.run_until([&] { return radio->findChild<QWidget*>("ModuleModeChange_Btn")->isEnabled(); },
                            20) >= 0);
        combo->setCurrentIndex(zhva_index);
        radio->findChild<QPushButton*>(QStringLiteral("ModuleModeChange_Btn"))->click();
        auto* stack = radio->findChild<QStackedWidget*>(QStringLiteral("ModuleMode_StkWdg"));
        QVERIFY(f.run_until([&] { return stack->currentWidget() == v.page && v.cell(1, 1) == "1.267"; },
                            40) >= 0);
        f.tick(9); // every list once
        auto* box = v.child<QGroupBox>("Options_GpBx");
        QCOMPARE(box->title(), QStringLiteral("Отладка"));
        QCOMPARE(v.child<QStackedWidget>("OptionsFields_StcWdg")->currentIndex(), 1);
        f.screenshot(QStringLiteral("zhva_link_status"));
        v.click("OptionFieldSelect_Btn");
        f.tick();
        QCOMPARE(box->title(), QStringLiteral("Настройки"));
        QCOMPARE(v.child<QSpinBox>("CritErrRate_SpnBx")->value(), 20);
        QCOMPARE(v.child<QSpinBox>("EncNum_SpnBx")->value(), 1);
        f.screenshot(QStringLiteral("zhva_link_settings"));
    }
};

QTEST_MAIN(test_zhva_link_window)
#include "test_zhva_link_window.moc"
