// The mathematics window in the real main window over TCP against the simulated device: the
// parameter fetch and the polls it paces, formula conversion and its listing, sending the program
// and reading results.
#include "core/event_log.h"
#include "core/tick_counter.h"
#include "modules/math/formula_compiler.h"
#include "modules/math/module_math_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/math.h"

#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <memory>

using __zrb_m_math::CZRB_math;
using __zrb_m_math::formula_compiler;
using __zrb_m_math::math_program;
using zrb_test::window_fixture;
using counter = class_tick_counter<CZRB_math>;

namespace {

constexpr quint8 math = 3; // the demo device's mathematics module

const QString fetch_failed = QStringLiteral("Математический:  не удалось получить параметры модуля");
const QString convert_failed = QStringLiteral("Математический:  не удается конвертировать формулу");

// The demo device with a quiet mathematics module: no packet counter, $1 = 10, $2 = 12.
zrb_sim::device_profile profile() {
    zrb_sim::device_profile p = zrb_sim::device_profile::demo();
    QVariantMap& v = p.modules[math].values;
    v.remove(QStringLiteral("count_packets"));
    v[QStringLiteral("$1")] = 10;
    v[QStringLiteral("$2")] = 12;
    return p;
}

QByteArray bytes_of(const math_program& program) {
    return QByteArray(reinterpret_cast<const char*>(program.bytes()), int(sizeof program));
}

// Answers command 21 with nine bytes: a length the program must ignore.
struct short_result : zrb_sim::module_behaviour {
    bool handle(zrb_sim::module_state&, const zrb_sim::request_record& r, QByteArray& answer) override {
        if (r.command != 21)
            return false;
        answer = QByteArray(9, '\x55');
        return true;
    }
};

// What an LCD shows, as a picture, to compare with one showing a known text.
QImage lcd_picture(QLCDNumber* shown) {
    return shown->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage lcd_picture_of(QLCDNumber* like, const QString& text) {
    QLCDNumber other;
    other.setDigitCount(like->digitCount());
    other.setMode(like->mode());
    other.setSegmentStyle(like->segmentStyle());
    other.setPalette(like->palette());
    other.setFont(like->font());
    other.resize(like->size());
    other.display(text);
    return other.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class test_math_window : public QObject {
    Q_OBJECT

    std::unique_ptr<window_fixture> f;
    module_math_wnd* w = nullptr;

    template <class T> T* widget(const char* name) { return f->widget<T>(name); }

    // The module's own requests (not the poll loop's 3 and 5) on one tick.
    QVector<zrb_sim::request_record> own_requests_of_tick() {
        f->clear_requests();
        f->tick();
        QVector<zrb_sim::request_record> own;
        for (const auto& r : f->requests(math))
            if (r.command != 3 && r.command != 5)
                own.append(r);
        return own;
    }
    static QList<int> commands(const QVector<zrb_sim::request_record>& rs) {
        QList<int> out;
        for (const auto& r : rs)
            out << r.command;
        return out;
    }

    // Connected, the tab shown, parameters and settings fetched and shown.
    void open(const zrb_sim::device_profile& p = profile()) {
        f = std::make_unique<window_fixture>(p);
        QVERIFY(f->connect_and_discover());
        w = f->show_module_as<module_math_wnd>(math);
        QVERIFY(w);
    }
    void open_loaded(const zrb_sim::device_profile& p = profile()) {
        open(p);
        QVERIFY(f->run_until([&] { return widget<QComboBox>("Mat_ResultSel_CmbBx")->count() > 0; }, 40) >= 0);
        f->tick();
    }

    QString listing() { return widget<QTextEdit>("Mat_FormuleCode_TxtEdt")->toPlainText(); }
    QString constants() { return widget<QTextEdit>("Mat_FormuleConstants_TxtEdt")->toPlainText(); }
    void convert(const QString& formula) {
        widget<QLineEdit>("Mat_FormulaInput_LnEdt")->setText(formula);
        widget<QPushButton>("Mat_FormulaConvert_Btn")->click();
    }

private slots:
    void cleanup() {
        w = nullptr;
        f.reset();
        event_log::instance().reset();
    }

    // Nothing before the state answer; then 22 once, 21 on every tick except while 22 is awaited,
    // and 7 only on ticks whose class counter is a multiple of 4 until a settings answer arrives
    // (in place of 21, whose answer would not fit beside it).
    void fetch_and_polls() {
        zrb_sim::device_profile p = profile();
        open(p);
        f->device().set_fault(zrb_sim::fault::no_answer, math, 7, 3); // three settings requests unanswered
        QCOMPARE(own_requests_of_tick(), {});                         // the state is asked first
        QCOMPARE(commands(own_requests_of_tick()), QList<int>{21}); // state 0 seen: fetch due, result polled
        const auto fetch_tick = own_requests_of_tick();
        QCOMPARE(commands(fetch_tick), (QList<int>{22, 21}));
        QCOMPARE(fetch_tick[1].payload, QByteArray(1, '\0'));

        int settings_requests = 0;
        for (int n = 0; n < 30 && widget<QComboBox>("Mat_ResultSel_CmbBx")->count() == 0; ++n) {
            const bool due = counter::value() % 4 == 0;
            const QList<int> got = commands(own_requests_of_tick());
            // The 232-byte block and the result do not both fit one answer packet beside the
            // poll loop's 3 and 5: the result waits for the next tick.
            QCOMPARE(got, due ? (QList<int>{7}) : QList<int>{21});
            settings_requests += due;
        }
        QCOMPARE(settings_requests, 4);
        QCOMPARE(widget<QComboBox>("Mat_ResultSel_CmbBx")->count(), 2);
        QCOMPARE(widget<QLabel>("Mat_ModuleInfo_Txt")->text(),
                 QStringLiteral("Число осей устройства: 3\nЧисло осей синхронизации: 1"));
        for (int n = 0; n < 6; ++n)
            QCOMPARE(commands(own_requests_of_tick()), QList<int>{21});
        QVERIFY(f->log_lines().contains(QStringLiteral("Математический:  параметры модуля получены")));
        QVERIFY(f->log_lines().contains(QStringLiteral("Математический:  настройки модуля обновлены")));
    }

    void no_answer_to_22() {
        zrb_sim::device_profile p = profile();
        open(p);
        f->device().set_fault(zrb_sim::fault::no_answer, math, 22);
        f->tick(3); // state, then 22 goes out
        QCOMPARE(f->requests(math, 22).size(), 1);
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(own_requests_of_tick(), {});
        QCOMPARE(commands(own_requests_of_tick()), (QList<int>{22, 21})); // asked once more, silently
        for (int n = 1; n < 10; ++n) {
            QCOMPARE(own_requests_of_tick(), {});
            QVERIFY(!f->log_lines().contains(fetch_failed));
        }
        QCOMPARE(own_requests_of_tick(), {}); // the 10th tick of waiting gives up
        QCOMPARE(f->log_lines().count(fetch_failed), 1);
        for (int n = 0; n < 8; ++n)
            QCOMPARE(own_requests_of_tick(), {});
        QCOMPARE(f->log_lines().count(fetch_failed), 1);
        QCOMPARE(widget<QComboBox>("Mat_ResultSel_CmbBx")->count(), 0);

        // "Обновить" starts the fetch again from the parameters, with its line.
        f->device().clear_faults();
        widget<QPushButton>("Mat_SettingsGet_Btn")->click();
        QCOMPARE(commands(own_requests_of_tick()), (QList<int>{22, 21}));
        QCOMPARE(f->log_lines().count(QStringLiteral("Математический:  обновление настроек модуля...")), 1);
        QVERIFY(f->run_until([&] { return widget<QComboBox>("Mat_ResultSel_CmbBx")->count() == 2; }, 20) >=
                0);
        QCOMPARE(f->log_lines().count(fetch_failed), 1);
    }

    // The sensor's result poll goes out on every tick once its tab has been shown; the 232-byte
    // block still loads beside it, and no answer is left out of a packet.
    void settings_load_beside_the_sensor_poll() {
        f = std::make_unique<window_fixture>(profile());
        QVERIFY(f->connect_and_discover());
        QVERIFY(f->show_module(1));
        QVERIFY(f->switch_on(1));
        f->tick(3);
        w = f->show_module_as<module_math_wnd>(math);
        QVERIFY(w);
        QVERIFY(f->switch_on(math));
        const QString loaded = QStringLiteral("Математический:  настройки модуля обновлены");
        QVERIFY(f->run_until([&] { return f->log_lines().contains(loaded); }, 20) >= 0);
        QVERIFY(f->requests(1, 21).size() >= 10);
        QVERIFY(f->log_lines().count(QStringLiteral("Математический:  обновление настроек модуля...")) <= 2);
    }

    void wrong_length_22_asked_again() {
        open();
        f->answers_may_overflow = true; // the 4-byte answer is the fault under test
        f->device().set_fault(zrb_sim::fault::wrong_length, math, 22, 1);
        f->tick(3);
        QCOMPARE(f->requests(math, 22).size(), 1);
        QCOMPARE(commands(own_requests_of_tick()), (QList<int>{22, 21})); // after the 4-byte answer
        QVERIFY(f->run_until([&] { return widget<QComboBox>("Mat_ResultSel_CmbBx")->count() == 2; }, 20) >=
                0);
        QCOMPARE(f->requests(math, 22).size(), 1); // the second time only: not asked a third time
    }

    void zero_results_select_nothing() {
        zrb_sim::device_profile p = profile();
        p.modules[math].values[QStringLiteral("results")] = 0;
        open(p);
        QVERIFY(f->run_until(
                    [&] {
                        return f->log_lines().contains(
                            QStringLiteral("Математический:  настройки модуля обновлены"));
                    },
                    40) >= 0);
        f->clear_requests();
        f->tick(5);
        auto* combo = widget<QComboBox>("Mat_ResultSel_CmbBx");
        QCOMPARE(combo->count(), 0);
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(widget<QLabel>("Mat_ModuleInfo_Txt")->text(), QString());
        for (const auto& r : f->requests(math, 21))
            QCOMPARE(r.payload, QByteArray(1, '\0')); // never result 255
        QCOMPARE(f->requests(math, 21).size(), 5);
    }

    void results_and_short_answers() {
        open_loaded();
        auto* lcd = widget<QLCDNumber>("Mat_ResultCoordinate_LcdNbr");
        QCOMPARE(lcd->intValue(), 4); // (10*2+3)/(12-7)
        f->device().set_behaviour(12, std::make_shared<short_result>());
        f->tick(3);
        QCOMPARE(lcd->intValue(), 4); // the 9-byte answers changed nothing
        QCOMPARE(widget<QLCDNumber>("Mat_ResultStatus_LcdNbr")->intValue(), 0);
        f->device().set_behaviour(12, nullptr);

        // Result 2 of the demo device; choosing past the count selects the last.
        const qint64 big = (qint64(1) << 53) + 1;
        f->device().module(math).values[QStringLiteral("result1")] = big;
        f->device().module(math).values[QStringLiteral("status1")] = 5;
        widget<QComboBox>("Mat_ResultSel_CmbBx")->setCurrentIndex(1);
        f->clear_requests();
        f->tick(3);
        QCOMPARE(f->requests(math, 21).last().payload, QByteArray(1, '\1'));
        QCOMPARE(lcd_picture(lcd), lcd_picture_of(lcd, QStringLiteral("9007199254740993")));
        QVERIFY(lcd_picture(lcd) != lcd_picture_of(lcd, QString::number(double(big), 'f', 0)));
        auto* status = widget<QLCDNumber>("Mat_ResultStatus_LcdNbr");
        QCOMPARE(status->intValue(), 5);
        QCOMPARE(lcd_picture(status), lcd_picture_of(status, QStringLiteral("101")));
        QVERIFY((f->screenshot(QStringLiteral("math_result_2"), w) &&
                 f->screenshot(QStringLiteral("math_main_window"))) ||
                qEnvironmentVariableIsEmpty("ZRB_SCREENSHOTS"));
    }

    void convert_shows_the_listing_at_the_next_refresh() {
        open_loaded();
        const QString before = listing();
        QVERIFY(before.startsWith(
            QStringLiteral("MUL 81 40\nADD 0 41\nMOV 1 0\nSUB 82 42\nDIV 1 0\nMOV 120 0\nRET\n")));
        convert(QStringLiteral("$1+$2*$3"));
        QCOMPARE(listing(), before); // not before the next refresh
        f->tick();
        QString expected = QStringLiteral("MUL 82 83\nADD 81 0\nMOV 120 0\n");
        for (int i = 0; i < 47; ++i)
            expected += QStringLiteral("RET\n");
        QCOMPARE(listing(), expected);
        QString consts;
        for (int i = 0; i < 20; ++i)
            consts += QStringLiteral("%1: 0\n").arg(i, 2);
        QCOMPARE(constants(), consts);
        QVERIFY(constants().startsWith(QStringLiteral(" 0: 0\n 1: 0\n")));

        // Empty and rejected texts: level 3, and neither the program nor the listing changes.
        const QByteArray program = bytes_of(w->get_program());
        event_log::instance().reset();
        for (const QString& text :
             {QString(), QStringLiteral("$1+*$2"), QStringLiteral("($1*)$2"), QStringLiteral("$1+\u0436")}) {
            convert(text);
            event_log_entry e;
            QVERIFY(event_log::instance().take(e));
            QCOMPARE(e.text, convert_failed);
            QCOMPARE(e.level, 3);
            QVERIFY(!event_log::instance().take(e));
            QCOMPARE(bytes_of(w->get_program()), program);
        }
        f->tick(2);
        QCOMPARE(listing(), expected);
    }

    void a_conversion_waits_for_a_loaded_module() {
        zrb_sim::device_profile p = profile();
        open(p);
        f->device().set_fault(zrb_sim::fault::no_answer, math, 7);
        f->tick(8);
        convert(QStringLiteral("$1+$2*$3"));
        f->tick(3);
        QCOMPARE(listing(), QString()); // settings not read yet: nothing refreshed
        f->device().clear_faults();
        QVERIFY(f->run_until([&] { return !listing().isEmpty(); }, 20) >= 0);
        // the device's program arrived after the conversion and replaced it
        QVERIFY(listing().startsWith(QStringLiteral("MUL 81 40\n")));
    }

    // ($1*2+3)/($2-7) with 2 decimal places sent as the compiler wrote it; results from it; the
    // device's block read back with its byte 151, while the spin box keeps the user's value.
    void end_to_end() {
        zrb_sim::device_profile p = profile();
        QByteArray start(232, '\0');
        start[0] = 0;
        for (int k = 0; k < 50; ++k)
            start[1 + 3 * k] = 9;
        start[151] = char(0x5A);
        p.modules[math].settings = start;
        open_loaded(p);
        QCOMPARE(widget<QLCDNumber>("Mat_ResultCoordinate_LcdNbr")->intValue(), 0);

        auto* places = widget<QSpinBox>("Mat_PointPlace_SpnBx");
        QCOMPARE(places->minimum(), 0);
        QCOMPARE(places->maximum(), 9);
        places->setValue(2);
        convert(QStringLiteral("($1*2+3)/($2-7)"));
        f->clear_requests();
        widget<QPushButton>("Mat_SettingsSave_Btn")->click();
        f->tick(2);
        math_program expected;
        expected.dp = 2;
        expected.reserved = 0x5A;
        formula_compiler compiler;
        QVERIFY(compiler.convert(expected, QByteArray("($1*2+3)/($2-7)")));
        QCOMPARE(f->requests(math, 8).size(), 1);
        QCOMPARE(f->device().module(math).settings, bytes_of(expected));
        QVERIFY(f->log_lines().contains(QStringLiteral("Математический:  настройки изменены")));

        f->tick(2);
        QCOMPARE(widget<QLCDNumber>("Mat_ResultCoordinate_LcdNbr")->intValue(), 4);
        QCOMPARE(widget<QLCDNumber>("Mat_ResultStatus_LcdNbr")->intValue(), 0);
        f->device().module(math).values[QStringLiteral("$2")] = 7;
        f->tick(2);
        QCOMPARE(widget<QLCDNumber>("Mat_ResultStatus_LcdNbr")->intValue(), 1);
        QVERIFY(f->screenshot(QStringLiteral("math_division_by_zero"), w) ||
                qEnvironmentVariableIsEmpty("ZRB_SCREENSHOTS"));

        // Another program in the device, read back with "Обновить".
        math_program other;
        other.dp = 5;
        other.reserved = 0x33;
        QVERIFY(compiler.convert(other, QByteArray("$7-1")));
        f->device().module(math).settings = bytes_of(other);
        widget<QPushButton>("Mat_SettingsGet_Btn")->click();
        f->tick(3);
        QCOMPARE(bytes_of(w->get_program()), bytes_of(other));
        QVERIFY(listing().startsWith(QStringLiteral("SUB 87 40\nMOV 120 0\nRET\n")));
        QVERIFY(constants().startsWith(QStringLiteral(" 0: 1\n 1: 0\n")));
        QCOMPARE(places->value(), 2);
    }

    // The demo device as shipped: $1 counts packets, so the result moves; a new program sent.
    void demo_device() {
        open_loaded(zrb_sim::device_profile::demo());
        auto* lcd = widget<QLCDNumber>("Mat_ResultCoordinate_LcdNbr");
        const int first = lcd->intValue();
        f->tick(12);
        QVERIFY(lcd->intValue() > first);
        convert(QStringLiteral("$1*2"));
        widget<QPushButton>("Mat_SettingsSave_Btn")->click();
        f->tick(4);
        QCOMPARE(f->device().module(math).settings.mid(1, 6), QByteArray::fromHex("025128087800"));
        QCOMPARE(lcd->intValue() % 2, 0);
        QVERIFY(lcd->intValue() > 2 * first);
        QVERIFY(f->screenshot(QStringLiteral("math_demo")) || qEnvironmentVariableIsEmpty("ZRB_SCREENSHOTS"));
    }

    void off_disables_the_window() {
        zrb_sim::device_profile p = profile();
        p.modules[math].state = 1;
        open(p);
        f->tick(3);
        QCOMPARE(widget<QLabel>("Mat_State_Txt")->text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(widget<QPushButton>("Mat_State_Btn")->text(), QStringLiteral("Включить"));
        for (const char* name : {"Mat_FormulaInput_Grp", "Mat_Settings_Grp", "Mat_ResultCoordinate_LcdNbr",
                                 "Mat_ResultStatus_LcdNbr"})
            QVERIFY2(!widget<QWidget>(name)->isEnabled(), name);
        QCOMPARE(commands(own_requests_of_tick()), QList<int>{});
        widget<QPushButton>("Mat_State_Btn")->click();
        f->tick(3);
        QCOMPARE(f->requests(math, 4).last().payload, QByteArray(1, '\0'));
        QCOMPARE(widget<QLabel>("Mat_State_Txt")->text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(widget<QPushButton>("Mat_State_Btn")->text(), QStringLiteral("Выключить"));
        QVERIFY(widget<QWidget>("Mat_Settings_Grp")->isEnabled());
    }
};

QTEST_MAIN(test_math_window)
#include "test_math_window.moc"
