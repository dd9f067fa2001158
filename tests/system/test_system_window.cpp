// The system module's window in the real main window, over TCP against the simulated device.
#include "core/companion.h"
#include "core/event_log.h"
#include "core/tick_counter.h"
#include "modules/system/module_system_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/sim_behaviour.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using __zrb_m_system::CZRB_system;
using zrb_sim::device_profile;
using zrb_sim::request_record;
using zrb_test::window_fixture;

namespace {

// The file the flashing stand-in writes when it runs, in `dir`.
QString flasher_marker(const QTemporaryDir& dir) {
    // The marker path is exported through ZRB_FLASHER_MARK before any window starts the flashing
    // program, so the program, started later as a child process, inherits it and writes there;
    // cleanup unsets it so later tests do not carry it.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    qputenv("ZRB_FLASHER_MARK", QFile::encodeName(marker));
    return marker;
}

// Each value is appended as one char, so bytes({100, 0}) is the two bytes 0x64, 0x00, which is how
// the cycle time travels in module 0's settings (low byte first, as the later comparisons show).
QByteArray bytes(std::initializer_list<quint8> list) {
    QByteArray b;
    for (quint8 x : list)
        b.append(char(x));
    return b;
}

// Replaces the demo's system settings with raw hex; "9600" gives 0x96, 0x00, which read low byte
// first is 150, above the spin box's maximum of 100.
device_profile demo_with_cycle(const char* hex) {
    device_profile p = device_profile::demo();
    p.modules[0].settings = QByteArray::fromHex(hex);
    return p;
}

// The system window of a connected, discovered device, its tab shown.
module_system_wnd* open_system(window_fixture& f) {
    // Returns null when connecting or discovery fails, so each caller wraps the result in QVERIFY;
    // module 0 is the system module, whose tab is shown so its widgets exist and refresh.
    if (!f.connect_and_discover())
        return nullptr;
    return f.show_module_as<module_system_wnd>(0);
}

// Log view lines without time stamps, each after its level ("2 Системный:  ..."), read by colour.
QStringList leveled_log(window_fixture& f) {
    // Builds lines as "<level> <text>" so log checks compare both the text and how it was
    // coloured.
    QStringList lines;
    QTextDocument* doc = f.widget<QTextEdit>("SystemLog_TxtEdt")->document();
    // Blocks are read in order; empty blocks are skipped, so blank separator lines never count
    // toward a test's mark.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (t.isEmpty())
            continue;
        // The level is taken from the colour of the block's first fragment; a colour matching none
        // of levels 0 to 3 leaves the level at 1, and if two levels shared a colour the higher one
        // would win.
        const QColor c = b.begin().fragment().charFormat().foreground().color();
        int level = 1;
        for (int l = 0; l < 4; ++l)
            if (event_log::level_color(l) == c)
                level = l;
        // Everything up to and including the first tab is dropped; with no tab, indexOf gives -1
        // and mid(0) keeps the whole line.
        lines << QStringLiteral("%1 %2").arg(level).arg(t.mid(t.indexOf(QLatin1Char('\t')) + 1));
    }
    return lines;
}

QString info_text(window_fixture& f) {
    return f.widget<QTextEdit>("System_Info_Txt")->toPlainText();
}
QString status_text(window_fixture& f) {
    return f.widget<QLabel>("System_Status_Txt")->text();
}
QPushButton* button(window_fixture& f, const char* name) {
    return f.widget<QPushButton>(name);
}

} // namespace

// Each test builds its own window_fixture, so the main window, link and device state do not carry
// over between tests apart from the tick counter and flasher settings reset in init and cleanup.
class test_system_window : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Resets the shared tick count for the system class, so the tick on which settings are
        // first asked is the same in every test.
        class_tick_counter<CZRB_system>::set(0);
        // Clears any flasher folder a previous test set, so tests that start the program look in
        // the default place.
        module_system_wnd::set_flasher_folder(QString());
    }
    void cleanup() { qunsetenv("ZRB_FLASHER_MARK"); }

    // Checks the tab caption, every button text, the cycle-time box's range, and which group box
    // holds each control.
    void form() {
        window_fixture f;
        module_system_wnd* w = open_system(f);
        QVERIFY(w);
        QCOMPARE(f.widget<QTabWidget>("CtrlSwitch_TabBx")->tabText(0), QStringLiteral("Системный"));
        const QVector<QPair<const char*, const char*>> buttons{
            {"System_Reboot_Btn", "Перезагрузка"},
            {"System_FirmwareUpd", "Прошить"},
            {"System_Settings_Save_Btn", "Сохранить"},
            {"System_Setting_Load_Btn", "Загрузить"},
            {"System_Settings_PCSave_Btn", "Сохранить в файл"},
            {"System_Settings_PCLoad_Btn", "Загрузить из файла"},
            {"System_Settings_upd_Btn", "Обновить"},
            {"System_Settings_set_Btn", "Установить"}};
        for (const auto& b : buttons)
            QCOMPARE(button(f, b.first)->text(), QString::fromUtf8(b.second));
        // The 0 to 100 range matters: cycle_time_limited_and_sent relies on a device value of 150
        // being shown as 100.
        auto* box = f.widget<QSpinBox>("System_Settings_ProcessTime_SpnBx");
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 100);
        QCOMPARE(box->singleStep(), 1);
        auto* info = f.widget<QTextEdit>("System_Info_Txt");
        QVERIFY(info->isReadOnly());
        // The information box is read-only and takes no mouse or keyboard interaction at all, not
        // even selection.
        QCOMPARE(info->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(w->windowTitle(), QString());

        // Groups and what they hold.
        const auto group_of = [&](QWidget* x) {
            auto* g = qobject_cast<QGroupBox*>(x->parentWidget());
            return g ? g->title() : QString();
        };
        QCOMPARE(group_of(info), QStringLiteral("Информация о системе:"));
        QCOMPARE(group_of(box), QStringLiteral("Настройки"));
        QCOMPARE(group_of(button(f, "System_Settings_set_Btn")), QStringLiteral("Настройки"));
        QCOMPARE(group_of(button(f, "System_Settings_Save_Btn")), QStringLiteral("Устройство"));
        QCOMPARE(group_of(button(f, "System_Settings_PCLoad_Btn")), QStringLiteral("ПК"));
        // The button's parent is the "ПК" group, and that group's parent is the outer group, so
        // the two inner groups are checked to sit inside "Сохранение всех настроек".
        QCOMPARE(group_of(button(f, "System_Settings_PCLoad_Btn")->parentWidget()),
                 QStringLiteral("Сохранение всех настроек"));
        QCOMPARE(group_of(button(f, "System_Setting_Load_Btn")->parentWidget()),
                 QStringLiteral("Сохранение всех настроек"));
        bool label = false;
        // The label can be any child of the settings group; its text has an embedded line break,
        // so it is matched exactly.
        for (auto* l : box->parentWidget()->findChildren<QLabel*>())
            label |= l->text() == QStringLiteral("Время цикла\nуправления (мс):");
        QVERIFY(label);
    }

    void demo_description() {
        window_fixture f;
        module_system_wnd* w = open_system(f);
        QVERIFY(w);
        const QStringList expected{"ЗОД-64",
                                   "Серийный номер: DEMO-000042",
                                   "Модификация: демонстрационный стенд",
                                   "Аппаратная версия: 1.1",
                                   "Программная версия: 1.4.2 (demo build)",
                                   "",
                                   "Модули:",
                                   "Системный  1.0",
                                   "Преобразователь  1.5",
                                   "   Инкрементный  1.0",
                                   "   SSI  1.0",
                                   "   BiSS C  1.0",
                                   "   Аналоговый  1.0",
                                   "   BiSS B  1.0",
                                   "Входы/Выходы  1.1",
                                   "Математический  1.0"};
        // The demo device grows as modules are added: its first modules are checked line by line,
        // the rest by count (one line a module, submodules indented, a closing empty line).
        const QStringList lines = info_text(f).split(QLatin1Char('\n'));
        // Only the leading lines are fixed text; the module list beyond them is checked by count.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // "Модули:" is at index 6 in expected, so the module lines start at index 7 of the real
        // text.
        const QStringList module_lines = lines.mid(expected.indexOf(QStringLiteral("Модули:")) + 1);
        int modules = 0;
        for (const QString& line : module_lines)
            modules += !line.isEmpty() && !line.startsWith(QLatin1Char(' '));
        QCOMPARE(modules, zrb_sim::device_profile::demo().modules.size());
        // The text ends with a line break, so splitting leaves an empty last element.
        QCOMPARE(lines.last(), QString());
        // Three ticks let the display refresh before the screenshots of the whole window and of
        // the tab alone.
        f.tick(3);
        f.main_window().show();
        f.screenshot(QStringLiteral("system_window"));
        f.screenshot(QStringLiteral("system_tab"), w);
    }

    void model_names_and_versions_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("triple");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("software");
        // In every row whose first version number is 0, the software line reads "2.3" whatever the
        // text; only the 2.5.1 row shows its own numbers, with the text in brackets.
        QTest::newRow("41") << 41 << bytes({0, 0, 0}) << QByteArray() << "ЗОД-41М"
                            << "2.3";
        QTest::newRow("2072") << 2072 << bytes({0, 0, 0}) << QByteArray() << "ЗОД-72-03П"
                              << "2.3";
        QTest::newRow("unknown") << 3005 << bytes({0, 9, 9}) << QByteArray("x") << "неизвестное устройство"
                                 << "2.3";
        QTest::newRow("2.5.1 beta") << 64 << bytes({2, 5, 1}) << QByteArray("beta") << "ЗОД-64"
                                    << "2.5.1 (beta)";
        QTest::newRow("0.7.1") << 33 << bytes({0, 7, 1}) << QByteArray("rc") << "ЗОД-33"
                               << "2.3";
    }
    void model_names_and_versions() {
        QFETCH(int, model);
        QFETCH(QByteArray, triple);
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, software);
        device_profile p = device_profile::demo();
        p.model_code = quint16(model);
        // Each byte of the triple column becomes one version number on the simulated device.
        p.version->numbers = {{quint8(triple[0]), quint8(triple[1]), quint8(triple[2])}};
        p.version->text = text;
        window_fixture f(p);
        QVERIFY(open_system(f));
        const QStringList lines = info_text(f).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), name);
        QCOMPARE(lines.value(4), QStringLiteral("Программная версия: ") + software);
    }

    void model_name_table() {
        // model_name is static, so the table is checked without a window; codes 0 and 65535 both
        // fall to the unknown name.
        const QVector<QPair<int, const char*>> table{{41, "ЗОД-41М"},
                                                     {27, "ЗОД-27"},
                                                     {64, "ЗОД-64"},
                                                     {33, "ЗОД-33"},
                                                     {1072, "ЗОД-72-03К"},
                                                     {1033, "ЗОД-33Д"},
                                                     {2072, "ЗОД-72-03П"},
                                                     {2033, "ЗОД-33П"},
                                                     {0, "неизвестное устройство"},
                                                     {65535, "неизвестное устройство"}};
        for (const auto& row : table)
            QCOMPARE(module_system_wnd::model_name(quint16(row.first)), QString::fromUtf8(row.second));
    }

    // Only 0, 2 and 3 have texts; other states leave the label as it was.
    void state_labels() {
        device_profile p = device_profile::demo();
        p.modules[0].state = 1;
        window_fixture f(p);
        module_system_wnd* w = open_system(f);
        QVERIFY(w);
        // State 1 has no text, so before any change the label still shows only its prefix.
        QCOMPARE(status_text(f), QStringLiteral("Состояние:"));
        // Each step follows one that has a text: 5 after 0 keeps "нормально запущен" and 1 after 2
        // keeps "настройки повреждены", while get_state still reports the raw value.
        const QVector<QPair<int, const char*>> steps{{0, "Состояние: нормально запущен"},
                                                     {5, "Состояние: нормально запущен"},
                                                     {2, "Состояние: настройки повреждены"},
                                                     {1, "Состояние: настройки повреждены"},
                                                     {3, "Состояние: режим программирования"}};
        for (const auto& s : steps) {
            f.device().module(0).state = quint8(s.first);
            // Two ticks let the state be read and the label refreshed before the checks.
            f.tick(2);
            QCOMPARE(int(w->get_state()), s.first);
            QCOMPARE(status_text(f), QString::fromUtf8(s.second));
        }
    }

    // A new window shows the start cycle time before its first refresh, so "Установить" sends what
    // it shows.
    void form_starts_from_the_cycle_time() {
        // A window built on its own, with no link, still holds cycle time 1 in both the box and
        // the model.
        module_system_wnd w(nullptr, 0x0C00, nullptr, 0, nullptr, nullptr);
        QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("System_Settings_ProcessTime_SpnBx"))->value(), 1);
        QCOMPARE(w.get_cycle_time(), quint16(1));
    }

    // The first system module of the run asks for its settings on its 2nd, 4th ... tick (its first
    // is the tick that creates it), until an answer of the right length; then no more.
    void settings_on_every_second_tick() {
        window_fixture f;
        // Lets the fixture accept the wrong-length answers that set_fault makes the device send to
        // command 7 of module 0.
        f.answers_may_overflow = true; // the 3-byte answers are the fault under test
        f.device().set_fault(zrb_sim::fault::wrong_length, 0, 7, 2);
        QVERIFY(f.connect());
        int tick = 0;
        QVector<int> asked;
        // Counting starts only on the tick where module 0 becomes a module_system_wnd, which
        // counts as tick 1; the 200 limit stops the loop if that never happens.
        for (int n = 0; n < 200 && tick < 12; ++n) {
            const int before = f.requests(0, 7).size();
            f.tick();
            // Once counting has started it continues, even though module 0 stays the same window.
            if (tick > 0 || dynamic_cast<module_system_wnd*>(f.module(0)))
                ++tick;
            if (f.requests(0, 7).size() > before)
                asked << tick;
        }
        // After the faulty answers, the ask on tick 6 gets a proper answer and no further asks
        // follow through tick 12.
        QCOMPARE(asked, (QVector<int>{2, 4, 6}));
        auto* w = dynamic_cast<module_system_wnd*>(f.module(0));
        QVERIFY(w);
        // The model holds the demo's cycle time of 10 before its tab is shown; showing it and one
        // tick put the value in the box.
        QCOMPARE(w->get_cycle_time(), quint16(10));
        f.show_module(0);
        f.tick();
        QCOMPARE(f.widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 10);
    }

    // A device value above the box's range shows as 100 and comes back as 100; typing changes the
    // model at once and sends nothing until "Установить"; "Обновить" reads it again.
    void cycle_time_limited_and_sent() {
        window_fixture f(demo_with_cycle("9600"));
        module_system_wnd* w = open_system(f);
        QVERIFY(w);
        // Two ticks let the settings read come back; 150 from the device is held as 100 both in
        // the box and in the model.
        f.tick(2);
        QCOMPARE(f.widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 100);
        QCOMPARE(w->get_cycle_time(), quint16(100));
        // "Установить" sends the held value, so the device ends up with 100, not the 150 it
        // started with.
        button(f, "System_Settings_set_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(0).settings, bytes({100, 0}));

        f.widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->setValue(42);
        QCOMPARE(w->get_cycle_time(), quint16(42));
        // Counts the settings writes (command 8) so far; three more ticks must add none, since
        // typing alone sends nothing.
        const int sets = f.requests(0, 8).size();
        f.tick(3);
        QCOMPARE(f.requests(0, 8).size(), sets);
        // The mark is taken after typing, so only the set and refresh lines are compared.
        const int mark = leveled_log(f).size();
        button(f, "System_Settings_set_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(0).settings, bytes({42, 0}));
        QCOMPARE(leveled_log(f).mid(mark), (QStringList{"0 Системный:  изменение настроек модуля...",
                                                        "2 Системный:  настройки установлены"}));

        // Changes the device directly; only "Обновить" brings the 7 back into the box.
        f.device().module(0).settings = bytes({7, 0});
        button(f, "System_Settings_upd_Btn")->click();
        f.tick(2);
        QCOMPARE(f.widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 7);
        // mark + 2 skips the two lines already checked for the set.
        QCOMPARE(leveled_log(f).mid(mark + 2), (QStringList{"0 Системный:  обновление настроек модуля...",
                                                            "2 Системный:  настройки обновлены"}));
    }

    void save_and_load_all() {
        window_fixture f;
        QVERIFY(open_system(f));
        f.tick(2);
        // Module 2's settings are set on the device; the save is checked through its stored copy
        // and the load through its live settings.
        f.device().module(2).settings = bytes({1, 2});
        int mark = leveled_log(f).size();
        button(f, "System_Settings_Save_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(2).stored_settings, bytes({1, 2}));
        QCOMPARE(leveled_log(f).mid(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "2 Системный:  настройки успешно сохранены в память устройства"}));

        f.device().module(2).settings = bytes({3, 4});
        mark = leveled_log(f).size();
        button(f, "System_Setting_Load_Btn")->click();
        f.tick(2);
        QCOMPARE(f.device().module(2).settings, bytes({1, 2}));
        QCOMPARE(leveled_log(f).mid(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "2 Системный:  настройки успешно загружены из памяти устройства"}));

        // Refusals are armed on commands 25 and 26; both buttons are pressed before any tick, so
        // both request lines are logged before either failure.
        f.device().set_fault(zrb_sim::fault::refuse, 0, 25, 1);
        f.device().set_fault(zrb_sim::fault::refuse, 0, 26, 1);
        mark = leveled_log(f).size();
        button(f, "System_Settings_Save_Btn")->click();
        button(f, "System_Setting_Load_Btn")->click();
        f.tick(2);
        QCOMPARE(leveled_log(f).mid(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "0 Системный:  запрос выполнения команды...",
                              "3 Системный:  сохранение настроек в память устройства не удалось",
                              "3 Системный:  загрузка настроек из памяти устройства не удалась"}));
        // Each command went out twice: once in the successful round and once refused.
        QCOMPARE(f.requests(0, 25).size(), 2);
        QCOMPARE(f.requests(0, 26).size(), 2);
    }

    // The reboot's answer is not reported (nor are answers 5 and 6); the device stays in state 1
    // for a while, then reports 0 again, or 2 when its settings are damaged.
    void reboot_data() {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("after");
        QTest::newRow("settings sound") << false << "Состояние: нормально запущен";
        QTest::newRow("settings damaged") << true << "Состояние: настройки повреждены";
    }
    void reboot() {
        QFETCH(bool, damaged);
        QFETCH(QString, after);
        device_profile p = device_profile::demo();
        // The profile value decides whether the device reports state 0 or 2 once the reboot is
        // over.
        p.modules[0].values[QStringLiteral("settings_damaged")] = damaged;
        window_fixture f(p);
        module_system_wnd* w = open_system(f);
        QVERIFY(w);
        f.tick(2);
        QCOMPARE(status_text(f), QStringLiteral("Состояние: нормально запущен"));
        const int mark = leveled_log(f).size();
        button(f, "System_Reboot_Btn")->click();
        w->set_mode(0); // refused by the device (no submodules); the system module says nothing
        f.tick(3);
        // The reboot is sent as command 4 with payload 1, and the device then reports state 1
        // while the label keeps its previous text.
        QCOMPARE(f.requests(0, 4).last().payload, bytes({1}));
        QCOMPARE(int(w->get_state()), 1);
        QCOMPARE(status_text(f), QStringLiteral("Состояние: нормально запущен"));
        // Ticks up to 200 times until the state leaves 1; a result above 0 means the condition was
        // met in time.
        QVERIFY(f.run_until([&] { return w->get_state() != 1; }, 200) > 0);
        // One more tick lets the label follow the new state.
        f.tick();
        QCOMPARE(status_text(f), after);
        // Only the two request lines appear: no answer to the state or mode change is reported.
        QCOMPARE(leveled_log(f).mid(mark), (QStringList{"0 Системный:  изменение состояния модуля...",
                                                        "0 Системный:  изменение режима модуля..."}));
    }

    void file_buttons_only_log() {
        window_fixture f;
        QVERIFY(open_system(f));
        const int mark = leveled_log(f).size();
        const quint64 frames = f.device().frames();
        button(f, "System_Settings_PCSave_Btn")->click();
        button(f, "System_Settings_PCLoad_Btn")->click();
        // No tick runs in this test, so the log is flushed by hand before reading it.
        f.main_window().flush_log();
        QCOMPARE(leveled_log(f).mid(mark),
                 (QStringList{"1 Данная опция будет доступна в следующих версиях программы",
                              "1 Данная опция будет доступна в следующих версиях программы"}));
        // Neither button queues anything for the link, and the device sees no new frame.
        QVERIFY(!f.context().tx.has_records());
        QCOMPARE(f.device().frames(), frames);
    }

    // With the flashing program beside us it runs in our working directory; the one packet sent
    // after the press carries 112 with the guard, and then the link is closed.
    void firmware_update_starts_the_program() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = flasher_marker(dir);
        window_fixture f;
        QVERIFY(open_system(f));
        f.tick(2);
        const int mark = leveled_log(f).size();
        // Exactly one more frame must reach the device: the single packet carrying 112.
        const quint64 frames = f.device().frames();
        button(f, "System_FirmwareUpd")->click();
        f.tick(3);
        QCOMPARE(f.device().frames(), frames + 1);
        // The only 112 request is for module 0, with the guard bytes as its whole payload.
        QCOMPARE(f.requests(0, 112), (QVector<request_record>{{0, 112, bytes({0x3C, 0x5A})}}));
        QCOMPARE(f.device().module(0).state, quint8(3));
        // The link is closed after the packet, so the flashing program can use the device.
        QCOMPARE(f.context().connection_state, int(link_context::disconnected));
        QCOMPARE(leveled_log(f).mid(mark), (QStringList{"1 Перевод устройства в режим программирования",
                                                        "0 Отключение...", "2 Соединение разорвано"}));

        // The program writes its line and ends; wait for the whole line.
        QElapsedTimer t;
        t.start();
        QByteArray ran;
        // The program runs as its own process and may write its line in parts, so the file is
        // reopened and reread every 10 ms until a line break appears or 20 seconds pass.
        while (!ran.endsWith('\n') && t.elapsed() < 20000) {
            QTest::qWait(10);
            QFile file(marker);
            if (file.open(QIODevice::ReadOnly))
                ran = file.readAll();
        }
        // The program reports its working directory, which must be the test's own current
        // directory.
        QCOMPARE(QString::fromUtf8(ran), QDir::currentPath() + QLatin1Char('\n'));
    }

    // Without it the device is not touched and stays connected.
    void firmware_update_without_the_program() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // Points the lookup at an empty folder, so the program cannot be found there.
        module_system_wnd::set_flasher_folder(empty.path());
        window_fixture f;
        QVERIFY(open_system(f));
        f.tick(2);
        const int mark = leveled_log(f).size();
        button(f, "System_FirmwareUpd")->click();
        f.tick(3);
        // The expected path is built with the same companion::path call the window uses, and shown
        // with native separators.
        const QString program = companion::path(module_system_wnd::flasher_program(), empty.path());
        QCOMPARE(leveled_log(f).mid(mark), QStringList{QStringLiteral("3 Программа прошивки не найдена: %1")
                                                           .arg(QDir::toNativeSeparators(program))});
        QVERIFY(f.requests(0, 112).isEmpty());
        QCOMPARE(f.context().connection_state, int(link_context::connected));
        QCOMPARE(f.context().disconnect_requested, quint8(0));
        // Nothing was sent: the device stays in state 0 and connected, with no disconnect
        // requested.
        QCOMPARE(f.device().module(0).state, quint8(0));
    }

    // The simulated device obeys 112 only with its guard: the demo's is the program's.
    void device_guard_data() {
        // An invalid QVariant keeps the demo profile's guard; a valid one replaces it.
        QTest::addColumn<QVariant>("device_guard"); // invalid: the demo profile's
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("state");
        QTest::newRow("the program's guard") << QVariant() << bytes({0x3C, 0x5A}) << 0xF0 << 3;
        QTest::newRow("bytes swapped") << QVariant() << bytes({0x5A, 0x3C}) << 0x01 << 0;
        QTest::newRow("one byte") << QVariant() << bytes({0x3C}) << 0x01 << 0;
        QTest::newRow("another device") << QVariant(4660) << bytes({0x3C, 0x5A}) << 0x01 << 0;
        // 4660 is 0x1234; sent low byte first it is 0x34, 0x12, the order the "bytes swapped" row
        // shows matters.
        QTest::newRow("its own guard") << QVariant(4660) << bytes({0x34, 0x12}) << 0xF0 << 3;
    }
    void device_guard() {
        QFETCH(QVariant, device_guard);
        QFETCH(QByteArray, payload);
        QFETCH(int, answer);
        QFETCH(int, state);
        device_profile p = device_profile::demo();
        if (device_guard.isValid())
            p.modules[0].values[QStringLiteral("programming_guard")] = device_guard;
        // A bare simulated device with its behaviours installed answers one packet directly,
        // without a window or link.
        zrb_sim::device d(p);
        zrb_sim::install_behaviours(d);
        const QByteArray out = d.handle_packet(zrb_sim::build_packet({{0, 112, payload}}), 250);
        // 0xF0 means the device accepted and entered state 3, and 0x01 that it refused and stayed
        // in state 0, as the rows pair them.
        QCOMPARE(out, zrb_sim::build_packet({{0, 112, bytes({quint8(answer)})}}));
        QCOMPARE(int(d.module(0).state), state);
        // The demo profile names the guard itself; it must stay the program's.
        QCOMPARE(device_profile::demo().modules[0].values.value(QStringLiteral("programming_guard")).toUInt(),
                 uint(__zrb_m_system::programming_guard));
    }

    // A transmit packet without room for 112: the program is not started and nothing is queued.
    void firmware_update_with_a_full_packet() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = flasher_marker(dir);
        window_fixture f;
        QVERIFY(open_system(f));
        f.tick(2);
        // The transmit buffer of the live link, filled here so that 112 no longer fits.
        packet_buffer& tx = f.context().tx;
        static const quint8 filler[255] = {};
        // The filler's length is the free room less 7 bytes, too little room for the 112 record;
        // the check confirms the filler itself fitted.
        QVERIFY(tx.add_record(200, 200, filler, quint8(int(tx.get_capacity()) - int(tx.length()) - 4 - 3)));
        const int mark = leveled_log(f).size();
        button(f, "System_FirmwareUpd")->click();
        // The press must not ask for a disconnect when 112 could not be queued.
        QCOMPARE(f.context().disconnect_requested, quint8(0));
        // Without the filler, as a send would leave it.
        tx.attach(f.context().tx_bytes, tx.get_capacity(), true);
        f.tick(3);
        QCOMPARE(leveled_log(f).mid(mark),
                 (QStringList{
                     "3 Перевод устройства в режим программирования отложен, т.к. буфер связи переполнен"}));
        QVERIFY(f.requests(0, 112).isEmpty());
        QCOMPARE(f.context().connection_state, int(link_context::connected));
        // The marker file does not exist, so the program was not started.
        QVERIFY(!QFile::exists(marker));
    }

    // "Прошить" with a read waiting for room: 112 goes out with the guard, then the link closes;
    // with the answer packet full it is postponed aloud and neither happens.
    void firmware_update_beside_a_waiting_read_data() {
        QTest::addColumn<bool>("room_held");
        QTest::newRow("room held for a waiting read") << true;
        QTest::newRow("answer packet full") << false;
    }
    void firmware_update_beside_a_waiting_read() {
        QFETCH(bool, room_held);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = flasher_marker(dir);
        window_fixture f;
        QVERIFY(open_system(f));
        f.tick(2);
        // The fixture either keeps answer room for a read that is waiting, or fills the answer
        // packet; each call reports whether it could set that up.
        QVERIFY(room_held ? f.hold_room_for_a_waiting_read() : f.fill_answer_packet());
        // log_lines gives plain texts without levels, unlike leveled_log.
        const int mark = f.log_lines().size();
        button(f, "System_FirmwareUpd")->click();
        f.tick(3);
        if (room_held) {
            QCOMPARE(f.requests(0, 112).size(), 1);
            QCOMPARE(f.context().connection_state, int(link_context::disconnected));
            QElapsedTimer t;
            t.start();
            // Here only the marker's existence is awaited, up to 20 seconds, since the program's
            // start is all this case checks.
            while (!QFile::exists(marker) && t.elapsed() < 20000)
                QTest::qWait(10);
            QVERIFY(QFile::exists(marker));
        } else {
            QVERIFY(f.requests(0, 112).isEmpty());
            QCOMPARE(f.context().connection_state, int(link_context::connected));
            QCOMPARE(
                f.log_lines().mid(mark),
                QStringList{QStringLiteral(
                    "Перевод устройства в режим программирования отложен, т.к. буфер связи переполнен")});
            // Gives a program that had been started wrongly 200 ms to write its marker before
            // checking it is absent.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(marker));
        }
    }
};

// Runs every private slot as a test, with init before and cleanup after each, and each data
// function feeding its test row by row.
QTEST_MAIN(test_system_window)
#include "test_system_window.moc"
