// The sensor tab in the real main window over TCP against the simulated device.
#include "core/submodule_base.h"
#include "core/ui/frame_pacer.h"
#include "modules/sensor/module_sensor_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/sensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <limits>
#include <signal.h>

using zrb_sim::sensor_behaviour;
using zrb_test::window_fixture;

namespace {

// A field of a packed wire block as a value (the test macros bind references).
template <class T> T value(T v) {
    return v;
}

constexpr quint8 demo_sensor = 1; // module number of the demo device's sensor
const QString prefix = QStringLiteral("Преобразователь:  ");

// A full settings block whose every field lies inside its input's range.
__zrb_m_sensor::axis_settings_block full_settings() {
    __zrb_m_sensor::axis_settings_block b;
    b.ka = 1000;
    b.kb = 3;
    b.axis_rev = 1;
    b.axis_type = 1;
    b.g53_offset = -12345;
    b.ipr = 4096;
    b.gray_convert = 1;
    b.save_pos_ena = 1;
    b.vpr = 360000;
    b.backlash_comp_val = 25;
    b.backlash_compensation = 1;
    b.speed_mes_time = 250;
    return b;
}

QByteArray bytes_of(const __zrb_m_sensor::axis_settings_block& b) {
    return QByteArray(reinterpret_cast<const char*>(&b), sizeof b);
}

QByteArray full_block() {
    return bytes_of(full_settings());
}

// A system module and a sensor of `version` with the given submodule codes and mode.
zrb_sim::device_profile sensor_device(quint8 version, const QByteArray& settings, QVector<quint8> codes = {0},
                                      quint8 mode = 0) {
    zrb_sim::device_profile p;
    zrb_sim::module_profile system, sensor;
    system.type_word = 0x0A00;
    sensor.type_word = quint16(version << 8 | 1);
    sensor.settings = settings;
    for (quint8 c : codes) {
        sensor.submodule_types << quint16(0x0A00 | c);
        sensor.submodule_settings << QByteArray();
    }
    sensor.mode = mode;
    p.modules = {system, sensor};
    return p;
}

// A sensor-type submodule with a data width the test chooses (no such window exists here).
class width_submodule : public __zrb_submodule::CZRB_submodule_base,
                        public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    explicit width_submodule(link_context* ctx)
        : CZRB_submodule_base(QStringLiteral("ширина"), 0x0A09, 10, ctx, demo_sensor, nullptr) {}
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    int get_data_bits() override { return bits; }
    int bits = 0;
};

bool alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class test_sensor_window : public QObject {
    Q_OBJECT

    // Connects, shows the sensor's tab, switches it on and waits for its settings.
    module_sensor_wnd* open(window_fixture& f, quint8 number = demo_sensor) {
        if (!f.connect_and_discover())
            return nullptr;
        auto* w = f.show_module_as<module_sensor_wnd>(number);
        if (!w || !f.switch_on(number))
            return nullptr;
        return f.run_until([&] { return !w->settings_awaited(); }, 50) >= 0 ? w : nullptr;
    }

    // Reads the table (page "коррекция") and waits for its end line.
    bool read_table(window_fixture& f, int limit = 100) {
        f.widget<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(2);
        const QString done = prefix + QStringLiteral("таблица коррекции обновлена");
        const int before = f.log_lines().count(done);
        f.widget<QPushButton>("Sensor_Correction_UpdTbl_Btn")->click();
        if (f.run_until([&] { return f.log_lines().count(done) > before; }, limit) < 0)
            return false;
        f.tick();
        return true;
    }

    static QVector<QString> column(QTableWidget* t, int c) {
        QVector<QString> out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }

private slots:
    // Each version exchanges its own prefix of the block: fields past it read 0, the inputs of
    // later versions are disabled, and "Применить" sends exactly the prefix back.
    void settings_by_version_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("length");
        QTest::newRow("12") << 12 << 23;
        QTest::newRow("13") << 13 << 32;
        QTest::newRow("14") << 14 << 37;
        QTest::newRow("15") << 15 << 39;
        QTest::newRow("16") << 16 << 23;
    }
    void settings_by_version() {
        QFETCH(int, version);
        QFETCH(int, length);
        const QByteArray prefix_bytes = full_block().left(length);
        window_fixture f(sensor_device(quint8(version), prefix_bytes));
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick();
        const QByteArray held(reinterpret_cast<const char*>(&w->get_axis_settings()), 39);
        QCOMPARE(held, prefix_bytes + QByteArray(39 - length, '\0'));
        QCOMPARE(f.widget<QSpinBox>("Axis_KA_SpnBx")->value(), 1000);
        QCOMPARE(f.widget<QSpinBox>("Axis_G53offset_SpnBx")->value(), -12345);
        QCOMPARE(f.widget<QComboBox>("Axis_AxisRev_CmbBx")->currentText(), QStringLiteral("Обратное"));
        QVERIFY(f.widget<QCheckBox>("Axis_GrayConvert_SpnBx")->isChecked());
        const bool v13 = version >= 13 && version <= 15, v14 = version == 14 || version == 15;
        const bool v15 = version == 15;
        QCOMPARE(f.widget<QSpinBox>("Axis_VPR_SpnBx")->isEnabled(), version > 12);
        QCOMPARE(f.widget<QCheckBox>("Axis_SavePosEna_CkBx")->isEnabled(), version > 12);
        QCOMPARE(f.widget<QPushButton>("PositionSave_Btn")->isEnabled(), version > 12);
        QCOMPARE(f.widget<QPushButton>("PositionRestore_Btn")->isEnabled(), version > 12);
        QCOMPARE(f.widget<QCheckBox>("BacklashCompensation_ChkBx")->isEnabled(), version > 13);
        QCOMPARE(f.widget<QSpinBox>("BacklashCompVal_SpnBx")->isEnabled(), version > 13);
        QCOMPARE(f.widget<QSpinBox>("SpeedMesTime_SpnBx")->isEnabled(), version > 14);
        // Inputs of the fields this version exchanges show them; at 16 they show the zeros.
        QCOMPARE(f.widget<QSpinBox>("Axis_VPR_SpnBx")->value(), v13 ? 360000 : 0);
        QCOMPARE(f.widget<QSpinBox>("BacklashCompVal_SpnBx")->value(), v14 ? 25 : 0);
        QCOMPARE(f.widget<QSpinBox>("SpeedMesTime_SpnBx")->value(), v15 ? 250 : 0);

        f.clear_requests();
        f.widget<QPushButton>("Axis_SetSet_Btn")->click();
        f.tick(2);
        const auto sent = f.requests(demo_sensor, 8);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].payload, prefix_bytes);
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("настройки изменены")));
        f.widget<QSpinBox>("Axis_KB_SpnBx")->setValue(7);
        f.widget<QPushButton>("Axis_SetSet_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(demo_sensor).settings.mid(4, 4), QByteArray("\x07\0\0\0", 4));
    }

    // "Обновить" of the axis page reads the device's block anew (command 7): the model and the
    // inputs take what the device now holds, and "Применить" sends that back.
    void update_reads_the_device_block_again() {
        window_fixture f(sensor_device(15, full_block()));
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick();
        __zrb_m_sensor::axis_settings_block changed = full_settings();
        changed.ka = 2000;
        changed.kb = 9;
        changed.axis_rev = 0;
        changed.g53_offset = 54321;
        changed.gray_convert = 0;
        changed.speed_mes_time = 100;
        f.device().module(demo_sensor).settings = bytes_of(changed);
        f.tick(2);
        QCOMPARE(f.widget<QSpinBox>("Axis_KA_SpnBx")->value(), 1000); // nothing read by itself
        f.clear_requests();
        f.widget<QPushButton>("Axis_SetUpd_Btn")->click();
        f.tick(3);
        QCOMPARE(f.requests(demo_sensor, 7).size(), 1);
        QCOMPARE(bytes_of(w->get_axis_settings()), bytes_of(changed));
        QCOMPARE(f.widget<QSpinBox>("Axis_KA_SpnBx")->value(), 2000);
        QCOMPARE(f.widget<QSpinBox>("Axis_KB_SpnBx")->value(), 9);
        QCOMPARE(f.widget<QSpinBox>("Axis_G53offset_SpnBx")->value(), 54321);
        QCOMPARE(f.widget<QComboBox>("Axis_AxisRev_CmbBx")->currentIndex(), 0);
        QVERIFY(!f.widget<QCheckBox>("Axis_GrayConvert_SpnBx")->isChecked());
        QCOMPARE(f.widget<QSpinBox>("SpeedMesTime_SpnBx")->value(), 100);
        f.clear_requests();
        f.widget<QPushButton>("Axis_SetSet_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(demo_sensor, 8).value(0).payload, bytes_of(changed));
    }

    // Device values past an input's range come back limited to it, 64-bit ones included.
    void out_of_range_values_are_limited() {
        __zrb_m_sensor::axis_settings_block block = full_settings();
        block.g53_offset = -5000000000LL;
        block.vpr = 5000000000LL;
        window_fixture f(sensor_device(15, bytes_of(block)));
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick();
        QCOMPARE(value(w->get_axis_settings().g53_offset), qint64(-999999999));
        QCOMPARE(value(w->get_axis_settings().vpr), qint64(999999999));
        QCOMPARE(f.widget<QSpinBox>("Axis_VPR_SpnBx")->value(), 999999999);
    }

    // The window on its own 10 ms timer, the axis moving on every tick: the coordinate display is
    // drawn at most once per 40 ms, always ends on the last value, and while the axis stands
    // neither display is drawn again.
    void coordinate_display_drawn_at_a_readable_pace() {
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(&f.main_window()));
        auto* lcd = f.widget<QLCDNumber>("Sensor_ResultDisplay_Lcd");
        auto* status_lcd = f.widget<QLCDNumber>("Sensor_StatusDisplay_Lcd");
        frame_pacer* pacer = frame_pacer::of(lcd);
        sensor_behaviour* axis = f.device().behaviour_as<sensor_behaviour>(demo_sensor);
        QVERIFY(axis && axis->speed != 0);
        QTimer* poll = f.main_window().get_poll_timer();
        link_context& ctx = f.context();

        const int frames0 = pacer->frames(), ticks0 = ctx.packets_total;
        const QString text0 = w->shown_coordinate();
        QElapsedTimer span;
        span.start();
        poll->start(10);
        QTest::qWait(1000);
        poll->stop();
        const qint64 ms = span.elapsed();
        const int ticks = ctx.packets_total - ticks0, frames = pacer->frames() - frames0;
        QVERIFY2(ticks >= 20 && w->shown_coordinate() != text0, qPrintable(QString::number(ticks)));
        QVERIFY2(frames >= 3 && frames <= ms / frame_pacer::frame_ms + 2,
                 qPrintable(QStringLiteral("%1 frames in %2 ms, %3 ticks").arg(frames).arg(ms).arg(ticks)));
        // The last text is in the display and drawn with the frame that follows.
        QCOMPARE(lcd->value(), w->shown_coordinate().toDouble());
        QTRY_VERIFY_WITH_TIMEOUT(!pacer->frame_due(), 500);
        QCOMPARE(w->shown_coordinate(), QString::number(w->get_sensor_data().coordinate));

        axis->speed = 0;
        f.tick(3); // the last moving answer is in
        QTest::qWait(2 * frame_pacer::frame_ms);
        const int still = pacer->frames(), status_still = frame_pacer::of(status_lcd)->frames();
        poll->start(10);
        QTest::qWait(300);
        poll->stop();
        QCOMPARE(pacer->frames(), still);
        QCOMPARE(frame_pacer::of(status_lcd)->frames(), status_still);
    }

    // The coordinate in each base: padded to the submodule's data width (hex: width / 4, made
    // even), never more than 64 places; the display always holds the whole text.
    void coordinate_text_and_digits() {
        window_fixture f;
        f.device().module(demo_sensor).state = 1;
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_sensor_wnd>(demo_sensor);
        QVERIFY(w);
        f.tick(2);
        // Off: the state text and the seven widgets.
        QCOMPARE(f.widget<QLabel>("Sensor_Status_Txt")->text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(f.widget<QPushButton>("Sensor_StateChange_Btn")->text(), QStringLiteral("Включить"));
        QVERIFY(!f.widget<QLCDNumber>("Sensor_ResultDisplay_Lcd")->isEnabled());
        QVERIFY(!f.widget<QStackedWidget>("Sensor_SettingsType_StcWdg")->isEnabled());
        QVERIFY(!f.widget<QPushButton>("Sensor_SetOffset_Btn")->isEnabled());
        f.clear_requests();
        f.widget<QPushButton>("Sensor_StateChange_Btn")->click();
        QVERIFY(f.run_until([&] { return w->get_state() == 0; }, 10) >= 0);
        QCOMPARE(f.requests(demo_sensor, 4)[0].payload, QByteArray(1, '\0'));
        f.tick(2);
        QCOMPARE(f.widget<QLabel>("Sensor_Status_Txt")->text(), QStringLiteral("Состояние: включен"));
        QVERIFY(f.widget<QStackedWidget>("Sensor_SettingsType_StcWdg")->isEnabled());

        auto* width = new width_submodule(&f.context());
        w->add_submodule(width);
        const quint8 width_index = quint8(w->get_submodule_count() - 1); // after the demo's own
        sensor_behaviour* axis = f.device().behaviour_as<sensor_behaviour>(demo_sensor);
        QVERIFY(axis);
        axis->speed = 0;
        axis->status = 0x0A05;
        f.device().module(demo_sensor).mode = width_index;
        f.widget<QComboBox>("Sensor_Gmode_CmbBx")->setCurrentIndex(0);
        QVERIFY(f.run_until([&] { return w->get_active_submodule() == width_index; }, 10) >= 0);

        const qint64 min = std::numeric_limits<qint64>::min();
        struct row {
            int base;
            int bits;
            qint64 value;
            QString text;
            int digits;
        };
        const QString zeros62(62, QLatin1Char('0'));
        const QVector<row> rows{
            {0, 40, 125, "125", 20},
            {0, 0, -125, "-125", 20},
            {0, 0, min, "-9223372036854775808", 20},
            {1, 0, 255, "ff", 20},
            {1, 21, 0x1F, "00001f", 20},
            {1, 24, 0x1F, "00001f", 20},
            {1, 26, 0x1234567, "1234567", 20},
            {1, 255, 255, zeros62 + "ff", 64},
            {1, 0, min, "8000000000000000", 20}, // two's complement in bases 16 and 2
            {1, 21, -1, QString(16, QLatin1Char('f')), 20},
            {2, 0, 5, "101", 20},
            {2, 40, 5, QString(37, QLatin1Char('0')) + "101", 40},
            {2, 255, 5, QString(61, QLatin1Char('0')) + "101", 64},
            {2, 0, min, "1" + QString(63, QLatin1Char('0')), 64},
            {2, 26, -2, QString(63, QLatin1Char('1')) + "0", 64},
        };
        auto* base = f.widget<QComboBox>("Sensor_DisplayModeSel_CmbBx");
        auto* lcd = f.widget<QLCDNumber>("Sensor_ResultDisplay_Lcd");
        for (const row& r : rows) {
            axis->position = r.value;
            width->bits = r.bits;
            base->setCurrentIndex(r.base);
            f.tick(2);
            const QString what = QStringLiteral("base %1, %2 bits, %3").arg(r.base).arg(r.bits).arg(r.value);
            QVERIFY2(w->shown_coordinate() == r.text, qPrintable(what + ": " + w->shown_coordinate()));
            QVERIFY2(lcd->digitCount() == r.digits, qPrintable(what));
        }
        QCOMPARE(f.widget<QLCDNumber>("Sensor_StatusDisplay_Lcd")->intValue(), 0x0A05);
        // No base selected: an empty text on 20 digits.
        base->setCurrentIndex(-1);
        f.tick(2);
        QCOMPARE(w->shown_coordinate(), QString());
        QCOMPARE(lcd->digitCount(), 20);
    }

    // Tables of 0, 3 and 255 points read one point per tick and shown row by row.
    void table_sizes_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
        QTest::newRow("255") << 255;
    }
    void table_sizes() {
        QFETCH(int, count);
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_table_state() == 0; }, 30) >= 0);
        sensor_behaviour* axis = f.device().behaviour_as<sensor_behaviour>(demo_sensor);
        axis->table.clear();
        for (int i = 0; i < count; ++i)
            axis->table.append({qint64(i) * 1000000000LL - 7, qint64(i % 2 ? -i : i)});
        f.clear_requests();
        QVERIFY(read_table(f, count + 40));
        QCOMPARE(f.requests(demo_sensor, 52).size(), 1);
        QCOMPARE(f.requests(demo_sensor, 51).size(), count);
        auto* table = f.widget<QTableWidget>("Sensor_Correction_TblWdg");
        QCOMPARE(table->rowCount(), count);
        if (count > 0) {
            QCOMPARE(table->item(count - 1, 0)->text(),
                     QString::number(qint64(count - 1) * 1000000000LL - 7));
            QCOMPARE(table->item(count - 1, 1)->text(),
                     QString::number((count - 1) % 2 ? 1 - count : count - 1));
            QCOMPARE(table->verticalHeaderItem(count - 1)->text(), QString::number(count - 1));
            QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        }
        if (count == 3)
            f.screenshot(QStringLiteral("sensor_correction"));
    }

    // The demo's three points; then answers that go wrong on the way: silence, wrong lengths
    // and a point answer that comes twice.
    void table_faults() {
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_table_state() == 0; }, 30) >= 0);
        auto* table = f.widget<QTableWidget>("Sensor_Correction_TblWdg");
        f.widget<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(2);
        f.tick();
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Координата"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Коррекция"));
        const QVector<QString> coordinates{"-50000", "0", "50000"}, corrections{"3", "0", "-4"};
        QCOMPARE(column(table, 0), coordinates);
        QCOMPARE(column(table, 1), corrections);

        // Silence: asked once more, then the failure line after 10 more ticks, the rows stay.
        const QString failed = prefix + QStringLiteral("не удалось обновить таблицу коррекции");
        f.answers_may_overflow = true; // the wrong lengths below are longer than declared
        f.device().set_fault(zrb_sim::fault::no_answer, demo_sensor, 52);
        f.clear_requests();
        f.widget<QPushButton>("Sensor_Correction_UpdTbl_Btn")->click();
        QVERIFY(f.run_until([&] { return f.log_lines().contains(failed); }, 30) >= 0);
        QCOMPARE(f.log_lines().count(failed), 1);
        QCOMPARE(f.requests(demo_sensor, 52).size(), 2);
        QCOMPARE(column(table, 0), coordinates);
        f.device().clear_faults();

        // Wrong lengths: the same point is asked again.
        f.device().set_fault(zrb_sim::fault::wrong_length, demo_sensor, 51, 2);
        f.clear_requests();
        QVERIFY(read_table(f));
        QCOMPARE(f.requests(demo_sensor, 51).size(), 5);
        QCOMPARE(column(table, 0), coordinates);
        f.device().clear_faults();

        // A point answer frame written twice reaches the program as the answer of the next
        // point (it carries no index); whatever the read made of it, the next read is whole again.
        f.device().set_fault(zrb_sim::fault::duplicate, demo_sensor, 51, 1);
        read_table(f, 40);
        f.device().clear_faults();
        f.tick(3);
        QVERIFY(read_table(f));
        QCOMPARE(column(table, 0), coordinates);
        QCOMPARE(column(table, 1), corrections);
    }

    // "Добавить точку": command 58 and the count request of the re-read in one packet, 58 first.
    void add_point() {
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_table_state() == 0; }, 30) >= 0);
        f.widget<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(2);
        auto* coordinate = f.widget<QSpinBox>("Sensor_Correction_AddPointTbl_Coordinate_SpnBx");
        auto* correction = f.widget<QSpinBox>("Sensor_Correction_AddPointTbl_Correction_SpnBx");
        coordinate->setValue(2000000000);
        correction->setValue(-300);
        QCOMPARE(coordinate->value(), 999999999);
        QCOMPARE(correction->value(), -127);
        coordinate->setValue(-75000);
        f.widget<QPushButton>("Sensor_Correction_AddPointTbl_Btn")->click();
        const QString done = prefix + QStringLiteral("таблица коррекции обновлена");
        const int before = f.log_lines().count(done);
        QVERIFY(f.run_until([&] { return f.log_lines().count(done) > before; }, 20) >= 0);
        f.tick();
        // Every packet carries one coordinate request (after the click's 58): one 21 up to the 52.
        const auto sent = f.requests(demo_sensor);
        int at58 = -1;
        for (int i = 0; i < sent.size(); ++i)
            if (sent[i].command == 58)
                at58 = i;
        QVERIFY(at58 >= 0);
        QByteArray expected(16, '\0');
        const qint64 c = -75000, k = -127;
        std::memcpy(expected.data(), &c, 8);
        std::memcpy(expected.data() + 8, &k, 8);
        QCOMPARE(sent[at58].payload, expected);
        int coordinate_requests = 0, at52 = -1;
        for (int i = at58 + 1; i < sent.size() && at52 < 0; ++i) {
            coordinate_requests += sent[i].command == 21;
            if (sent[i].command == 52)
                at52 = i;
        }
        QVERIFY(at52 > at58);
        QCOMPARE(coordinate_requests, 1);
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("точка добавлена в таблицу коррекции")));
        auto* table = f.widget<QTableWidget>("Sensor_Correction_TblWdg");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(3, 0)->text(), QStringLiteral("-75000"));
        QCOMPARE(table->item(3, 1)->text(), QStringLiteral("-127"));
    }

    // Each command button: what goes out, and the device's acceptance or refusal in the log.
    void commands_accepted_and_refused() {
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        sensor_behaviour* axis = f.device().behaviour_as<sensor_behaviour>(demo_sensor);
        struct step {
            const char* button;
            quint8 command;
            QByteArray payload;
            QString line;
        };
        const QByteArray guard("\xA5\x5A", 2);
        const QVector<step> steps{
            {"Sensor_SetOffset_Btn", 24, QByteArray(1, 2), "смещение установлено"},
            {"PositionRestore_Btn", 31, guard, "в востановлении позиции отказано"}, // nothing saved yet
            {"PositionSave_Btn", 30, guard, "позиция сохранена"},
            {"PositionRestore_Btn", 31, guard, "позиция восстановлена"},
            {"Sensor_Correction_SaveTbl_Btn", 54, {}, "таблица коррекции сохранена"},
            {"Sensor_Correction_ClearTbl_Btn", 50, {}, "таблица коррекции очищена"},
        };
        for (const step& s : steps) {
            f.clear_requests();
            f.widget<QPushButton>(s.button)->click();
            f.tick(2);
            const auto sent = f.requests(demo_sensor, s.command);
            QVERIFY2(sent.size() == 1, s.button);
            QCOMPARE(sent[0].payload, s.payload);
            QVERIFY2(f.log_lines().contains(prefix + s.line), qPrintable(s.line));
        }
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("запрос выполнения команды...")));
        QVERIFY(axis->table.isEmpty());
        // G53 was zeroed where the axis stood (it started at 125000 and moves 7 per packet).
        QVERIFY(qAbs(value(w->get_sensor_data().coordinate)) < 1000);
        // The raw coordinate has no offset: the device refuses.
        f.widget<QComboBox>("Sensor_Gmode_CmbBx")->setCurrentIndex(0);
        f.widget<QPushButton>("Sensor_SetOffset_Btn")->click();
        f.tick(2);
        QCOMPARE(f.requests(demo_sensor, 24).last().payload, QByteArray(1, '\0'));
        QVERIFY(f.log_lines().contains(prefix + QStringLiteral("в установке смещения отказано")));
        // Refusals of the others.
        f.device().set_fault(zrb_sim::fault::refuse, demo_sensor, -1);
        for (const char* b :
             {"Sensor_Correction_ClearTbl_Btn", "Sensor_Correction_SaveTbl_Btn", "PositionSave_Btn"})
            f.widget<QPushButton>(b)->click();
        f.tick(2);
        for (const char* text : {"в очистке таблицы коррекции отказано",
                                 "в сохранении таблицы коррекции отказано", "в сохранении позиции отказано"})
            QVERIFY2(f.log_lines().contains(prefix + QString::fromUtf8(text)), text);
    }

    // Submodule codes 0, 7 (no class) and 1: three items and three pages with equal indexes;
    // the device's mode shows its own page; "Изменить на:" sends the item's index.
    void pages_follow_items() {
        window_fixture f(sensor_device(15, full_block(), {0, 7, 1}, 2));
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        auto* items = f.widget<QComboBox>("Sensor_NewModeSel_CmbBx");
        auto* stack = f.widget<QStackedWidget>("Sensor_OptionField_StcWdg");
        QCOMPARE(items->count(), 3);
        QCOMPARE(stack->count(), 3);
        QCOMPARE(items->itemText(0), QStringLiteral("Инкрементный"));
        QCOMPARE(items->itemText(2), QStringLiteral("SSI"));
        f.widget<QComboBox>("Sensor_SettingsMode_CmbBx")->setCurrentIndex(1);
        f.tick(2);
        QCOMPARE(f.widget<QStackedWidget>("Sensor_SettingsType_StcWdg")->currentIndex(), 1);
        QCOMPARE(f.widget<QLabel>("Sensor_Mode_Txt")->text(), QStringLiteral("Текущий тип датчика: SSI"));
        auto* shown = dynamic_cast<__zrb_submodule::CZRB_submodule_interface*>(stack->currentWidget());
        QVERIFY(shown);
        QCOMPARE(shown->get_name(), QStringLiteral("SSI"));
        f.screenshot(QStringLiteral("sensor_type"));

        items->setCurrentIndex(0);
        f.clear_requests();
        f.widget<QPushButton>("Sensor_ModeChange_Btn")->click();
        QVERIFY(f.run_until([&] { return w->get_active_submodule() == 0; }, 10) >= 0);
        f.tick();
        QCOMPARE(f.requests(demo_sensor, 6)[0].payload, QByteArray(1, '\0'));
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(f.widget<QLabel>("Sensor_Mode_Txt")->text(),
                 QStringLiteral("Текущий тип датчика: Инкрементный"));
        // The item without a class has a page of its own too.
        items->setCurrentIndex(1);
        f.widget<QPushButton>("Sensor_ModeChange_Btn")->click();
        QVERIFY(f.run_until([&] { return w->get_active_submodule() == 1; }, 10) >= 0);
        f.tick();
        QCOMPARE(stack->currentIndex(), 1);
    }

    // Without submodules "Изменить на:" sends nothing.
    void mode_change_without_items() {
        window_fixture f(sensor_device(15, full_block(), {}));
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.clear_requests();
        f.widget<QPushButton>("Sensor_ModeChange_Btn")->click();
        f.tick(2);
        QVERIFY(f.requests(demo_sensor, 6).isEmpty());
    }

    // "Калькулятор" starts the calculator beside this program, one per click, ended with the
    // window; a missing calculator changes nothing and logs nothing.
    void calculator() {
        const QString program =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Pemrix"));
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVector<qint64> pids;
        {
            window_fixture f;
            module_sensor_wnd* w = open(f);
            QVERIFY(w);
            auto* button = f.widget<QPushButton>("Pemrix_Btn");
            button->click();
            button->click();
            const QList<QProcess*> processes = w->findChildren<QProcess*>();
            QCOMPARE(processes.size(), 2);
            for (QProcess* p : processes) {
                QCOMPARE(p->parent(), static_cast<QObject*>(w));
                QVERIFY(p->arguments().isEmpty());
                QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::Running, 10000); // not awaited by the click
                pids << p->processId();
                const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(p->processId()));
                QCOMPARE(QFileInfo(exe).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
                QVERIFY(alive(p->processId()));
            }
            // Missing: nothing starts and nothing is logged.
            const QString away = program + QStringLiteral(".away");
            QFile::remove(away);
            QVERIFY(QFile::rename(program, away));
            const QStringList lines = f.log_lines();
            button->click();
            f.tick();
            QVERIFY(QFile::rename(away, program));
            QCOMPARE(w->findChildren<QProcess*>().size(), 2);
            QCOMPARE(f.log_lines(), lines);
        }
        for (qint64 pid : pids)
            QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    }

    // The demo's axis moves; the three pages on screenshots (ZRB_SCREENSHOTS=<folder>).
    void demo_axis_moves() {
        window_fixture f;
        module_sensor_wnd* w = open(f);
        QVERIFY(w);
        f.tick(2);
        const qint64 first = w->get_sensor_data().coordinate;
        f.tick(3);
        QVERIFY(w->get_sensor_data().coordinate > first);
        QCOMPARE(value(w->get_sensor_data().status), quint16(512));
        f.screenshot(QStringLiteral("sensor_axis"));
    }
};

QTEST_MAIN(test_sensor_window)
#include "test_sensor_window.moc"
