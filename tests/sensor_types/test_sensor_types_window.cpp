// The sensor types' pages in the real sensor tab over TCP against the simulated device: reading,
// editing and applying each block, the SSI frame rules on device values, the frequency combos,
// the data width the coordinate display pads to, and the incremental encoder's commands.
#include "modules/sensor/module_sensor_wnd.h"
#include "submodules/sensor_analog/submodule_sensor_analog_wnd.h"
#include "submodules/sensor_biss_b/submodule_sensor_biss_b_wnd.h"
#include "submodules/sensor_inc/submodule_sensor_inc_wnd.h"
#include "submodules/sensor_ssi/submodule_sensor_ssi_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/sensor.h"
#include "tests/sim/sim_device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLCDNumber>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>
#include <functional>

using zrb_sim::fault;
using zrb_test::window_fixture;

namespace {

// The demo sensor's submodules, by index (= mode).
enum type_index { incremental = 0, ssi = 1, analog = 3, biss_b = 4 };

template <class M> QByteArray bytes(const M& block) {
    return QByteArray(reinterpret_cast<const char*>(&block), int(sizeof block));
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

quint8 sensor_number(const zrb_sim::device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules[i].type_code() == 1)
            return quint8(i);
    return 255;
}

// The demo device with its sensor in mode `mode`.
zrb_sim::device_profile demo_in_mode(int mode) {
    zrb_sim::device_profile p = zrb_sim::device_profile::demo();
    p.modules[sensor_number(p)].mode = quint8(mode);
    return p;
}

// The sensor tab, its sensor-type page shown.
struct sensor_tab {
    window_fixture& f;
    quint8 number;
    module_sensor_wnd* w = nullptr;

    sensor_tab(window_fixture& f) : f(f), number(sensor_number(zrb_sim::device_profile::demo())) {}

    // Until the sensor's settings and those of its active type have arrived.
    bool open();
    template <class T> T* child(const char* name) const {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* page(int index) const {
        return child<QStackedWidget>("Sensor_OptionField_StcWdg")->widget(index);
    }
    template <class W> W* page_as(int index) const { return dynamic_cast<W*>(page(index)); }
    template <class T> T* in_page(int index, const char* name) const {
        return page(index)->findChild<T*>(QString::fromLatin1(name));
    }
    // "Изменить на:" with item `index`; true once the model has the new type.
    bool switch_type(int index) {
        child<QComboBox>("Sensor_NewModeSel_CmbBx")->setCurrentIndex(index);
        child<QPushButton>("Sensor_ModeChange_Btn")->click();
        return f.run_until([&] { return w->get_active_submodule() == index; }, 20) >= 0;
    }
    QByteArray& device_block(int index) { return f.device().module(number).submodule_settings[index]; }
    zrb_sim::sensor_behaviour* axis() { return f.device().behaviour_as<zrb_sim::sensor_behaviour>(number); }
    bool logged(const QString& line) const { return f.log_lines().contains(line); }
    bool wait_log(const QString& line, int limit = 10) {
        return f.run_until([&] { return logged(line); }, limit) >= 0;
    }
};

// Sets `box` to `value`, or to one less when it shows that already: every call is a change.
void bump(QSpinBox* box, int value) {
    box->setValue(box->value() == value ? value - 1 : value);
}

// What the tests need of one type's page.
struct page_case {
    int index = 0;
    QString name;
    QString accepted;
    const char* apply = "";
    const char* update = "";
    std::function<QByteArray(QWidget*)> block;
    std::function<bool(QWidget*)> awaited;
    std::function<void(sensor_tab&)> edit; // changes one editor
};

template <class W>
page_case make_page(int index, const char* name, const char* accepted, const char* apply, const char* update,
                    std::function<void(sensor_tab&)> edit) {
    page_case c;
    c.index = index;
    c.name = QString::fromUtf8(name);
    c.accepted = QString::fromUtf8(accepted);
    c.apply = apply;
    c.update = update;
    c.block = [](QWidget* p) { return bytes(dynamic_cast<W*>(p)->get_settings()); };
    c.awaited = [](QWidget* p) { return dynamic_cast<W*>(p)->settings_awaited(); };
    c.edit = std::move(edit);
    return c;
}

page_case page_of(int index) {
    switch (index) {
    case incremental:
        return make_page<submodule_sensor_inc_wnd>(
            index, "Инкрементный", "настройки установлены", "Sensor_Encoder_SetSet_Btn",
            "Sensor_Encoder_UpdSet_Btn",
            [](sensor_tab& t) { t.in_page<QCheckBox>(incremental, "Sensor_Encoder_SwapAB_ChkBx")->click(); });
    case ssi:
        return make_page<submodule_sensor_ssi_wnd>(
            index, "SSI", "настройка установлены", "Sensor_SSI_SetSet_Btn", "Sensor_SSI_SetUpdate_Btn",
            [](sensor_tab& t) { bump(t.in_page<QSpinBox>(ssi, "Sensor_SSI_AlarmInvert_SpnBx"), 40000); });
    case analog:
        return make_page<submodule_sensor_analog_wnd>(
            index, "Аналоговый", "настройки установлены", "Sensor_SUI_Settings_SetSet_Btn",
            "Sensor_SUI_Settings_SetUpd_Btn", [](sensor_tab& t) {
                bump(t.in_page<QSpinBox>(analog, "Sensor_SUI_Settings_MaxCrit_SpnBx"), 777);
            });
    default:
        return make_page<submodule_sensor_biss_b_wnd>(
            index, "BiSS B", "настройка установлены", "Sensor_BISS_Settings_SetSet_Btn",
            "Sensor_BISS_Settings_SetRefresh_Btn", [](sensor_tab& t) {
                bump(t.in_page<QSpinBox>(biss_b, "Sensor_BISS_Settings_NDataBits_SpnBx"), 64);
            });
    }
}

bool sensor_tab::open() {
    if (!f.connect_and_discover())
        return false;
    w = f.show_module_as<module_sensor_wnd>(number);
    if (!w || !f.switch_on(number))
        return false;
    child<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(1);
    const int mode = f.device().module(number).mode;
    const page_case active = page_of(mode);
    return f.run_until(
               [&] {
                   return !w->settings_awaited() && w->get_active_submodule() == mode &&
                          !active.awaited(page(mode));
               },
               50) >= 0;
}

void add_type_rows() {
    QTest::addColumn<int>("index");
    QTest::newRow("incremental") << int(incremental);
    QTest::newRow("ssi") << int(ssi);
    QTest::newRow("analog") << int(analog);
    QTest::newRow("biss_b") << int(biss_b);
}

} // namespace

class test_sensor_types_window : public QObject {
    Q_OBJECT
private slots:
    // Answers 9 one byte short or long are ignored and asked again within two ticks; the exact
    // block is taken and shown unchanged; an edit and "Применить" leave exactly the model's block
    // in the device, a refusal keeps the edit; "Обновить" reads the device's block again.
    void settings_round_trip_data() { add_type_rows(); }
    void settings_round_trip() {
        QFETCH(int, index);
        const page_case c = page_of(index);
        window_fixture f(demo_in_mode(index == incremental ? ssi : incremental));
        sensor_tab t(f);
        QVERIFY(t.open());
        const QByteArray good = t.device_block(index);
        const QByteArray defaults = c.block(t.page(index));
        const QString taken = c.name + QStringLiteral(":  настройки подмодуля обновлены");

        t.device_block(index) = good + '\x01';
        QVERIFY(t.switch_type(index));
        f.answers_may_overflow = true; // the longer block is the fault under test
        for (const QByteArray& wrong : {good + '\x01', good.left(good.size() - 1)}) {
            t.device_block(index) = wrong;
            f.tick(2); // an answer of the wrong length in flight at most
            f.clear_requests();
            f.tick(2);
            QCOMPARE(f.requests(t.number, 9).size(), 1);
            QCOMPARE(c.block(t.page(index)), defaults);
            QVERIFY(c.awaited(t.page(index)));
            QVERIFY(!t.logged(taken));
        }
        t.device_block(index) = good;
        QVERIFY(t.wait_log(taken, 4));
        f.tick(2);
        QCOMPARE(c.block(t.page(index)), good);
        f.screenshot(QStringLiteral("sensor_type_%1").arg(index));

        c.edit(t);
        const QByteArray edited = c.block(t.page(index));
        QVERIFY(edited != good);
        t.in_page<QPushButton>(index, c.apply)->click();
        QVERIFY(t.wait_log(c.name + ":  " + c.accepted, 4));
        QCOMPARE(t.device_block(index), edited);
        QCOMPARE(f.requests(t.number, 10).last().payload, edited);

        f.device().set_fault(fault::refuse, t.number, 10, 1);
        c.edit(t);
        const QByteArray refused = c.block(t.page(index));
        t.in_page<QPushButton>(index, c.apply)->click();
        QVERIFY(t.wait_log(c.name + QStringLiteral(":  в изменении настроек отказано"), 4));
        QCOMPARE(t.device_block(index), edited);
        QCOMPARE(c.block(t.page(index)), refused);

        t.in_page<QPushButton>(index, c.update)->click();
        QVERIFY(f.run_until([&] { return c.block(t.page(index)) == edited; }, 4) >= 0);
    }

    // Data bits 60 and status bits 10 from the device, while the box shows 24, end as 54 within two
    // refreshes, and 54 is what "Применить" sends.
    void ssi_device_frame_is_fitted() {
        window_fixture f(demo_in_mode(ssi));
        sensor_tab t(f);
        QVERIFY(t.open());
        auto* page = t.page_as<submodule_sensor_ssi_wnd>(ssi);
        auto* data_bits = t.in_page<QSpinBox>(ssi, "Sensor_SSI_NDataBits_SpnBx");
        f.tick();
        QCOMPARE(data_bits->value(), 24);
        QByteArray block = t.device_block(ssi);
        block[2] = char(60);
        block[3] = char(10);
        t.device_block(ssi) = block;
        t.in_page<QPushButton>(ssi, "Sensor_SSI_SetUpdate_Btn")->click();
        QVERIFY(f.run_until([&] { return page->get_settings().alarm_bits == 10; }, 4) >= 0);
        f.tick(2);
        QCOMPARE(int(page->get_settings().data_bits), 54);
        QCOMPARE(data_bits->value(), 54);
        QCOMPARE(t.in_page<QSpinBox>(ssi, "Sensor_SSI_NAlarmBits_SpnBx")->value(), 10);
        t.in_page<QPushButton>(ssi, "Sensor_SSI_SetSet_Btn")->click();
        QVERIFY(t.wait_log(QStringLiteral("SSI:  настройка установлены"), 4));
        QCOMPARE(int(quint8(t.device_block(ssi)[2])), 54);
        QCOMPARE(int(quint8(t.device_block(ssi)[3])), 10);
    }

    // Item → code on selection; code → item from the device; a code without an item leaves the
    // combo where it was and goes back to the device unchanged.
    void frequency_combos_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("other_item");
        QTest::addColumn<int>("other_code");
        QTest::newRow("ssi 250 KHz") << int(ssi) << "Sensor_SSI_Freq_CmbBx" << 5 << 3 << 4 << 0 << 0;
        QTest::newRow("ssi 2 MHz") << int(ssi) << "Sensor_SSI_Freq_CmbBx" << 5 << 0 << 0 << 6 << 10;
        QTest::newRow("biss_b 100 KHz")
            << int(biss_b) << "Sensor_BISS_Settings_Freq_CmbBx" << 1 << 5 << 10 << 0 << 1;
        QTest::newRow("biss_b 200 KHz")
            << int(biss_b) << "Sensor_BISS_Settings_Freq_CmbBx" << 1 << 3 << 5 << 2 << 4;
    }
    void frequency_combos() {
        QFETCH(int, index);
        QFETCH(QString, combo);
        QFETCH(int, offset);
        QFETCH(int, item);
        QFETCH(int, code);
        QFETCH(int, other_item);
        QFETCH(int, other_code);
        const page_case c = page_of(index);
        window_fixture f(demo_in_mode(index));
        sensor_tab t(f);
        QVERIFY(t.open());
        auto* box = t.page(index)->findChild<QComboBox*>(combo);
        QVERIFY(box);
        f.tick();
        box->setCurrentIndex(item);
        QCOMPARE(int(quint8(c.block(t.page(index))[offset])), code);

        QByteArray block = t.device_block(index);
        block[offset] = char(other_code);
        t.device_block(index) = block;
        t.in_page<QPushButton>(index, c.update)->click();
        QVERIFY(f.run_until([&] { return box->currentIndex() == other_item; }, 4) >= 0);

        block[offset] = char(3);
        t.device_block(index) = block;
        t.in_page<QPushButton>(index, c.update)->click();
        QVERIFY(f.run_until([&] { return c.block(t.page(index))[offset] == char(3); }, 4) >= 0);
        f.tick(2);
        QCOMPARE(box->currentIndex(), other_item);
        QCOMPARE(int(quint8(c.block(t.page(index))[offset])), 3);
        t.in_page<QPushButton>(index, c.apply)->click();
        f.tick(2);
        QCOMPARE(int(quint8(t.device_block(index)[offset])), 3);
    }

    // The data width: 0 from a type switch until that type's first block, then its data bits,
    // which the base-2 display pads to; the device's raw value wraps at the sensor's width.
    void data_width_follows_type_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bits"); // reported to the sensor module
        QTest::addColumn<int>("wrap"); // of the device's raw value, 0: none
        QTest::newRow("incremental") << int(incremental) << 0 << 0;
        QTest::newRow("ssi") << int(ssi) << 24 << 24;
        QTest::newRow("analog") << int(analog) << 0 << 16;
        QTest::newRow("biss_b") << int(biss_b) << 25 << 25;
    }
    void data_width_follows_type() {
        QFETCH(int, index);
        QFETCH(int, bits);
        QFETCH(int, wrap);
        window_fixture f(demo_in_mode(index == incremental ? biss_b : incremental));
        sensor_tab t(f);
        QVERIFY(t.open());
        t.axis()->position = (qint64(1) << 40) + 0x123456;
        t.child<QComboBox>("Sensor_Gmode_CmbBx")->setCurrentIndex(0);
        t.child<QComboBox>("Sensor_DisplayModeSel_CmbBx")->setCurrentIndex(2);
        QVERIFY(t.switch_type(index));
        QCOMPARE(t.w->active_submodule_data_bits(), 0);
        const page_case c = page_of(index);
        QVERIFY(f.run_until([&] { return !c.awaited(t.page(index)); }, 6) >= 0);
        QCOMPARE(t.w->active_submodule_data_bits(), bits);
        f.tick(2);
        const qint64 raw = t.w->get_sensor_data().coordinate;
        if (wrap)
            QVERIFY2(raw >= 0 && raw < (qint64(1) << wrap), qPrintable(QString::number(raw)));
        else
            QVERIFY(raw > (qint64(1) << 40));
        const int text = QString::number(raw, 2).size();
        QCOMPARE(t.child<QLCDNumber>("Sensor_ResultDisplay_Lcd")->digitCount(), qMax(20, qMax(bits, text)));
    }

    // Zeroing, the reference-mark search and its cancel, each accepted and refused in its words.
    void incremental_commands() {
        window_fixture f(demo_in_mode(incremental));
        sensor_tab t(f);
        QVERIFY(t.open());
        f.tick();
        const QString name = QStringLiteral("Инкрементный:  ");
        const auto press = [&](const char* button) { t.in_page<QPushButton>(incremental, button)->click(); };
        const auto status = [&] { return t.w->get_sensor_data().status; };
        constexpr quint16 possible = 1u << 9, running = 1u << 11;

        QVERIFY(t.w->get_sensor_data().coordinate > 100000);
        press("Sensor_Encoder_SetZero_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("команда обнуления принята")));
        f.tick(2);
        QVERIFY(t.w->get_sensor_data().coordinate < 100);

        press("Sensor__Encoder_RefSearch_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("команда поиска референтной метки принята")));
        QVERIFY(f.run_until([&] { return status() & running; }, 4) >= 0);
        press("Sensor__Encoder_RefCancelSearch_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("отмена поиска референтной метки принята")));
        QVERIFY(f.run_until([&] { return !(status() & running); }, 4) >= 0);
        QVERIFY(status() & possible);
        press("Sensor__Encoder_RefCancelSearch_Btn"); // no search runs
        QVERIFY(t.wait_log(name + QStringLiteral("в отмене поиска референтной метки отказано")));

        press("Sensor__Encoder_RefSearch_Btn");
        QVERIFY(f.run_until([&] { return status() & running; }, 4) >= 0);
        QVERIFY(f.run_until([&] { return (status() & (running | possible)) == 0; }, 40) >= 0);

        // Without a reference mark in the block the device refuses the search.
        t.in_page<QCheckBox>(incremental, "Sensor_Encoder_RefExist_ChkBx")->click();
        press("Sensor_Encoder_SetSet_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("настройки установлены")));
        QCOMPARE(t.device_block(incremental)[0], '\0');
        press("Sensor__Encoder_RefSearch_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("в поиске референтной метки отказано")));

        f.device().set_fault(fault::refuse, t.number, 63, 1);
        press("Sensor_Encoder_SetZero_Btn");
        QVERIFY(t.wait_log(name + QStringLiteral("в обнулении отказано")));
    }

    // A switch stops the old type's fetch (still waiting for a block of its size) and starts the
    // new one's, which ends with its block.
    void type_switch_moves_the_fetch() {
        window_fixture f(demo_in_mode(incremental));
        sensor_tab t(f);
        QVERIFY(t.open());
        t.device_block(biss_b) = hex("190201");
        // A block asked for by one type can be answered by the next one's while the mode changes.
        f.answers_may_overflow = true;
        QVERIFY(t.switch_type(biss_b));
        f.tick(2);
        f.clear_requests();
        f.tick(4);
        QCOMPARE(f.requests(t.number, 9).size(), 2);
        QVERIFY(page_of(biss_b).awaited(t.page(biss_b)));

        QVERIFY(t.switch_type(analog));
        QVERIFY(f.run_until([&] { return !page_of(analog).awaited(t.page(analog)); }, 6) >= 0);
        QVERIFY(!page_of(biss_b).awaited(t.page(biss_b))); // deactivated: asks no more
        QCOMPARE(page_of(analog).block(t.page(analog)), t.device_block(analog));
        f.tick();
        f.clear_requests();
        f.tick(4);
        QVERIFY(f.requests(t.number, 9).isEmpty());
    }
};

QTEST_MAIN(test_sensor_types_window)
#include "test_sensor_types_window.moc"
