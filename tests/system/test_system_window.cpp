// The system module's window in the real main window, over TCP against the simulated device in
// this process. The poll timer is stopped; each tick is driven here and the event loop runs until
// the device has answered.
#include "app/mainwindow.h"
#include "core/companion.h"
#include "core/event_log.h"
#include "core/tick_counter.h"
#include "link/link_base.h"
#include "link/link_eth.h"
#include "modules/system/module_system_wnd.h"
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using __zrb_m_system::CZRB_system;
using zrb_sim::device_profile;
using zrb_sim::request_record;

namespace {

QByteArray bytes(std::initializer_list<quint8> list) {
    QByteArray b;
    for (quint8 x : list)
        b.append(char(x));
    return b;
}

const QByteArray guard_bytes = bytes({0x3C, 0x5A});

} // namespace

class test_system_window : public QObject {
    Q_OBJECT

    std::unique_ptr<zrb_sim::device> dev;
    std::unique_ptr<zrb_sim::tcp_server> server;
    std::unique_ptr<MainWindow> window;
    QVector<QByteArray> requests; // every request packet the device got, in order

    template <class T> T* widget(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    link_context& ctx() { return window->get_context(); }
    module_system_wnd* system() {
        return dynamic_cast<module_system_wnd*>(window->get_structure().modules.value(0));
    }
    const QTcpSocket* socket() {
        auto* eth = dynamic_cast<link_eth*>(ctx().link);
        return eth ? &eth->get_socket() : nullptr;
    }
    QString info_text() { return widget<QTextEdit>("System_Info_Txt")->toPlainText(); }
    QString status_text() { return widget<QLabel>("System_Status_Txt")->text(); }

    // Log view lines without their time stamps, each with its level by colour.
    QStringList log_lines() {
        QStringList lines;
        QTextDocument* doc = widget<QTextEdit>("SystemLog_TxtEdt")->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString t = b.text();
            if (t.isEmpty())
                continue;
            const QColor c = b.begin().fragment().charFormat().foreground().color();
            int level = 1;
            for (int l = 0; l < 4; ++l)
                if (event_log::level_color(l) == c)
                    level = l;
            lines << QStringLiteral("%1 %2").arg(level).arg(t.mid(t.indexOf(QLatin1Char('\t')) + 1));
        }
        return lines;
    }
    // The lines logged from here on.
    int log_mark() { return log_lines().size(); }
    QStringList log_since(int mark) { return log_lines().mid(mark); }

    void start_device(const device_profile& profile) {
        server.reset();
        requests.clear();
        dev = std::make_unique<zrb_sim::device>(profile);
        zrb_sim::install_behaviours(*dev);
        dev->set_observer([this](const QByteArray& request, const QByteArray&) { requests << request; });
        server = std::make_unique<zrb_sim::tcp_server>(*dev, 0);
        QVERIFY(server->listen());
    }

    // One poll tick, then the event loop until the device has answered what was sent.
    void tick() {
        const quint64 frames = dev->frames();
        const bool sending = ctx().link->state == link_base::opened && socket() &&
                             socket()->state() == QAbstractSocket::ConnectedState;
        window->screen_update();
        if (!sending || ctx().link->state != link_base::opened) {
            QCoreApplication::processEvents();
            return;
        }
        QElapsedTimer t;
        t.start();
        while (dev->frames() == frames && t.elapsed() < 3000)
            QTest::qWait(1);
        QVERIFY2(dev->frames() > frames, "the device did not get the packet");
        t.restart();
        while (socket()->bytesAvailable() == 0 && t.elapsed() < 3000)
            QTest::qWait(1);
    }
    void ticks(int n) {
        for (int i = 0; i < n && !QTest::currentTestFailed(); ++i)
            tick();
    }

    // Connects to the device and ticks until discovery has finished; `prepare` sees the device first.
    void connect_and_discover(const device_profile& profile,
                              const std::function<void(zrb_sim::device&)>& prepare = {}) {
        start_device(profile);
        if (prepare)
            prepare(*dev);
        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        widget<QSpinBox>("Connection_Settings_EthIP0_SpnBx")->setValue(127);
        widget<QSpinBox>("Connection_Settings_EthIP1_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP2_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP3_SpnBx")->setValue(1);
        widget<QSpinBox>("Connection_Settings_EthPort_SpnBx")->setValue(server->port());
        widget<QComboBox>("Connection_Settings_EthPrototcolType_CmbBx")->setCurrentIndex(0);
        widget<QSpinBox>("Connection_Settings_EthModbasAddr_SpnBx")->setValue(247);
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QElapsedTimer t;
        t.start();
        while ((!socket() || socket()->state() != QAbstractSocket::ConnectedState) && t.elapsed() < 3000)
            QTest::qWait(1);
        QVERIFY(socket() && socket()->state() == QAbstractSocket::ConnectedState);
        const QString done = QStringLiteral("1 Структура устройства определена");
        for (int i = 0; i < 400 && !log_lines().contains(done) && !QTest::currentTestFailed(); ++i)
            tick();
        QVERIFY(log_lines().contains(done));
        QVERIFY(system());
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->currentIndex(), 0);
    }

    // The device's records of `command` for module 0, with the index of the packet each came in.
    QVector<int> packets_with(quint8 command) {
        QVector<int> out;
        for (int i = 0; i < requests.size(); ++i) {
            QVector<request_record> records;
            if (zrb_sim::parse_packet(requests[i], records))
                for (const request_record& r : records)
                    if (r.module == 0 && r.command == command)
                        out << i;
        }
        return out;
    }

    device_profile demo_with(const char* system_settings) {
        device_profile p = device_profile::demo();
        p.modules[0].settings = QByteArray::fromHex(system_settings);
        return p;
    }

private slots:
    void init() {
        class_tick_counter<CZRB_system>::set(0);
        module_system_wnd::set_flasher_folder(QString());
        window = std::make_unique<MainWindow>();
        window->get_poll_timer()->stop();
    }

    void cleanup() {
        window.reset();
        server.reset();
        dev.reset();
        qunsetenv("ZRB_FLASHER_MARK");
    }

    void form() {
        connect_and_discover(device_profile::demo());
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->tabText(0), QStringLiteral("Системный"));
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
            QCOMPARE(widget<QPushButton>(b.first)->text(), QString::fromUtf8(b.second));
        auto* box = widget<QSpinBox>("System_Settings_ProcessTime_SpnBx");
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 100);
        QCOMPARE(box->singleStep(), 1);
        auto* info = widget<QTextEdit>("System_Info_Txt");
        QVERIFY(info->isReadOnly());
        QCOMPARE(info->textInteractionFlags(), Qt::NoTextInteraction);
        QStringList groups;
        for (auto* g : system()->findChildren<QGroupBox*>())
            groups << g->title();
        groups.sort();
        QStringList expected{"Информация о системе:", "Настройки", "Сохранение всех настроек", "Устройство",
                             "ПК"};
        expected.sort();
        QCOMPARE(groups, expected);
        QVERIFY(system()
                    ->findChild<QGroupBox*>("System_SaveAll_GpBx")
                    ->findChild<QGroupBox*>("System_SavePC_GpBx"));
        QVERIFY(
            system()->findChild<QGroupBox*>("System_Info_GpBx")->findChild<QTextEdit*>("System_Info_Txt"));
        bool label = false;
        for (auto* l : system()->findChild<QGroupBox*>("System_Settings_GpBx")->findChildren<QLabel*>())
            label |= l->text() == QStringLiteral("Время цикла\nуправления (мс):");
        QVERIFY(label);
    }

    void demo_description() {
        connect_and_discover(device_profile::demo());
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
                                   "Входы/Выходы  1.1",
                                   "Математический  1.0",
                                   "Неизвестный  1.0",
                                   ""};
        QCOMPARE(info_text().split(QLatin1Char('\n')), expected);
        if (!qEnvironmentVariableIsEmpty("ZRB_SCREENSHOTS")) {
            window->show();
            ticks(3);
            QVERIFY(system()->grab().save(
                QDir(qEnvironmentVariable("ZRB_SCREENSHOTS")).filePath("system_tab.png")));
            QVERIFY(window->grab().save(
                QDir(qEnvironmentVariable("ZRB_SCREENSHOTS")).filePath("system_window.png")));
        }
    }

    void model_names_and_versions_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("triple");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("software");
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
        p.version->numbers = {{quint8(triple[0]), quint8(triple[1]), quint8(triple[2])}};
        p.version->text = text;
        connect_and_discover(p);
        const QStringList lines = info_text().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), name);
        QCOMPARE(lines.value(4), QStringLiteral("Программная версия: ") + software);
    }

    void model_name_table() {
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
        connect_and_discover(p);
        QCOMPARE(status_text(), QStringLiteral("Состояние:"));
        const QVector<QPair<int, const char*>> steps{{0, "Состояние: нормально запущен"},
                                                     {5, "Состояние: нормально запущен"},
                                                     {2, "Состояние: настройки повреждены"},
                                                     {1, "Состояние: настройки повреждены"},
                                                     {3, "Состояние: режим программирования"}};
        for (const auto& s : steps) {
            dev->module(0).state = quint8(s.first);
            ticks(2);
            QCOMPARE(int(system()->get_state()), s.first);
            QCOMPARE(status_text(), QString::fromUtf8(s.second));
        }
    }

    // The first system module of the run asks for its settings on its 2nd, 4th ... tick, until an
    // answer of the right length, and then no more.
    void settings_on_every_second_tick() {
        connect_and_discover(device_profile::demo(),
                             [](zrb_sim::device& d) { d.set_fault(zrb_sim::fault::wrong_length, 0, 7, 2); });
        ticks(10);
        // The module is created by the answer to its submodule count (command 1) and ticks from
        // the tick that reads that answer on.
        const QVector<int> count_query = packets_with(1);
        QCOMPARE(count_query.size(), 1);
        const int first = count_query[0] + 1;
        QCOMPARE(packets_with(7), (QVector<int>{first + 1, first + 3, first + 5}));
        QCOMPARE(system()->get_cycle_time(), quint16(10));
        QCOMPARE(widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 10);
    }

    // A device value above the box's range shows as 100 and comes back as 100; typing changes the
    // model at once and sends nothing until "Установить".
    void cycle_time_limited_and_sent() {
        connect_and_discover(demo_with("9600"));
        ticks(2);
        QCOMPARE(widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 100);
        QCOMPARE(system()->get_cycle_time(), quint16(100));
        widget<QPushButton>("System_Settings_set_Btn")->click();
        ticks(2);
        QCOMPARE(dev->module(0).settings, bytes({100, 0}));

        widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->setValue(42);
        QCOMPARE(system()->get_cycle_time(), quint16(42));
        const int sets = packets_with(8).size();
        ticks(3);
        QCOMPARE(packets_with(8).size(), sets);
        const int mark = log_mark();
        widget<QPushButton>("System_Settings_set_Btn")->click();
        ticks(2);
        QCOMPARE(dev->module(0).settings, bytes({42, 0}));
        QCOMPARE(log_since(mark), (QStringList{"0 Системный:  изменение настроек модуля...",
                                               "2 Системный:  настройки установлены"}));

        // "Обновить" reads the device's value again.
        dev->module(0).settings = bytes({7, 0});
        widget<QPushButton>("System_Settings_upd_Btn")->click();
        ticks(2);
        QCOMPARE(widget<QSpinBox>("System_Settings_ProcessTime_SpnBx")->value(), 7);
    }

    void save_and_load_all() {
        connect_and_discover(device_profile::demo());
        ticks(2);
        dev->module(2).settings = bytes({1, 2});
        int mark = log_mark();
        widget<QPushButton>("System_Settings_Save_Btn")->click();
        ticks(2);
        QCOMPARE(dev->module(2).stored_settings, bytes({1, 2}));
        QCOMPARE(log_since(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "2 Системный:  настройки успешно сохранены в память устройства"}));

        dev->module(2).settings = bytes({3, 4});
        mark = log_mark();
        widget<QPushButton>("System_Setting_Load_Btn")->click();
        ticks(2);
        QCOMPARE(dev->module(2).settings, bytes({1, 2}));
        QCOMPARE(log_since(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "2 Системный:  настройки успешно загружены из памяти устройства"}));

        dev->set_fault(zrb_sim::fault::refuse, 0, 25, 1);
        dev->set_fault(zrb_sim::fault::refuse, 0, 26, 1);
        mark = log_mark();
        widget<QPushButton>("System_Settings_Save_Btn")->click();
        widget<QPushButton>("System_Setting_Load_Btn")->click();
        ticks(2);
        QCOMPARE(log_since(mark),
                 (QStringList{"0 Системный:  запрос выполнения команды...",
                              "0 Системный:  запрос выполнения команды...",
                              "3 Системный:  сохранение настроек в память устройства не удалось",
                              "3 Системный:  загрузка настроек из памяти устройства не удалась"}));
    }

    // The reboot's answer is not reported; the device is in state 1 for a while, then back at 0.
    void reboot() {
        connect_and_discover(device_profile::demo());
        ticks(2);
        QCOMPARE(status_text(), QStringLiteral("Состояние: нормально запущен"));
        const int mark = log_mark();
        widget<QPushButton>("System_Reboot_Btn")->click();
        ticks(3);
        QCOMPARE(log_since(mark), (QStringList{"0 Системный:  изменение состояния модуля..."}));
        QCOMPARE(int(system()->get_state()), 1);
        QCOMPARE(status_text(), QStringLiteral("Состояние: нормально запущен"));
        ticks(100);
        QCOMPARE(int(system()->get_state()), 0);
        QCOMPARE(log_since(mark).size(), 1); // answers 4 to 6 stay silent
    }

    void file_buttons_only_log() {
        connect_and_discover(device_profile::demo());
        const int mark = log_mark();
        const int packets = requests.size();
        widget<QPushButton>("System_Settings_PCSave_Btn")->click();
        widget<QPushButton>("System_Settings_PCLoad_Btn")->click();
        window->flush_log();
        QCOMPARE(log_since(mark),
                 (QStringList{"1 Данная опция будет доступна в следующих версиях программы",
                              "1 Данная опция будет доступна в следующих версиях программы"}));
        QCOMPARE(ctx().tx.length(), quint8(1));
        QCOMPARE(requests.size(), packets);
    }

    // With the flashing program beside us: it runs (in our working directory), the last packet the
    // device gets carries 112 with the guard, and the link is closed.
    void firmware_update_starts_the_program() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("ran"));
        qputenv("ZRB_FLASHER_MARK", QFile::encodeName(marker));
        connect_and_discover(device_profile::demo());
        ticks(2);
        const int mark = log_mark();
        widget<QPushButton>("System_FirmwareUpd")->click();
        ticks(3);
        QCOMPARE(ctx().connection_state, int(link_context::disconnected));
        QCOMPARE(ctx().link->state, int(link_base::closed));
        QCOMPARE(log_since(mark), (QStringList{"1 Перевод устройства в режим программирования",
                                               "0 Отключение...", "2 Соединение разорвано"}));
        QVector<request_record> last;
        QVERIFY(zrb_sim::parse_packet(requests.last(), last));
        QCOMPARE(last.first(), (request_record{0, 112, guard_bytes}));
        QCOMPARE(packets_with(112), QVector<int>{requests.size() - 1});
        QCOMPARE(dev->module(0).state, quint8(3));

        QElapsedTimer t;
        t.start();
        // The program writes its line and ends; wait for the whole line.
        QByteArray ran;
        while (!ran.endsWith('\n') && t.elapsed() < 20000) {
            QTest::qWait(10);
            QFile f(marker);
            if (f.open(QIODevice::ReadOnly))
                ran = f.readAll();
        }
        QCOMPARE(QString::fromUtf8(ran), QDir::currentPath() + QLatin1Char('\n'));
    }

    // Without it: the device is not touched and stays connected.
    void firmware_update_without_the_program() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        module_system_wnd::set_flasher_folder(empty.path());
        connect_and_discover(device_profile::demo());
        ticks(2);
        const int mark = log_mark();
        widget<QPushButton>("System_FirmwareUpd")->click();
        ticks(3);
        QCOMPARE(log_since(mark), QStringList{QStringLiteral("3 Программа прошивки не найдена: %1")
                                                  .arg(QDir::toNativeSeparators(companion::path(
                                                      module_system_wnd::flasher_program(), empty.path())))});
        QVERIFY(packets_with(112).isEmpty());
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(ctx().disconnect_requested, quint8(0));
        QCOMPARE(dev->module(0).state, quint8(0));
    }

    // A full transmit packet: the program is not started and nothing is queued.
    void firmware_update_with_a_full_packet() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("ran"));
        qputenv("ZRB_FLASHER_MARK", QFile::encodeName(marker));
        connect_and_discover(device_profile::demo());
        ticks(2);
        static const quint8 filler[255] = {};
        const int room = int(ctx().tx.get_capacity()) - int(ctx().tx.length()) - 4;
        QVERIFY(ctx().tx.add_record(200, 200, filler, quint8(room - 3)));
        const int mark = log_mark();
        widget<QPushButton>("System_FirmwareUpd")->click();
        QCOMPARE(ctx().disconnect_requested, quint8(0));
        // The filler is more than the link carries: drop it as a send would.
        ctx().tx.attach(ctx().tx_bytes, ctx().tx.get_capacity(), true);
        ticks(3);
        QCOMPARE(log_since(mark), (QStringList{"3 Перевод устройства в режим программирования отложен, т.к. "
                                               "буфер связи переполнен"}));
        QVERIFY(packets_with(112).isEmpty());
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QVERIFY(!QFile::exists(marker));
    }
};

QTEST_MAIN(test_system_window)
#include "test_system_window.moc"
