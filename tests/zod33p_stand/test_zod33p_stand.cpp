// The ЗОД-33П test stand: the model's poll and answers on a real link_context, and its tab in the real
// main window over TCP against the simulated stand (labels, buttons, a test run to its result).
#include "modules/zod33p_stand/module_custom_zod33p_stand_wnd.h"
#include "tests/harness/harness.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/sim_behaviour.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using __zrb_m_custom_zod33p_stand::CZRB_custom_zod33p_stand;
using zrb_sim::device_profile;
using zrb_sim::request_record;
using zrb_test::harness;
using zrb_test::log_line;
using zrb_test::record;
using zrb_test::window_fixture;

namespace {

// Prefix of every log line from the stand model; the expected log entries below are built as this
// prefix plus the verdict text, so the two spaces after the colon must match exactly.
const QString name = QStringLiteral("Стенд ЗОД-33П:  ");

// The stand's module number in a profile, looked up by custom id 3. initTestCase requires a
// positive result before it builds the window.
int stand_number(const device_profile& p) {
    return p.custom_module(3);
}

// Answers 30 for the stand with a fixed record while one is set.
struct fixed_status : zrb_sim::module_behaviour {
    // Starts at -1, which matches no module, so handle declines everything until initTestCase sets
    // it to the stand's number.
    int module = -1;
    // While this is empty, handle declines and the simulator's own stand behaviour answers. The
    // tab tests set it to dictate the status the stand reports and clear it to hand the answers
    // back.
    QByteArray status;
    // Takes only command 30 for the chosen module, and only while a status is set. Returning false
    // leaves the record to the rest of the simulator; returning true means answer holds the reply.
    bool handle(zrb_sim::module_state&, const request_record& r, QByteArray& answer) override {
        if (r.module != module || r.command != 30 || status.isEmpty())
            return false;
        answer = status;
        return true;
    }
};

// The labels in byte order of the status.
const char* const labels[] = {"test_state",      "test_result",      "btn_state",     "vccio_voltage",
                              "uart_test_state", "uart_test_result", "uart_test_nrx", "led_system",
                              "led_link",        "led_error",        "led_absolute",  "latch_signal",
                              "supply_state"};

} // namespace

// The first two slots each build their own harness around a bare model. The remaining slots share
// one window_fixture made in initTestCase and run in order: the label rows and the length check
// depend on the status left by the row before, and the test run relies on the stand still being
// on.
class test_zod33p_stand : public QObject {
    Q_OBJECT

    std::unique_ptr<window_fixture> f;
    // Installed in the simulated device as behaviour slot 13 for the whole run. It is held by
    // shared_ptr so the test can still change status after the device holds it.
    std::shared_ptr<fixed_status> fixed = std::make_shared<fixed_status>();
    // The stand's module number, set by initTestCase. It stays -1 if the profile has no stand.
    int n = -1;

    // Collects the 13 label texts in status byte order, so each expected row lines up index by
    // index with the status bytes that produced it.
    QStringList label_texts() {
        QStringList out;
        for (const char* l : labels)
            out << f->widget<QLabel>(l)->text();
        return out;
    }
    void click(const char* button) { f->widget<QPushButton>(button)->click(); }

private slots:
    // --- the model alone ---

    void polls_every_tick_while_on_shown_or_not() {
        // Each model test gets a fresh harness, so queue, state and log start empty.
        harness h;
        // Drains lines logged by earlier tests so that the empty-log check at the end covers only
        // this test.
        zrb_test::take_log();
        auto* s = h.add(new CZRB_custom_zod33p_stand(0x0A0D, h.ctx(), 0, nullptr));
        h.show(3);
        h.tick(3);
        // Before any state answer (command 3) the model does not know the module is on, so shown
        // or not, the ticks queue nothing.
        QVERIFY(h.queued().isEmpty());
        // A one-byte state of 0 means on: from now each tick queues exactly one status request,
        // module 0 command 30.
        h.answer(0, 3, {0});
        for (int i = 0; i < 3; ++i) {
            h.tick();
            QCOMPARE(h.queued(), (QVector<record>{{0, 30}}));
            h.clear_queue();
        }
        h.answer(0, 3, {0, 0}); // two bytes: ignored
        h.tick();
        // The two-byte state left the model on, so it still polls once per tick.
        QCOMPARE(h.queued().size(), 1);
        h.clear_queue();
        // State 1 stops the poll. Neither state change logs a line, and the model keeps the new
        // state.
        h.answer(0, 3, {1});
        h.tick(2);
        QVERIFY(h.queued().isEmpty());
        QVERIFY(h.log().isEmpty());
        QCOMPARE(s->get_state(), quint8(1));
    }

    void answers() {
        harness h;
        zrb_test::take_log();
        auto* s = h.add(new CZRB_custom_zod33p_stand(0x0A0D, h.ctx(), 0, nullptr));
        // A 13-byte status with only the first and last bytes set, so the stored copy can be told
        // apart from the all-ones answers that follow.
        QByteArray status(13, '\0');
        status[0] = 2;
        status[12] = 1;
        h.answer(0, 30, status);
        QCOMPARE(s->status[0], quint8(2));
        // Answers of 12 and 14 bytes are dropped: the whole stored status still equals the 13
        // bytes taken first.
        h.answer(0, 30, QByteArray(12, '\x01'));
        h.answer(0, 30, QByteArray(14, '\x01'));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(s->status.data()), 13), status);
        // Command 7, with or without data, logs the settings-updated line at level 2 each time;
        // these are the two lines expected starts with.
        h.answer(0, 7, {1, 2, 3});
        h.answer(0, 7);
        const struct {
            quint8 command;
            const char* accepted;
            const char* refused;
        } verdicts[] = {{31, "тест запущен", "в запуске теста отказано"},
                        {32, "тест завершен", "в завершении теста отказано"},
                        {33, "тест uart интерфейса запущен", "в запуске теста uart интерфейса отказано"},
                        {34, "результат теста установлен", "в установке результата теста отказано"},
                        {35, "напряжение IO изменено", "в изменении напряжения IO отказано"},
                        {36, "сигнал защелки сгенерирован", "в генерировании сигнала защелки отказано"},
                        {8, "настройки изменены", "в изменении настроек отказано"}};
        QVector<log_line> expected{{name + "настройки обновлены", 2}, {name + "настройки обновлены", 2}};
        // For each command, 0xF0 logs the accepted text at level 2 and 0x00 the refused text at
        // level 3. A two-byte answer logs nothing, so each command adds exactly two lines.
        for (const auto& v : verdicts) {
            h.answer(0, v.command, {0xF0});
            h.answer(0, v.command, {0x00});
            h.answer(0, v.command, {0xF0, 0xF0}); // not a verdict
            expected << log_line{name + QString::fromUtf8(v.accepted), 2}
                     << log_line{name + QString::fromUtf8(v.refused), 3};
        }
        // Command 37 has no verdict line: a 0xF0 answer adds nothing to the log.
        h.answer(0, 37, {0xF0});
        QCOMPARE(h.log(), expected);
        QCOMPARE(s->input_function_name(0), QStringLiteral("Неизвестный"));
    }

    // --- the tab against the simulated stand ---

    void initTestCase() {
        device_profile p = device_profile::demo();
        n = stand_number(p);
        QVERIFY(n > 0);
        f = std::make_unique<window_fixture>(p);
        // The fixed behaviour is installed before the module number is set; with an empty status
        // it declines anyway.
        f->device().set_behaviour(13, fixed);
        fixed->module = n;
        QVERIFY(f->connect_and_discover());
        // On in the device, but the program learns it only from the shown tab's state query.
        f->clear_requests();
        // Three ticks with no tab shown: the device has the stand on, but no status request goes
        // out.
        f->tick(3);
        QCOMPARE(f->requests(n, 30).size(), 0); // the program has not seen it on yet
        auto* w = f->show_module_as<module_custom_zod33p_stand_wnd>(quint8(n));
        QVERIFY(w);
        // Once the tab is shown and the stand switched on, every later slot sees it polled.
        QVERIFY(f->switch_on(quint8(n)));
    }
    void cleanupTestCase() { f.reset(); }

    void labels_show_the_status_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QStringList>("texts");
        const QStringList zero{"готов", "не готов", "свободная", "3.3В", "готов", "не готов", "беда",
                               "0",     "0",        "0",         "0",    "0",     "выключено"};
        // Rows run in order on the same tab, so each row starts from the texts the row before it
        // left.
        QTest::newRow("all zero") << QByteArray(13, '\0') << zero;
        QTest::newRow("ones") << QByteArray(13, '\x01')
                              << QStringList{"выполнение", "успех", "нажата",  "5В", "выполнение",
                                             "успех",      "успех", "1",       "1",  "1",
                                             "1",          "1",     "включено"};
        QTest::newRow("twos") << QByteArray::fromHex("02020201020200000000000000")
                              << QStringList{"результат", "беда", "отпущена", "5В", "результат",
                                             "беда",      "беда", "0",        "0",  "0",
                                             "0",         "0",    "выключено"};
        // Outside the lists: the labels keep the previous row's texts; 200 is "успех" / "1".
        QTest::newRow("7 and 200") << QByteArray::fromHex("07070707070706C8C8C8C8C8C8")
                                   << QStringList{"результат", "беда",  "отпущена", "5В", "результат",
                                                  "беда",      "успех", "1",        "1",  "1",
                                                  "1",         "1",     "включено"};
    }
    void labels_show_the_status() {
        QFETCH(QByteArray, status);
        QFETCH(QStringList, texts);
        // Two ticks give the new status time to be asked for and shown.
        fixed->status = status;
        f->tick(2);
        QCOMPARE(label_texts(), texts);
    }

    void status_of_wrong_length_is_ignored() {
        // Taken from whatever the last data row left on the labels.
        const QStringList before = label_texts();
        for (int size : {12, 14}) {
            fixed->status = QByteArray(size, '\0');
            f->tick(2);
            QCOMPARE(label_texts(), before);
        }
        // Clearing the status returns the answers to the simulated stand; the tick lets any answer
        // already under way land.
        fixed->status.clear();
        f->tick();
        // The 14-byte answers are longer than the 13 asked for: wanted here, counted, and let go.
        QCOMPARE(f->context().answers_over_declared, 2);
        // Reset so that a later count of oversized answers starts from zero.
        f->context().answers_over_declared = 0;
    }

    void buttons_send_their_records() {
        struct press {
            const char* button;
            const char* combo;
            int index;
            quint8 command;
            QByteArray payload;
        };
        // Combo index maps to the byte sent: for the result, index 1 sends 2 and index 0 sends 1;
        // for the voltage, index 1 sends 1 and index 0 sends 0.
        const press presses[] = {
            {"cmd_test_start", nullptr, 0, 31, {}},
            {"cmd_end_test", nullptr, 0, 32, {}},
            {"cmd_uart_test_start", nullptr, 0, 33, {}},
            {"cmd_set_result", "result_value", 1, 34, QByteArray(1, '\x02')},
            {"cmd_set_result", "result_value", 0, 34, QByteArray(1, '\x01')},
            {"cmd_vccio_set", "vccio_value", 1, 35, QByteArray(1, '\x01')},
            {"cmd_vccio_set", "vccio_value", 0, 35, QByteArray(1, '\x00')},
            {"cmd_latch", nullptr, 0, 36, {}},
        };
        // Each press clears the recorded requests and ticks once, so exactly one record of its
        // command with its payload must be sent.
        for (const press& p : presses) {
            if (p.combo)
                f->widget<QComboBox>(p.combo)->setCurrentIndex(p.index);
            f->clear_requests();
            click(p.button);
            f->tick();
            const auto got = f->requests(n, p.command);
            QVERIFY2(got.size() == 1, p.button);
            QCOMPARE(got.first().payload, p.payload);
        }
        // One more tick lets the latch verdict reach the log.
        f->tick();
        QVERIFY(f->log_lines().contains(name + "сигнал защелки сгенерирован"));
    }

    void a_test_runs_to_its_result_and_polls_while_hidden() {
        auto* test_state = f->widget<QLabel>("test_state");
        auto* result = f->widget<QLabel>("test_result");
        // Ending any test first makes the run start from the ready state, with fixed->status
        // already cleared so the simulated stand answers.
        click("cmd_end_test");
        f->tick(2);
        click("cmd_test_start");
        // run_until returns a negative value when the condition does not hold within the given
        // number of ticks.
        QVERIFY(f->run_until([&] { return test_state->text() == "выполнение"; }, 10) >= 0);
        QCOMPARE(f->widget<QLabel>("supply_state")->text(), QStringLiteral("включено"));
        QVERIFY(f->log_lines().contains(name + "тест запущен"));
        // Another tab shown: the stand is still polled.
        f->show_module(0);
        f->tick();
        // The first tick after switching tabs is allowed to settle; the next four ticks must each
        // carry one status request.
        f->clear_requests();
        f->tick(4);
        QCOMPARE(f->requests(n, 30).size(), 4);
        f->show_module(quint8(n));
        QVERIFY(f->run_until([&] { return test_state->text() == "результат"; }, 100) >= 0);
        QCOMPARE(result->text(), QStringLiteral("успех"));
        click("cmd_uart_test_start");
        QVERIFY(f->run_until([&] { return f->widget<QLabel>("uart_test_state")->text() == "результат"; },
                             100) >= 0);
        QCOMPARE(f->widget<QLabel>("uart_test_nrx")->text(), QStringLiteral("успех"));
        // Taken with the uart test finished, before the test is ended and the labels return to
        // ready.
        f->screenshot("zod33p_stand");
        click("cmd_end_test");
        QVERIFY(f->run_until([&] { return test_state->text() == "готов"; }, 10) >= 0);
        QCOMPARE(f->widget<QLabel>("supply_state")->text(), QStringLiteral("выключено"));
    }
};

// QTEST_MAIN builds a QApplication, which the main window and its widgets need.
QTEST_MAIN(test_zod33p_stand)
#include "test_zod33p_stand.moc"
