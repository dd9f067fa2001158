// The virtual sensor tab and its axis indication window in the real main window over TCP against
// the simulated device: which channel each axis and answer entry stands for, polling while the
// indication is open, a device whose channels change behind the program, and the row buttons
// reaching the device as the right commands.
#include "core/ui/axis_indication_wnd.h"
#include "core/ui/axis_widget.h"
#include "modules/virtual_sensor/module_virtual_sensor_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/virtual_sensor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVariantList>
#include <QtTest>
#include <cstring>
#include <limits>

using zrb_sim::device_profile;
using zrb_sim::virtual_sensor_behaviour;
using zrb_test::window_fixture;

namespace {

// A field of a packed wire record as a value (the test macros bind references).
template <class T> T value(T v) {
    return v;
}

constexpr quint8 number = 1; // module number of the virtual sensor in the test devices
const QString prefix = QStringLiteral("Виртуальные преобразователи:  ");

QByteArray settings_block(const QVector<int>& channels) {
    QByteArray b(24, '\0');
    for (int c : channels)
        b[c] = 1;
    b[20] = char(0xE8);
    b[21] = 0x03;
    b[22] = 1;
    return b;
}

// A system module and a virtual sensor using `channels`; channel c stands at 1000·c + 7, its status
// word `word`, its channel status c mod 8, unless `data` says otherwise ({channel: coordinate}).
device_profile sensor_device(const QVector<int>& channels, quint16 word = 0x0200,
                             const QMap<int, qint64>& data = {}) {
    device_profile p;
    zrb_sim::module_profile system, vs;
    system.type_word = 0x0A00;
    vs.type_word = 0x0A0F;
    vs.state = 1;
    vs.settings = settings_block(channels);
    QVariantList list;
    for (int c = 0; c < 20; ++c)
        list << QVariantMap{{"channel", c},
                            {"coordinate", data.value(c, 1000LL * c + 7)},
                            {"status", word},
                            {"axis_status", c % 8}};
    vs.values.insert(QStringLiteral("channels"), list);
    p.modules = {system, vs};
    return p;
}

int demo_number(const device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules.at(i).type_code() == 15)
            return i;
    return -1;
}

template <class T> T* child(QWidget* w, const char* name) {
    T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!c)
        qWarning("no %s", name);
    return c;
}

int open_indications() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<axis_indication_wnd*>(w))
            ++n;
    return n;
}

QVector<int> first_bytes(const QVector<zrb_sim::request_record>& rs) {
    QVector<int> out;
    for (const auto& r : rs)
        out << (r.payload.isEmpty() ? -1 : quint8(r.payload[0]));
    return out;
}

} // namespace

class test_virtual_sensor_window : public QObject {
    Q_OBJECT

    // Connects, shows the tab, switches the module on and waits for its settings.
    module_virtual_sensor_wnd* open(window_fixture& f, quint8 n = number) {
        if (!f.connect_and_discover())
            return nullptr;
        auto* w = f.show_module_as<module_virtual_sensor_wnd>(n);
        if (!w || !f.switch_on(n))
            return nullptr;
        return f.run_until([&] { return !w->settings_awaited(); }, 50) >= 0 ? w : nullptr;
    }

    // Opens the indication, waits until a reading and a status answer have been taken, refreshes
    // the indication once.
    axis_indication_wnd* indicate(window_fixture& f, module_virtual_sensor_wnd* w, quint8 n = number) {
        child<QPushButton>(w, "Indication_Btn")->click();
        const int readings = f.requests(n, 22).size(), statuses = f.requests(n, 23).size();
        if (f.run_until(
                [&] { return f.requests(n, 22).size() > readings && f.requests(n, 23).size() > statuses; },
                20) < 0)
            return nullptr;
        f.tick();
        w->indication_upd();
        return w->indication_window();
    }

private slots:
    // Axes are the channels ticked now, in ascending order; answers are as long as the count the
    // device confirmed. Unticking channel 5 locally keeps three entries expected: channel 2 gets
    // the first, channel 17 the second, the third is dropped, and row 2 is no longer refreshed.
    void channel_mapping_data() {
        QTest::addColumn<QVector<int>>("device");
        QTest::addColumn<int>("untick");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("axes");     // channel of axes 0 to 3 (20: none)
        QTest::addColumn<QVector<qint64>>("shown"); // coordinate in each indication row
        QTest::newRow("2, 5, 17") << QVector<int>{2, 5, 17} << -1 << 3 << QVector<int>{2, 5, 17, 20}
                                  << QVector<qint64>{2007, 5007, 17007};
        QTest::newRow("5 unticked locally") << QVector<int>{2, 5, 17} << 5 << 3 << QVector<int>{2, 17, 20, 20}
                                            << QVector<qint64>{2007, 5007, 0};
        QTest::newRow("none") << QVector<int>{} << -1 << 0 << QVector<int>{20, 20, 20, 20}
                              << QVector<qint64>{};
        QTest::newRow("19 alone") << QVector<int>{19} << -1 << 1 << QVector<int>{19, 20, 20, 20}
                                  << QVector<qint64>{19007};
    }
    void channel_mapping() {
        QFETCH(QVector<int>, device);
        QFETCH(int, untick);
        QFETCH(int, count);
        QFETCH(QVector<int>, axes);
        QFETCH(QVector<qint64>, shown);
        window_fixture f(sensor_device(device));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        if (untick >= 0) {
            child<QSpinBox>(w, "AxisSelect_SpnBx")->setValue(untick + 1);
            f.tick();
            QVERIFY(child<QCheckBox>(w, "AxisEna_ChBx")->isChecked());
            child<QCheckBox>(w, "AxisEna_ChBx")->setChecked(false);
        }
        axis_indication_wnd* ind = indicate(f, w);
        QVERIFY(ind);
        QCOMPARE(int(w->get_enabled_count()), count);
        QVERIFY(!w->settings_awaited()); // the answers' lengths matched
        for (int axis = 0; axis < 4; ++axis)
            QCOMPARE(int(w->channel_of_axis(quint8(axis))), axes[axis]);
        if (untick >= 0) {
            QCOMPARE(value(w->get_channel_data(2).coordinate), qint64(2007));
            QCOMPARE(value(w->get_channel_data(17).coordinate), qint64(5007)); // the second entry
            QCOMPARE(int(w->get_channel_status(17)), 5);
            QCOMPARE(value(w->get_channel_data(5).coordinate), qint64(0));
        }
        QCOMPARE(ind->row_count(), shown.size());
        for (int row = 0; row < shown.size(); ++row)
            QCOMPARE(ind->row(row)->get_coordinate(), shown[row]);

        // Every axis asked for: only those with a channel go out, carrying the channel.
        f.clear_requests();
        for (quint8 axis = 0; axis < 4; ++axis) {
            w->s_start_ref_search(axis);
            w->s_stop_ref_search(axis);
            w->s_set_offset(axis, 0);
        }
        f.tick(2);
        QVector<int> channels;
        for (int c : axes)
            if (c < 20)
                channels << c;
        QCOMPARE(first_bytes(f.requests(number, 25)), channels);
        QCOMPARE(first_bytes(f.requests(number, 26)), channels);
        QCOMPARE(first_bytes(f.requests(number, 28)), channels);
        for (const auto& r : f.requests(number, 28))
            QCOMPARE(r.payload.mid(1), QByteArray(8, '\0'));
    }

    // Readings and statuses are polled only while the indication is open, four ticks apart each;
    // from the tick after closing, none.
    void polling_follows_the_indication() {
        window_fixture f(sensor_device({2, 5, 17}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.clear_requests();
        f.tick(8);
        QCOMPARE(f.requests(number, 22).size() + f.requests(number, 23).size(), 0);

        axis_indication_wnd* ind = indicate(f, w);
        QVERIFY(ind && w->is_indication_open());
        f.clear_requests();
        f.tick(8);
        QCOMPARE(f.requests(number, 22).size(), 2);
        QCOMPARE(f.requests(number, 23).size(), 2);
        QCOMPARE(f.requests(number).size(), 4 + f.requests(number, 3).size() + f.requests(number, 5).size());

        QPointer<axis_indication_wnd> gone = ind;
        ind->close();
        QTRY_VERIFY(gone.isNull());
        QVERIFY(!w->is_indication_open());
        QCOMPARE(w->indication_window(), nullptr);
        f.clear_requests();
        f.tick(8);
        QCOMPARE(f.requests(number, 22).size() + f.requests(number, 23).size(), 0);
        // The readings stay.
        QCOMPARE(value(w->get_channel_data(5).coordinate), qint64(5007));
    }

    // The device's channels change behind the program: the next answer's length differs, polling
    // stops, the settings are read again and the rows follow the new count.
    void device_channels_change() {
        window_fixture f(sensor_device({2, 5, 17}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        axis_indication_wnd* ind = indicate(f, w);
        QVERIFY(ind);
        QCOMPARE(ind->row_count(), 3);
        // Changed behind the program's back, the device answers for channels it was not asked about.
        f.answers_may_overflow = true;
        f.device().module(number).settings[5] = 0;
        f.device().module(number).settings[9] = 1;
        f.device().module(number).settings[11] = 1;
        const QString updated = prefix + QStringLiteral("настройки модуля обновлены");
        QVERIFY(f.run_until([&] { return f.log_lines().count(updated) == 2; }, 30) >= 0);
        QCOMPARE(int(w->get_enabled_count()), 4);
        QCOMPARE(int(w->channel_of_axis(2)), 11);
        const int readings = f.requests(number, 22).size();
        QVERIFY(f.run_until([&] { return value(w->get_channel_data(11).coordinate) == 11007; }, 20) >= 0);
        QVERIFY(f.requests(number, 22).size() > readings);
        QVERIFY(!w->settings_awaited());
        w->indication_upd();
        QCOMPARE(ind->row_count(), 4);
        QCOMPARE(ind->row(3)->get_coordinate(), qint64(17007));
    }

    // The rows' buttons follow the device's status words and reach it as commands 25, 26, 28; the
    // window's own buttons as 29 and 27 (G53 sent as 2).
    void buttons_reach_the_device() {
        window_fixture f(sensor_device({2, 5, 17}, 0x0200, {{17, 0}}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        auto* b = f.device().behaviour_as<virtual_sensor_behaviour>(number);
        QVERIFY(b);
        b->state[17].status = 0xFFFF;
        axis_indication_wnd* ind = indicate(f, w);
        QVERIFY(ind);
        auto* search0 = child<QPushButton>(ind->row(0), "RefSearch_Btn");
        QVERIFY(search0->isEnabled());
        QCOMPARE(search0->text(), QStringLiteral("Поиск реф. метки"));
        QVERIFY(!child<QPushButton>(ind->row(2), "RefSearch_Btn")->isEnabled());
        QVERIFY(!child<QPushButton>(ind->row(2), "SetOffset_Btn")->isEnabled());
        QCOMPARE(child<QLabel>(ind->row(1), "Status_Lbl")->text(),
                 QStringLiteral("Статус: ожидание остановки поиска реф.метки"));

        f.clear_requests();
        search0->click();
        child<QPushButton>(ind->row(1), "SetOffset_Btn")->click();
        child<QPushButton>(ind, "SetGlobalOffset_Btn")->click();
        child<QComboBox>(ind, "GSysSelect_CmbBx")->setCurrentIndex(1);
        child<QPushButton>(ind, "GSysSet_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(number, 25).value(0).payload, QByteArray(1, 2));
        QCOMPARE(f.requests(number, 28).value(0).payload, QByteArray("\x05\0\0\0\0\0\0\0\0", 9));
        QCOMPARE(f.requests(number, 29).value(0).payload, QByteArray());
        QCOMPARE(f.requests(number, 27).value(0).payload, QByteArray(1, 2));
        QCOMPARE(b->g_system, quint8(2));
        for (const char* text :
             {"запущен процесс поиска референтной метки", "смещение установлено",
              "начало координат текущей системы отсчета установлено", "система отсчета изменена"})
            QVERIFY2(f.log_lines().contains(prefix + QString::fromUtf8(text)), text);

        // The search runs once the device sets bit 11: the button stops it.
        QVERIFY(f.run_until(
                    [&] {
                        w->indication_upd();
                        return search0->text() == QStringLiteral("Остановить поиск");
                    },
                    20) >= 0);
        QVERIFY(search0->isEnabled());
        f.clear_requests();
        search0->click();
        f.tick(2);
        QCOMPARE(f.requests(number, 26).value(0).payload, QByteArray(1, 2));
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("поиск рефрентной метки остановлен")));
        QVERIFY(f.run_until(
                    [&] {
                        w->indication_upd();
                        return search0->text() == QStringLiteral("Поиск реф. метки");
                    },
                    20) >= 0);
    }

    // Coordinates cross the wire and reach the rows exactly.
    void exact_coordinates() {
        const qint64 big = (1LL << 53) + 1, low = std::numeric_limits<qint64>::min();
        window_fixture f(sensor_device({0, 1}, 0x0200, {{0, big}, {1, low}}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        axis_indication_wnd* ind = indicate(f, w);
        QVERIFY(ind);
        QCOMPARE(ind->row(0)->get_coordinate(), big);
        QCOMPARE(ind->row(1)->get_coordinate(), low);
    }

    // "Индикация" while a window is open brings that one forward; the tab's end takes it along.
    void one_indication_window() {
        QPointer<axis_indication_wnd> kept;
        {
            window_fixture f(sensor_device({2}));
            module_virtual_sensor_wnd* w = open(f);
            QVERIFY(w);
            axis_indication_wnd* ind = indicate(f, w);
            QVERIFY(ind);
            child<QPushButton>(w, "Indication_Btn")->click();
            f.tick();
            QCOMPARE(w->indication_window(), ind);
            QCOMPARE(open_indications(), 1);
            kept = ind;
        }
        QVERIFY(kept.isNull());
        QCOMPARE(open_indications(), 0);
    }

    // The settings controls: filled once the settings have arrived; the axis selector at 20 edits
    // channel 19, and "Установить" writes the block, after which the count follows.
    void settings_controls() {
        window_fixture f(sensor_device({2, 5, 17}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick();
        QCOMPARE(child<QLabel>(w, "State_Txt")->text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(child<QPushButton>(w, "State_Btn")->text(), QStringLiteral("Выключить"));
        QCOMPARE(child<QSpinBox>(w, "UpdInterval_SpnBx")->value(), 1000);
        QVERIFY(child<QCheckBox>(w, "AutoUpd_ChBx")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "LogSave_ChBx")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "AxisEna_ChBx")->isChecked());
        child<QSpinBox>(w, "AxisSelect_SpnBx")->setValue(20);
        f.tick();
        QVERIFY(!child<QCheckBox>(w, "AxisEna_ChBx")->isChecked());
        child<QCheckBox>(w, "AxisEna_ChBx")->setChecked(true);
        child<QSpinBox>(w, "UpdInterval_SpnBx")->setValue(250);
        child<QCheckBox>(w, "LogSave_ChBx")->setChecked(true);
        QCOMPARE(int(w->get_enabled_count()), 3);
        child<QPushButton>(w, "SetSettings_Btn")->click();
        f.tick(2);
        QByteArray expected = settings_block({2, 5, 17, 19});
        expected[20] = char(250);
        expected[21] = 0;
        expected[23] = 1;
        QCOMPARE(f.device().module(number).settings, expected);
        QCOMPARE(int(w->get_enabled_count()), 4);
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("настройки изменены")));
        child<QPushButton>(w, "State_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(number).state, quint8(1));
    }

    // "Обновить" reads the device's block anew (command 7): the controls and the channel count
    // follow what the device now holds, and "Установить" sends that back.
    void update_reads_the_device_block_again() {
        window_fixture f(sensor_device({2, 5, 17}));
        module_virtual_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick();
        QByteArray changed = settings_block({0, 19});
        changed[20] = char(0xF4); // 500 ms
        changed[21] = 0x01;
        changed[22] = 0; // no automatic polling
        changed[23] = 1; // log saving
        f.device().module(number).settings = changed;
        f.tick(2);
        QCOMPARE(child<QSpinBox>(w, "UpdInterval_SpnBx")->value(), 1000); // nothing read by itself
        f.clear_requests();
        child<QPushButton>(w, "GetSettings_Btn")->click();
        f.tick(3);
        QCOMPARE(f.requests(number, 7).size(), 1);
        QCOMPARE(child<QSpinBox>(w, "UpdInterval_SpnBx")->value(), 500);
        QVERIFY(!child<QCheckBox>(w, "AutoUpd_ChBx")->isChecked());
        QVERIFY(child<QCheckBox>(w, "LogSave_ChBx")->isChecked());
        child<QSpinBox>(w, "AxisSelect_SpnBx")->setValue(20);
        f.tick();
        QVERIFY(child<QCheckBox>(w, "AxisEna_ChBx")->isChecked());
        QCOMPARE(int(w->get_enabled_count()), 2);
        f.clear_requests();
        child<QPushButton>(w, "SetSettings_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(number, 8).value(0).payload, changed);
    }

    // "Установить" before the device's settings have arrived, the module not even on: the form
    // shows the defaults, and they go out (no channel in use, 1000 ms, polling on, no log saving).
    void write_before_settings_sends_the_defaults() {
        window_fixture f(sensor_device({2}));
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_virtual_sensor_wnd>(number);
        QVERIFY(w);
        QVERIFY(w->settings_awaited());
        QVERIFY(child<QCheckBox>(w, "AutoUpd_ChBx")->isChecked());
        QCOMPARE(child<QSpinBox>(w, "UpdInterval_SpnBx")->value(), 1000);
        QVERIFY(!child<QCheckBox>(w, "LogSave_ChBx")->isChecked());
        child<QPushButton>(w, "SetSettings_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(number, 8).value(0).payload.toHex(' '),
                 (QByteArray(20, 0) + QByteArray::fromHex("E8030100")).toHex(' '));
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("изменение настроек модуля...")));
        QVERIFY(!f.log_lines().contains(
            prefix + QStringLiteral("необходимо дождаться получения всех параметров модуля")));
    }

    // The demo device's tab and its three-row indication, for the eye.
    void demo_pictures() {
        const device_profile p = device_profile::demo();
        const int n = demo_number(p);
        QVERIFY(n > 0);
        window_fixture f(p);
        module_virtual_sensor_wnd* w = open(f, quint8(n));
        QVERIFY(w);
        axis_indication_wnd* ind = indicate(f, w, quint8(n));
        QVERIFY(ind);
        f.tick(6);
        w->indication_upd();
        QCOMPARE(ind->row_count(), 3);
        QCOMPARE(child<QLabel>(ind->row(1), "Status_Lbl")->text(),
                 QStringLiteral("Статус: ожидание установки смещения"));
        QVERIFY(!child<QPushButton>(ind->row(2), "SetOffset_Btn")->isEnabled());
        f.tick();
        f.screenshot(QStringLiteral("virtual_sensor_tab"));
        f.screenshot(QStringLiteral("virtual_sensor_indication"), ind);
    }
};

QTEST_MAIN(test_virtual_sensor_window)
#include "test_virtual_sensor_window.moc"
