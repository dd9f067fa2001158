// Discovery and the module factory against the simulated device over real links, the poll
// cycle driven tick by tick.

#include "core/dummy.h"
#include "discovery/device_investigator.h"
#include "tests/harness/harness.h"
#include "tests/harness/sim_session.h"

#include <QTextEdit>
#include <QtTest>

using namespace zrb_test;
using zrb_sim::device_profile;
using zrb_sim::module_profile;

namespace {
// "0C00; 0F01: 0A00 0A04 0A07; 0A0D#72031" -> modules by type word, their submodule type words
// and a custom id.
device_profile profile_of(const QString& modules, quint16 model_code = 3005) {
    // The serial and modification are fixed so tests can look for them in the description; 3005 is
    // the default model code.
    device_profile p;
    p.model_code = model_code;
    p.serial = QByteArray("SN-7");
    p.modification = QByteArray("проба");
    // Modules are separated by ';'; empty pieces, such as after a trailing ';', are skipped.
    for (const QString& m : modules.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        module_profile mp;
        const QString head = m.section(QLatin1Char(':'), 0, 0).trimmed();
        // The part before '#' is a hex type word, for example "0A0D#72031" gives 0x0A0D.
        mp.type_word = quint16(head.section(QLatin1Char('#'), 0, 0).toUInt(nullptr, 16));
        // The part after '#' is a decimal custom id; with no '#' the section is empty and the id
        // becomes 0.
        mp.custom_id = head.section(QLatin1Char('#'), 1, 1).toUInt();
        // After ':' come space-separated hex submodule words: "0F01: 0A00 0A04" gives two
        // submodules.
        for (const QString& s : m.section(QLatin1Char(':'), 1, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            mp.submodule_types.append(quint16(s.toUInt(nullptr, 16)));
        p.modules.append(mp);
    }
    return p;
}

// The least number of discovery queries for a device: 7, then per module 2, one per submodule
// and one more for a customer-specific module.
int minimum_queries(const device_profile& p) {
    // For "0A00; 0F01: 0A00" this counts 7, then 2 for the first module and 2 + 1 for the second:
    // 12.
    int n = 7;
    for (const module_profile& m : p.modules)
        n += 2 + m.submodule_count() + (m.type_code() == 13 ? 1 : 0);
    return n;
}

// Discovery queries the device received (the poll loop's state and mode queries and the system
// module's settings requests left out).
int queries_received(const zrb_sim::device& d) {
    int n = 0;
    for (const auto& r : d.received())
        n += r.command != 3 && r.command != 5 && r.command != 7;
    return n;
}

// "name" or "name [sub, sub]" for each entry of the module list.
QStringList module_list(device_structure& s) {
    QStringList out;
    // The list includes its last entry, the discovery module, so expected lists end with its name.
    for (auto* m : s.modules) {
        QStringList subs;
        for (quint8 i = 0; i < m->get_submodule_count(); ++i)
            subs << m->get_submodule_name(i);
        out << (subs.isEmpty() ? m->get_name()
                               : QStringLiteral("%1 [%2]").arg(m->get_name(), subs.join(", ")));
    }
    return out;
}

QStringList tab_titles(const QTabWidget& tabs) {
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i)
        out << tabs.tabText(i);
    return out;
}

QStringList texts(const QVector<log_line>& lines) {
    QStringList out;
    for (const log_line& l : lines)
        out << l.text;
    return out;
}

// A device whose module 0 reports a module count of 0.
class count_zero : public zrb_sim::module_behaviour {
public:
    // Only command 20 to module 0 is answered, with a single zero byte as the count; every other
    // request returns false and is not handled here.
    bool handle(zrb_sim::module_state& m, const zrb_sim::request_record& r, QByteArray& answer) override {
        if (m.number != 0 || r.command != 20)
            return false;
        answer = QByteArray(1, '\0');
        return true;
    }
};

bool finished(sim_session& s) {
    // Discovery counts as finished when its state() returns 0; run_until uses this as its stop
    // condition.
    return s.discovery->state() == 0;
}

// A model builder that keeps what discovery told it.
QVector<Cdevice_invetigator::found_module> found_modules;
// found_modules is global because the builder is passed as a plain function and cannot capture;
// tests clear it before use.
__zrb_module::CZRB_module_interface* model_of(const Cdevice_invetigator::found_module& m) {
    found_modules << m;
    // One dummy module per found module, with one dummy submodule for each submodule type word, in
    // order.
    auto* module = new __zrb_m_dummy::CZRB_dummy(m.type_word, m.context, m.number, m.owner_data);
    for (quint16 t : m.submodule_types)
        module->add_submodule(new __zrb_sm_dummy::CZRB_submodule_dummy(t, m.context, m.number, m.owner_data));
    return module;
}
} // namespace

class test_discovery_sim : public QObject {
    Q_OBJECT
private slots:
    // Emptying the log first means each test sees only the lines it causes.
    void init() { take_log(); }

    // A device that answers at once is discovered with one query per tick; the answer to the
    // last query is read on the tick after it.
    void minimum_ticks_data() {
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("modules");
        const QString demo_like = "0A00; 0F01: 0A00 0A01 0A02; 0C03; 0A0C; 0A14";
        QTest::newRow("tcp, serial frame") << int(sim_session::tcp_serial_frame) << demo_like;
        QTest::newRow("tcp, header frame") << int(sim_session::tcp_header_frame) << demo_like;
        QTest::newRow("serial line") << int(sim_session::serial_line) << demo_like;
        QTest::newRow("customer-specific with submodules")
            << int(sim_session::tcp_serial_frame) << "0A00; 0A0D#72031: 0A00 0A05; 0A0D#0";
        // module 0 answers 20 with the module count also when it is asked for a custom id
        QTest::newRow("customer-specific module 0")
            << int(sim_session::tcp_serial_frame) << "0A0D#1: 0A00; 0A00; 0A0D#1";
    }
    void minimum_ticks() {
        QFETCH(int, transport);
        QFETCH(QString, modules);
        const device_profile p = profile_of(modules);
        sim_session s(p, sim_session::transport(transport));
        QVERIFY(s.open());
        s.discover();
        const int ticks = s.run_until([&] { return finished(s); }, 200);
        QCOMPARE(queries_received(s.device), minimum_queries(p));
        // One tick per query plus one more to read the last answer.
        QCOMPARE(ticks, minimum_queries(p) + 1);
        // One entry per device module, plus the discovery module at the end.
        QCOMPARE(s.structure.modules.size(), p.modules.size() + 1);
        QCOMPARE(s.structure.modules.last(), s.discovery);

        QStringList expected{"Определение структуры устройства..",
                             QStringLiteral("Устройство имеет %1 модулей").arg(p.modules.size()),
                             "Определение типа модулей..."};
        for (int i = 0; i < p.modules.size(); ++i)
            expected << QStringLiteral("Обнаружен модуль: %1").arg(s.structure.modules[i]->get_name());
        expected << "Структура устройства определена";
        // The first lines come from discovery itself; a line for each found module follows, named
        // as it stands in the list.
        QStringList seen = texts(take_log());
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [](const QString& l) { return l.contains(QStringLiteral(":  ")); }),
                   seen.end()); // the modules' own lines (version warnings)
        QCOMPARE(seen, expected);

        // nothing more is asked once discovery is done
        s.device.clear_received();
        s.tick(5);
        QCOMPARE(queries_received(s.device), 0);
    }

    // A query without an answer is sent again after its 20 ticks, with the retry message.
    void silent_query_is_retried_data() {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("command");
        QTest::newRow("software version") << 0 << 23;
        QTest::newRow("submodule count of module 1") << 1 << 1;
    }
    void silent_query_is_retried() {
        QFETCH(int, module);
        QFETCH(int, command);
        const device_profile p = profile_of("0A00; 0F01: 0A00");
        sim_session s(p);
        // The device stays silent for this one module and command, so discovery must wait out the
        // timeout and send again.
        s.device.set_fault(zrb_sim::fault::no_answer, module, command, 1);
        QVERIFY(s.open());
        s.discover();
        const int ticks = s.run_until([&] { return finished(s); }, 200);
        // sent, 20 ticks of waiting, the message, sent again
        QCOMPARE(ticks, minimum_queries(p) + 1 + 22);
        QCOMPARE(queries_received(s.device), minimum_queries(p) + 1);
        const QString retry =
            QStringLiteral("Не удалось получить информацию о модуле %1. Повторная попытка...").arg(module);
        QCOMPARE(texts(take_log()).count(retry), 1);
        // After the retry, discovery still builds a tab for both modules.
        QCOMPARE(tab_titles(s.tabs), (QStringList{"Системный", "Преобразователь"}));
    }

    void module_count_zero() {
        sim_session s(profile_of("0A00"));
        s.device.set_behaviour(0, std::make_shared<count_zero>());
        QVERIFY(s.open());
        s.discover();
        // Seven queries and one tick to read the last answer; with a count of 0 no per-module
        // query follows.
        QCOMPARE(s.run_until([&] { return finished(s); }, 100), 8);
        // The first log line is left out; the rest show the count of 0 and the end with no module
        // found.
        QCOMPARE(texts(take_log()).mid(1),
                 (QStringList{"Устройство имеет 0 модулей", "Определение типа модулей...",
                              "Структура устройства определена"}));
        // Only the discovery module is in the list, and no tab is made.
        QCOMPARE(s.structure.modules.size(), 1);
        QCOMPARE(s.tabs.count(), 0);
        s.tick(25); // inert: no query, no retry
        QCOMPARE(queries_received(s.device), 7);
        QCOMPARE(take_log(), QVector<log_line>{});
    }

    // A model builder takes the place of the factory's windows: the same queries, the module
    // objects it builds in the list by number, no tab.
    void models_instead_of_windows() {
        // Model code 41 is passed through to every found module; the fourth module carries custom
        // id 72031.
        const device_profile p = profile_of("0A00; 0F01: 0A00 0A04 0A07; 0A14; 0A0D#72031: 0A05", 41);
        sim_session s(p);
        QVERIFY(s.open());
        s.discover();
        found_modules.clear();
        // The builder is set after discover() but before run_until drives any tick.
        s.discovery->set_model_builder(model_of);
        QCOMPARE(s.run_until([&] { return finished(s); }, 200), minimum_queries(p) + 1);
        QCOMPARE(s.tabs.count(), 0);
        QCOMPARE(found_modules.size(), p.modules.size());
        QCOMPARE(s.structure.modules.size(), p.modules.size() + 1);
        for (int i = 0; i < p.modules.size(); ++i) {
            const Cdevice_invetigator::found_module& f = found_modules[i];
            QCOMPARE(int(f.number), i);
            QCOMPARE(f.type_word, p.modules[i].type_word);
            QCOMPARE(f.submodule_types, p.modules[i].submodule_types);
            QCOMPARE(f.model_code, quint16(41));
            QCOMPARE(f.context, &s.context);
            // Each built module is expected to report its type word as its version and as many
            // submodules as the profile gives.
            QCOMPARE(s.structure.modules[i]->get_version(), p.modules[i].type_word);
            QCOMPARE(int(s.structure.modules[i]->get_submodule_count()), p.modules[i].submodule_count());
            // A model builder yields plain objects and no widgets, which is why no tab appears.
            QVERIFY(!dynamic_cast<QWidget*>(s.structure.modules[i]));
        }
        QCOMPARE(found_modules.at(3).custom_id, quint32(72031));
        QStringList seen = texts(take_log());
        // Every module built here is logged under the same name.
        QCOMPARE(seen.count(QStringLiteral("Обнаружен модуль: Неизвестный")), p.modules.size());
    }

    // A device without commands 31 and 32: "неизвестно" and version 0.0.0, and discovery goes on.
    void modification_and_version_unsupported() {
        device_profile p = profile_of("0A00");
        // With both fields reset the device has nothing to answer for commands 31 and 32.
        p.modification.reset();
        p.version.reset();
        sim_session s(p);
        QVERIFY(s.open());
        s.discover();
        QCOMPARE(s.run_until([&] { return finished(s); }, 100), minimum_queries(p) + 1);
        const device_info info = s.discovery->description();
        QCOMPARE(device_info::text(info.modification), QStringLiteral("неизвестно"));
        QCOMPARE(device_info::text(info.version_text), QStringLiteral("неизвестно"));
        // All three parts of the version come out 0 when the device gives none.
        QCOMPARE(info.version[0] + info.version[1] + info.version[2], 0);
        QCOMPARE(device_info::text(info.serial), QStringLiteral("SN-7"));
        QCOMPARE(info.model_code, quint16(3005));
    }

    // What the factory makes of each module, and which modules get a tab.
    void factory_data() {
        QTest::addColumn<QString>("modules");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("list");
        const QString finder = "Исследователь";
        // The sensor module and the type 20 module have no tab; the last list entry is always the
        // discovery module.
        QTest::newRow("system, sensor, type 20")
            << "0C00; 0F01; 0A14" << 3005 << QStringList{"Системный", "Преобразователь"}
            << QStringList{"Системный", "Преобразователь", "Неизвестный", finder};
        // Under model code 7 the 0A0B module gets no tab and is listed without submodules; models
        // 41 and 2072 give it a GUI tab.
        QTest::newRow("GUI module with another model code")
            << "0A00; 0A0B: 0A00 0A01" << 7 << QStringList{"Системный"}
            << QStringList{"Системный", "Неизвестный", finder};
        QTest::newRow("GUI module of model 41")
            << "0A00; 0A0B" << 41 << QStringList{"Системный", "Графический интерфейс"}
            << QStringList{"Системный", "Графический интерфейс", finder};
        QTest::newRow("GUI module of model 2072")
            << "0A00; 0A0B: 0A00" << 2072 << QStringList{"Системный", "Графический интерфейс"}
            << QStringList{"Системный", "Графический интерфейс", finder};
        QTest::newRow("customer-specific ids")
            << "0A00; 0A0D#1; 0A0D#2; 0A0D#3; 0A0D#72031: 0A00" << 3005
            << QStringList{"Системный", "Тессарон", "ЗОД-64ЖВА ЯНЦ", "Стенд ЗОД-33П", "ЗОД-72-03К"}
            << QStringList{"Системный", "Тессарон", "ЗОД-64ЖВА ЯНЦ", "Стенд ЗОД-33П", "ЗОД-72-03К", finder};
        // A customer-specific module with custom id 0 gets no tab and is listed as unknown, its
        // submodules included.
        QTest::newRow("customer-specific id 0")
            << "0A00; 0A0D#0: 0A00 0A01" << 3005 << QStringList{"Системный"}
            << QStringList{"Системный", "Неизвестный [Неизвестный, Неизвестный]", finder};
        QTest::newRow("sensor submodules 0, 4, 7")
            << "0A00; 0A01: 0A00 0A04 0A07" << 3005 << QStringList{"Системный", "Преобразователь"}
            << QStringList{"Системный", "Преобразователь [Инкрементный, BiSS B, Неизвестный]", finder};
        QTest::newRow("system with two submodules")
            << "0A00: 0A00 0A03" << 3005 << QStringList{"Системный"}
            << QStringList{"Системный [Неизвестный, Неизвестный]", finder};
        // The I/O module is listed with no submodules although the device reports two.
        QTest::newRow("I/O with submodules gets none")
            << "0A00; 0A03: 0A00 0A01" << 3005 << QStringList{"Системный", "Входы/Выходы"}
            << QStringList{"Системный", "Входы/Выходы", finder};
        QTest::newRow("every module type") << "0A00; 0A01; 0A02; 0A03; 0A04; 0A05; 0A06; 0A07; 0A08; 0A09; "
                                              "0A0A; 0A0B; 0A0C; 0A0D#1; 0A0E; 0A0F; 0AFF"
                                           << 41
                                           << QStringList{"Системный",
                                                          "Преобразователь",
                                                          "RS-485",
                                                          "Входы/Выходы",
                                                          "Виртуальные входы/выходы",
                                                          "Функциональные сигналы",
                                                          "Позиционер",
                                                          "Процессор g-кодов",
                                                          "Телеметрия",
                                                          "Зоны",
                                                          "Ethernet",
                                                          "Графический интерфейс",
                                                          "Математический",
                                                          "Тессарон",
                                                          "Радио",
                                                          "Виртуальные преобразователи"}
                                           << QStringList{"Системный",
                                                          "Преобразователь",
                                                          "RS-485",
                                                          "Входы/Выходы",
                                                          "Виртуальные входы/выходы",
                                                          "Функциональные сигналы",
                                                          "Позиционер",
                                                          "Процессор g-кодов",
                                                          "Телеметрия",
                                                          "Зоны",
                                                          "Ethernet",
                                                          "Графический интерфейс",
                                                          "Математический",
                                                          "Тессарон",
                                                          "Радио",
                                                          "Виртуальные преобразователи",
                                                          "Неизвестный",
                                                          finder};
        QTest::newRow("submodules of the communication and positioner modules")
            << "0A00; 0A02: 0A00 0A01 0A02 0A03; 0A06: 0A00 0A01; 0A0A: 0A00 0A01 0A02 0A03 0A04; 0A0E: 0A00 "
               "0A01 0A02"
            << 3005 << QStringList{"Системный", "RS-485", "Позиционер", "Ethernet", "Радио"}
            << QStringList{
                   "Системный",
                   "RS-485 [Modbus, Тлвп, 18/2, Неизвестный]",
                   "Позиционер [Дискретный, Неизвестный]",
                   "Ethernet [Modbus RTU over TCP/IP, Modbus TCP/IP, Modbus RTU over UDP/IP, Modbus UDP/IP, "
                   "Неизвестный]",
                   "Радио [Синхро, ЖВА Линк, Неизвестный]",
                   finder};
        QTest::newRow("sensor submodules 1, 2, 3")
            << "0A00; 0A01: 0A01 0A02 0A03" << 3005 << QStringList{"Системный", "Преобразователь"}
            << QStringList{"Системный", "Преобразователь [SSI, BiSS C, Аналоговый]", finder};
    }
    void factory() {
        QFETCH(QString, modules);
        QFETCH(int, model_code);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, list);
        const device_profile p = profile_of(modules, quint16(model_code));
        sim_session s(p);
        QVERIFY(s.open());
        s.discover();
        // The factory does not change the query count: discovery still ends one tick after the
        // minimum.
        QCOMPARE(s.run_until([&] { return finished(s); }, 300), minimum_queries(p) + 1);
        QCOMPARE(tab_titles(s.tabs), tabs);
        QCOMPARE(module_list(s.structure), list);
        // each module's number is its place in the list, and submodule versions come through
        for (int i = 0; i + 1 < s.structure.modules.size(); ++i) {
            QCOMPARE(int(s.structure.modules[i]->get_module_number()), i);
            QCOMPARE(s.structure.modules[i]->get_version(), p.modules[i].type_word);
        }
    }

    // At the end the system module's window shows the description; its module list is complete.
    void system_window_shows_the_description() {
        device_profile p = profile_of("0A00; 0F01: 0A00 0A04 0A07; 0A14");
        // The serial is 15 characters and has no trailing zero; the description must still show
        // all of it.
        p.serial = QByteArray("ABCDEFGHIJKLMNO"); // 15 bytes, no terminating zero on the wire
        sim_session s(p);
        QVERIFY(s.open());
        s.discover();
        QVERIFY(s.run_until([&] { return finished(s); }, 200) > 0);
        // Tab 0 is the system module's window, and its description is in the text edit with this
        // object name.
        auto* text = s.tabs.widget(0)->findChild<QTextEdit*>(QStringLiteral("System_Info_Txt"));
        QVERIFY(text);
        const QString shown = text->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Серийный номер: ABCDEFGHIJKLMNO\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Модификация: проба\n")), qPrintable(shown));
        // Submodule lines begin with three spaces; submodules with no known name are listed as
        // unknown.
        QVERIFY2(shown.contains(QStringLiteral("   BiSS B  1.0\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Неизвестный  1.0\n")), qPrintable(shown));
        // The description leaves out the discovery module.
        QVERIFY2(!shown.contains(QStringLiteral("Исследователь")), qPrintable(shown));
    }

    // Module 0 that is not the system module: nothing is asked to show anything.
    void first_module_not_system() {
        // Module 0 is the sensor, so the system module is at index 1 and its tab comes second.
        sim_session s(profile_of("0F01; 0A00"));
        QVERIFY(s.open());
        s.discover();
        QVERIFY(s.run_until([&] { return finished(s); }, 200) > 0);
        QCOMPARE(tab_titles(s.tabs), (QStringList{"Преобразователь", "Системный"}));
        auto* text = s.tabs.widget(1)->findChild<QTextEdit*>(QStringLiteral("System_Info_Txt"));
        QVERIFY(text);
        // Because module 0 is not the system module, the system window's text stays empty.
        QCOMPARE(text->toPlainText(), QString());
    }
};

QTEST_MAIN(test_discovery_sim)
#include "test_discovery_sim.moc"
