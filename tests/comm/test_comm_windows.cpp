/*
 * Drives the three communication module windows (Ethernet, RS-485 and radio) through a simulated
 * device with Qt Test. Each slot with a _data twin runs once per key from add_rows. It looks up
 * the window's case with case_of, finds the module's number with number_of, builds a
 * window_fixture and wraps the shown window's widgets in a comm_view. Actions are clicks and combo
 * changes; results are read from the fixture's recorded requests per module and command, its log
 * lines, the simulated device's module fields and the widgets' text, enabling and page. Faults set
 * on the device make it refuse, stay silent or answer with a wrong length, and the tests check
 * that the window keeps what it showed.
 */
#include "core/event_log.h"
#include "core/submodule_interface.h"
#include "modules/ethernet/module_ethernet_wnd.h"
#include "modules/radio/module_radio_wnd.h"
#include "modules/rs485/module_rs485_wnd.h"
#include "tests/harness/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;

namespace {
// What tells one communication window from another.
struct comm_case {
    // Tab text of the window and the prefix of every log line the tests expect from it, as in
    // "<title>:  режим изменен".
    QString title;
    // Module type code; number_of matches it against each module's type_code().
    quint8 type;
    // Only for the Ethernet case do the tests expect two things: the mode button and combo stay
    // enabled while the module is off, and the mode line stays empty when the mode query gets no
    // answer.
    bool ethernet;
    QStringList object_names; // window, state label, mode label, state button, combo, mode button, stack
    QStringList modes;        // the combo items the demo device's submodules give
};

// Only the three keys used by add_rows and demo_device_screenshots are looked up; the table is
// built once, on the first call.
const comm_case& case_of(const QString& key) {
    static const QHash<QString, comm_case> cases{
        {QStringLiteral("ethernet"),
         {QStringLiteral("Ethernet"),
          10,
          true,
          {"module_ethernet_wnd", "Ethernet_State_Txt", "Ethernet_Mode_Txt", "Ethernet_StateChange_Btn",
           "Ethernet_ModeSel_CmbBx", "Ethernet_ModeChange_Btn", "Ethernet_SubmoduleSettingsField_StcWdg"},
          {"Modbus RTU over TCP/IP", "Modbus TCP/IP", "Modbus RTU over UDP/IP", "Modbus UDP/IP"}}},
        {QStringLiteral("rs485"),
         {QStringLiteral("RS-485"),
          2,
          false,
          {"module_rs485_wnd", "Modbus_State_Txt", "Modbus_Mode_Txt", "Modbus_StateChange_Btn",
           "Modbus_ModeSel_CmbBx", "Modbus_ModeChange_Btn", "rs485_Mode_StkWdg"},
          {"Modbus", "Тлвп", "18/2"}}},
        {QStringLiteral("radio"),
         {QStringLiteral("Радио"),
          14,
          false,
          {"module_radio_wnd", "ModuleState_Txt", "ModuleMode_Txt", "ModuleStateChange_Btn",
           "ModuleModeSel_CmbBx", "ModuleModeChange_Btn", "ModuleMode_StkWdg"},
          {"Синхро", "ЖВА Линк"}}},
    };
    return cases.find(key).value();
}

// The number of the demo device's module of `type`.
quint8 number_of(const device_profile& p, quint8 type) {
    // Returns the index of the first module whose type matches, so if a profile holds two modules
    // of one type only the first is used; with no match the result is 255, which state_and_mode
    // rejects against the module count.
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules[i].type_code() == type)
            return quint8(i);
    return 255;
}

// The shown window's widgets.
struct comm_view {
    QWidget* window = nullptr;
    QLabel* state_label = nullptr;
    QLabel* mode_label = nullptr;
    QPushButton* state_button = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* mode_button = nullptr;
    QStackedWidget* stack = nullptr;

    // Showing the module also switches the main window's tab to it. When show_module gives no
    // window every widget pointer stays null and complete() is false; object_names index 0 is not
    // looked up here but compared with the window's own name.
    comm_view(window_fixture& f, quint8 number, const comm_case& c) {
        window = f.show_module(number);
        if (!window)
            return;
        state_label = window->findChild<QLabel*>(c.object_names[1]);
        mode_label = window->findChild<QLabel*>(c.object_names[2]);
        state_button = window->findChild<QPushButton*>(c.object_names[3]);
        combo = window->findChild<QComboBox*>(c.object_names[4]);
        mode_button = window->findChild<QPushButton*>(c.object_names[5]);
        stack = window->findChild<QStackedWidget*>(c.object_names[6]);
    }
    // Must hold before shows_on, shows_off or shows_mode are called, since those dereference the
    // pointers unchecked.
    bool complete() const {
        return state_label && mode_label && state_button && combo && mode_button && stack;
    }
    // On is judged by both the state line and the button, whose label names the opposite action.
    bool shows_on() const {
        return state_label->text() == QStringLiteral("Состояние: включен") &&
               state_button->text() == QStringLiteral("Выключить");
    }
    bool shows_off() const {
        return state_label->text() == QStringLiteral("Состояние: выключен") &&
               state_button->text() == QStringLiteral("Включить");
    }
    // Text and page must agree: for Ethernet index 1 the label must read "Текущий режим: Modbus
    // TCP/IP" and the stack must show page 1.
    bool shows_mode(const QString& name, int index) const {
        return mode_label->text() == QStringLiteral("Текущий режим: %1").arg(name) &&
               stack->currentIndex() == index;
    }
};

// The colour of the log view's line that ends in `text` is that of `level`.
bool logged_at(window_fixture& f, const QString& text, int level) {
    // Walks the log view block by block. A block whose text ends with the line but has no single
    // fragment holding all of it is skipped, and the first block with such a fragment decides the
    // result; with no such block the result is false.
    const auto* view = f.widget<QTextEdit>("SystemLog_TxtEdt");
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        if (!b.text().endsWith(text))
            continue;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat().foreground().color() == event_log::level_color(level);
    }
    return false;
}

// Single-byte payload, the form every state and mode request in these tests carries.
QByteArray one(quint8 b) {
    return QByteArray(1, char(b));
}

// Each slot paired with a _data function gets the column key and one row per window, so it runs
// three times.
void add_rows() {
    QTest::addColumn<QString>("key");
    for (const char* k : {"ethernet", "rs485", "radio"})
        QTest::newRow(k) << QString::fromLatin1(k);
}
} // namespace

// Every slot builds its own window_fixture, so no device state carries from one test or row to the
// next.
class test_comm_windows : public QObject {
    Q_OBJECT
private slots:
    // The form, the on/off round trip, a mode change and the refusals.
    void state_and_mode_data() { add_rows(); }
    void state_and_mode() {
        QFETCH(QString, key);
        const comm_case& c = case_of(key);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, c.type);
        // Rejects number_of's 255 when the demo profile lacks this type. The profile is edited
        // before the fixture is built from it: state 1 is what the window later shows as off, and
        // mode 0 selects the first submodule.
        QVERIFY(n < p.modules.size());
        p.modules[n].state = 1;
        p.modules[n].mode = 0;
        window_fixture f(p);
        QVERIFY(f.connect_and_discover());
        comm_view v(f, n, c);
        QVERIFY(v.window && v.complete());

        auto* tabs = f.widget<QTabWidget>("CtrlSwitch_TabBx");
        QCOMPARE(tabs->tabText(tabs->currentIndex()), c.title); // the tab comm_view selected
        QCOMPARE(v.window->objectName(), c.object_names[0]);
        QCOMPARE(v.mode_button->text(), QStringLiteral("Изменить на:"));
        QStringList items;
        for (int i = 0; i < v.combo->count(); ++i)
            items << v.combo->itemText(i);
        QCOMPARE(items, c.modes);
        QCOMPARE(v.stack->count(), c.modes.size());
        // The mode line has room for every mode's name, and the button and combo beside it do not
        // cover it or each other, nor leave the window.
        const QFontMetrics metrics(v.mode_label->font());
        // Every mode name must fit, not only the current one, so switching modes never clips the
        // line; a failure names the mode that did not fit.
        for (const QString& mode : c.modes)
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Текущий режим: ") + mode) <=
                         v.mode_label->width(),
                     qPrintable(mode));
        // Right edges are compared with strict less-than, so widgets that merely touch also fail.
        QVERIFY(v.mode_label->geometry().right() < v.mode_button->x());
        QVERIFY(v.mode_button->geometry().right() < v.combo->x());
        QVERIFY(v.combo->width() >= v.combo->sizeHint().width());
        // Measured against the window's minimum width, so the combo stays inside even at the
        // smallest size the window allows.
        QVERIFY(v.combo->geometry().right() < v.window->minimumWidth());

        // Off: what the window disables.
        f.tick(2);
        // After two ticks the state query has brought the profile's state 1, shown as off, and the
        // mode line carries no mode name.
        QVERIFY(v.shows_off());
        QCOMPARE(v.mode_label->text(), QStringLiteral("Текущий режим: "));
        QVERIFY(!v.stack->isEnabled());
        // The stack is disabled in every window while off, but Ethernet leaves the mode button and
        // combo usable.
        QCOMPARE(v.mode_button->isEnabled(), c.ethernet);
        QCOMPARE(v.combo->isEnabled(), c.ethernet);

        // On.
        f.clear_requests();
        // Turning on sends exactly one command-4 request with payload 0; the requests were cleared
        // just before, so the count covers only this click.
        v.state_button->click();
        QVERIFY(f.run_until([&] { return v.shows_on(); }, 20) >= 0);
        QCOMPARE(f.requests(n, 4).size(), 1);
        QCOMPARE(f.requests(n, 4).at(0).payload, one(0));
        QVERIFY(f.log_lines().contains(c.title + QStringLiteral(":  состояние изменено")));
        QVERIFY(v.stack->isEnabled() && v.mode_button->isEnabled() && v.combo->isEnabled());
        // After switching on, the mode query must bring the line and page to mode 0, the profile's
        // starting mode.
        QVERIFY(f.run_until([&] { return v.shows_mode(c.modes[0], 0); }, 20) >= 0);

        // Another mode: the request, its acceptance, then the line and the page follow answer 5.
        const int last = c.modes.size() - 1;
        // The last mode is chosen so every window really changes mode: for Ethernet last is 3 and
        // the command-6 payload is 3, for radio both are 1.
        v.combo->setCurrentIndex(last);
        v.mode_button->click();
        QVERIFY(f.run_until([&] { return v.shows_mode(c.modes[last], last); }, 20) >= 0);
        QCOMPARE(f.requests(n, 6).size(), 1);
        QCOMPARE(f.requests(n, 6).at(0).payload, one(quint8(last)));
        // The simulated device, the log and the window's module object must all agree on the new
        // mode.
        QCOMPARE(int(f.device().module(n).mode), last);
        QVERIFY(f.log_lines().contains(c.title + QStringLiteral(":  режим изменен")));
        QCOMPARE(int(f.module(n)->get_active_submodule()), last);

        // Refusals leave everything as it is.
        f.device().set_fault(zrb_sim::fault::refuse, n, 6, 1);
        // The refused change asks for mode 0 while the device stays at the last mode.
        v.combo->setCurrentIndex(0);
        v.mode_button->click();
        QVERIFY(f.run_until(
                    [&] {
                        return f.log_lines().contains(c.title +
                                                      QStringLiteral(":  в изменении режима отказано"));
                    },
                    20) >= 0);
        // The refusal line must be drawn in level 3's colour and the earlier success line in level
        // 2's, so each line keeps its own colour.
        QVERIFY(logged_at(f, c.title + QStringLiteral(":  в изменении режима отказано"), 3));
        QVERIFY(logged_at(f, c.title + QStringLiteral(":  режим изменен"), 2));
        // Three more ticks of polling must leave the line and page on the last mode.
        f.tick(3);
        QVERIFY(v.shows_mode(c.modes[last], last));
        QCOMPARE(v.combo->currentIndex(), 0); // the user's choice stays
        // A refused command 4 must leave the module shown as on after further ticks.
        f.device().set_fault(zrb_sim::fault::refuse, n, 4, 1);
        v.state_button->click();
        QVERIFY(f.run_until(
                    [&] {
                        return f.log_lines().contains(c.title +
                                                      QStringLiteral(":  в изменении состояния отказано"));
                    },
                    20) >= 0);
        QVERIFY(logged_at(f, c.title + QStringLiteral(":  в изменении состояния отказано"), 3));
        f.tick(3);
        QVERIFY(v.shows_on());

        // Off again, the button pressed twice before the answer: the same request twice (the
        // button follows the device's state, not the presses). The mode line keeps its text.
        f.clear_requests();
        v.state_button->click();
        v.state_button->click();
        QVERIFY(f.run_until([&] { return v.shows_off(); }, 20) >= 0);
        QCOMPARE(f.requests(n, 4).size(), 2);
        QCOMPARE(f.requests(n, 4).at(0).payload, one(1));
        QCOMPARE(f.requests(n, 4).at(1).payload, one(1));
        // Off again disables the stack as at the start, and Ethernet's combo again stays enabled.
        QVERIFY(!v.stack->isEnabled());
        QCOMPARE(v.combo->isEnabled(), c.ethernet);
        QCOMPARE(v.mode_label->text(), QStringLiteral("Текущий режим: %1").arg(c.modes[last]));
    }

    // On, but the device never answers the mode query.
    void no_mode_answer_data() { add_rows(); }
    // The module starts on in mode 1 and command 5 gets no answer, so the window keeps asking: at
    // least five mode queries within five ticks.
    void no_mode_answer() {
        QFETCH(QString, key);
        const comm_case& c = case_of(key);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, c.type);
        p.modules[n].state = 0;
        p.modules[n].mode = 1;
        window_fixture f(p);
        // Set before connect_and_discover, so the fault applies from the first mode query.
        f.device().set_fault(zrb_sim::fault::no_answer, n, 5);
        QVERIFY(f.connect_and_discover());
        comm_view v(f, n, c);
        QVERIFY(v.complete());
        QVERIFY(f.run_until([&] { return v.shows_on(); }, 20) >= 0);
        f.tick(5);
        QVERIFY(f.requests(n, 5).size() >= 5);
        // Without an answer, Ethernet leaves the mode name empty while the others show their first
        // mode although the device is in mode 1. All stay on page 0 with the stack enabled,
        // because the module is on.
        QCOMPARE(v.mode_label->text(), c.ethernet ? QStringLiteral("Текущий режим: ")
                                                  : QStringLiteral("Текущий режим: %1").arg(c.modes[0]));
        QCOMPARE(v.stack->currentIndex(), 0);
        QVERIFY(v.stack->isEnabled());
    }

    // A submodule the program does not know, listed first: every mode still shows its own page.
    void unknown_submodule_first_data() { add_rows(); }
    // Prepends a submodule type with empty settings, so every known mode moves up one index; for
    // RS-485 the combo reads Неизвестный, Modbus, Тлвп, 18/2.
    void unknown_submodule_first() {
        QFETCH(QString, key);
        const comm_case& c = case_of(key);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, c.type);
        auto& m = p.modules[n];
        m.submodule_types.prepend(quint16(0x0A00 | 0x77));
        m.submodule_settings.prepend(QByteArray());
        m.state = 0;
        m.mode = 0;
        window_fixture f(p);
        f.answers_may_overflow = true; // answers 3 and 5 of the wrong length below
        QVERIFY(f.connect_and_discover());
        comm_view v(f, n, c);
        QVERIFY(v.complete());
        const QStringList modes = QStringList{QStringLiteral("Неизвестный")} + c.modes;
        QCOMPARE(v.combo->count(), modes.size());
        QCOMPARE(v.stack->count(), modes.size());
        // For each index the device's mode is set directly and the window must follow through its
        // own polling. Page 0 must not be a submodule interface; every other page must be one
        // whose get_name() matches the combo entry.
        for (int k = 0; k < modes.size(); ++k) {
            QCOMPARE(v.combo->itemText(k), modes[k]);
            f.device().module(n).mode = quint8(k);
            QVERIFY2(f.run_until([&] { return v.shows_mode(modes[k], k); }, 20) >= 0, qPrintable(modes[k]));
            auto* shown = dynamic_cast<__zrb_submodule::CZRB_submodule_interface*>(v.stack->currentWidget());
            QCOMPARE(shown ? shown->get_name() : QStringLiteral("Неизвестный"), modes[k]);
            QCOMPARE(!shown, k == 0);
        }

        // Answers 3 and 5 of the wrong length change nothing.
        f.device().set_fault(zrb_sim::fault::wrong_length, n, 3);
        f.device().set_fault(zrb_sim::fault::wrong_length, n, 5);
        f.device().module(n).mode = 1;
        f.device().module(n).state = 1;
        f.tick(5);
        QVERIFY(v.shows_on());
        QVERIFY(v.shows_mode(modes.last(), modes.size() - 1));
        QCOMPARE(f.module(n)->get_state(), quint8(0));
    }

    // No submodules at all: the mode button asks for 255, which the device refuses.
    void no_submodules_data() { add_rows(); }
    // With empty submodule lists the combo and stack are empty. The mode button still sends
    // command 6 with payload 255, the device's refusal is logged, and the mode line stays without
    // a name.
    void no_submodules() {
        QFETCH(QString, key);
        const comm_case& c = case_of(key);
        device_profile p = device_profile::demo();
        const quint8 n = number_of(p, c.type);
        p.modules[n].submodule_types.clear();
        p.modules[n].submodule_settings.clear();
        window_fixture f(p);
        QVERIFY(f.connect_and_discover());
        comm_view v(f, n, c);
        QVERIFY(v.complete());
        QVERIFY(f.run_until([&] { return v.shows_on(); }, 20) >= 0);
        QCOMPARE(v.combo->count(), 0);
        QCOMPARE(v.stack->count(), 0);
        v.mode_button->click();
        QVERIFY(f.run_until(
                    [&] {
                        return f.log_lines().contains(c.title +
                                                      QStringLiteral(":  в изменении режима отказано"));
                    },
                    20) >= 0);
        QCOMPARE(f.requests(n, 6).at(0).payload, one(255));
        QCOMPARE(v.mode_label->text(), QStringLiteral("Текущий режим: "));
    }

    // Each tab on the demo device, on and in its mode.
    void demo_device_screenshots() {
        // Uses the fixture's default profile unchanged, and one fixture for all three windows,
        // showing each in turn.
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        const device_profile& p = f.device().profile();
        for (const char* k : {"ethernet", "rs485", "radio"}) {
            const comm_case& c = case_of(QString::fromLatin1(k));
            const quint8 n = number_of(p, c.type);
            comm_view v(f, n, c);
            QVERIFY(v.complete());
            // The expected mode is read from the simulated device, so the check follows whatever
            // mode the demo profile gives each module; the wait allows up to 30 where the other
            // tests allow 20.
            const int mode = f.device().module(n).mode;
            QVERIFY(f.run_until([&] { return v.shows_on() && v.shows_mode(c.modes[mode], mode); }, 30) >= 0);
            f.screenshot(QStringLiteral("comm_%1").arg(QString::fromLatin1(k)));
        }
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, which the next line does.
QTEST_MAIN(test_comm_windows)
#include "test_comm_windows.moc"
