// The real main window over TCP against the simulated device, in this process. The poll timer is
// stopped; each test drives screen_update itself and lets the event loop run between ticks so
// that the device answers before the next one.
#include "app/mainwindow.h"
#include "core/dummy.h"
#include "core/event_log.h"
#include "core/module_interface.h"
#include "discovery/module_page.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "link/serial_frame.h"
#include "tests/link_usb/fake_hidapi.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using __zrb_module::CZRB_module_interface;

namespace {

// The whole log line written when the error series reaches 30. log_lines() strips the time stamp,
// so counts and colour lookups compare against everything after the tab.
const QString lost_text = QStringLiteral("Соединение потеряно. Попытка восстановления соединения...");
// The log line written on the first answered tick after a loss; its count rises by one for each
// loss that ends.
const QString restored_text = QStringLiteral("Соединение восстановлено");

// A module window that reports a module number the device does not have.
class stray_module_window : public QWidget, public __zrb_m_dummy::CZRB_dummy {
public:
    // The tab test builds one with a number equal to modules().size(), one past every module the
    // structure holds, so the tab-change handler must leave current_module as it was.
    stray_module_window(link_context* context, quint8 number)
        : CZRB_dummy(0x0A10, context, number, nullptr) {}
};

// A device that answers every request frame with one fixed answer packet (protocol 0).
class fixed_answer_device : public QObject {
public:
    // Listens on a free localhost port. Each readyRead adds the bytes read as one entry in frames,
    // bumps requests and writes back the same packet wrapped in a serial frame. So frames[k] is
    // what the test takes as the k-th request.
    explicit fixed_answer_device(const QByteArray& answer_packet) : packet(answer_packet) {
        // Sockets from nextPendingConnection are children of the server and go away with it;
        // nothing here deletes them.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                frames << s->readAll();
                ++requests;
                // Uses the same frame address that fill_ethernet_page writes, so the window takes
                // the reply as its own.
                s->write(serial_frame::build(247, reinterpret_cast<const quint8*>(packet.constData()),
                                             unsigned(packet.size())));
                s->flush();
            });
        });
        // Listening on port 0 lets the system pick a port; the test reads it back through
        // serverPort().
        server.listen(QHostAddress::LocalHost);
    }
    QTcpServer server;
    QByteArray packet;
    // Kept so the test can look into the second and third requests after discovery has read an
    // answer.
    QVector<QByteArray> frames;
    // Polled by QTRY_COMPARE to know each screen_update's request has arrived before waiting for
    // its answer.
    int requests = 0;
};

} // namespace

// Each test gets a fresh window from init(). Tests that need a device call start_device first,
// then connect_to_device and tick.
class test_main_window : public QObject {
    Q_OBJECT

    std::unique_ptr<zrb_sim::device> dev;
    // Holds a reference to *dev, so it must be destroyed before dev is replaced or reset.
    std::unique_ptr<zrb_sim::tcp_server> server;
    std::unique_ptr<MainWindow> window;

    // findChild matches both name and type. A missing or wrongly typed widget aborts the whole run
    // through qFatal, instead of returning null to a caller that would dereference it.
    template <class T> T* widget(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // A reference into the window's state. It is valid only while window lives, so don't keep it
    // across init/cleanup.
    link_context& ctx() { return window->get_context(); }
    QVector<CZRB_module_interface*>& modules() { return window->get_structure().modules; }
    QString status() { return widget<QLabel>("Connection_ConStatus_Txt")->text(); }

    // Only the ethernet link has a socket. For usb or serial this returns null, which tick() and
    // press_connect treat as "not sending".
    const QTcpSocket* socket() {
        auto* eth = dynamic_cast<link_eth*>(ctx().link);
        return eth ? &eth->get_socket() : nullptr;
    }

    // Log view lines without their time stamps.
    QStringList log_lines() {
        QStringList lines;
        const QStringList all = widget<QTextEdit>("SystemLog_TxtEdt")->toPlainText().split(QLatin1Char('\n'));
        for (const QString& l : all)
            if (!l.isEmpty())
                lines << l.mid(l.indexOf(QLatin1Char('\t')) + 1);
        return lines;
    }
    // Returns the foreground of the first fragment of the first block ending in tab plus text.
    // When a line occurs more than once, it is the earliest occurrence that is checked. An invalid
    // QColor is returned when nothing matches, which equals none of the colours compared against.
    QColor log_colour(const QString& text) {
        QTextDocument* doc = widget<QTextEdit>("SystemLog_TxtEdt")->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().endsWith(QLatin1Char('\t') + text))
                return b.begin().fragment().charFormat().foreground().color();
        return QColor();
    }

    // The server is reset before the device is replaced because it refers to the old device. A
    // failing listen only fails the test; the caller still runs on.
    void start_device(const zrb_sim::device_profile& profile) {
        server.reset();
        dev = std::make_unique<zrb_sim::device>(profile);
        server = std::make_unique<zrb_sim::tcp_server>(*dev, 0);
        QVERIFY(server->listen());
    }

    // One poll tick, then the event loop until the device has answered the packet it sent
    // (or, with `answered` false, until it has taken the packet in).
    void tick(bool answered = true) {
        // Snapshot taken before screen_update, so the wait below can tell when the packet from
        // this tick has reached the device.
        const quint64 frames = dev ? dev->frames() : 0;
        // Decided before screen_update because that tick may close the link (the disconnect test).
        // The packet it sends must still be waited for.
        const bool sending = ctx().link->state == link_base::opened && socket() &&
                             socket()->state() == QAbstractSocket::ConnectedState;
        window->screen_update();
        // With no open, connected socket nothing is written, so one pass of the event loop is
        // enough and no frame is awaited.
        if (!sending) {
            QCoreApplication::processEvents();
            return;
        }
        QElapsedTimer t;
        t.start();
        // Up to 3 s for the device's frame count to rise. A failure is reported just below rather
        // than waiting on for an answer.
        while (dev->frames() == frames && t.elapsed() < 3000)
            QTest::qWait(1);
        QVERIFY2(dev->frames() > frames, "the device did not get the packet");
        // While the device is silenced no answer can come, so 15 ms keeps fault runs of 30 to 40
        // ticks quick but still lets a late answer land.
        const int wait_for_answer = answered ? 3000 : 15;
        t.restart();
        // The answer is left unread in the socket; the window takes it on its next screen_update.
        // That is why a tick's own receive is judged one tick later.
        while (socket()->bytesAvailable() == 0 && t.elapsed() < wait_for_answer)
            QTest::qWait(1);
        if (answered)
            QVERIFY2(socket()->bytesAvailable() > 0, "no answer arrived");
    }

    void fill_ethernet_page(quint16 port) {
        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        widget<QSpinBox>("Connection_Settings_EthIP0_SpnBx")->setValue(127);
        widget<QSpinBox>("Connection_Settings_EthIP1_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP2_SpnBx")->setValue(0);
        widget<QSpinBox>("Connection_Settings_EthIP3_SpnBx")->setValue(1);
        widget<QSpinBox>("Connection_Settings_EthPort_SpnBx")->setValue(port);
        widget<QComboBox>("Connection_Settings_EthPrototcolType_CmbBx")->setCurrentIndex(0);
        widget<QSpinBox>("Connection_Settings_EthModbasAddr_SpnBx")->setValue(247);
    }

    // Presses "Подключить" and waits until the TCP connection stands.
    void press_connect() {
        // Waits at most 3 s for a connected socket. socket() stays null until the link is
        // ethernet, which fill_ethernet_page has arranged.
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QElapsedTimer t;
        t.start();
        while ((!socket() || socket()->state() != QAbstractSocket::ConnectedState) && t.elapsed() < 3000)
            QTest::qWait(1);
        QVERIFY(socket() && socket()->state() == QAbstractSocket::ConnectedState);
    }

    // Needs start_device first, since it reads the port from server.
    void connect_to_device() {
        fill_ethernet_page(server->port());
        press_connect();
    }

    // Counts the completion line rather than testing for it, because a reconnect run finds the
    // first one already in the log. Stops after 400 ticks. It returns at the first failed tick, so
    // one fault is not reported up to 400 times.
    void run_discovery() {
        const QString done = QStringLiteral("Структура устройства определена");
        const int before = log_lines().count(done);
        for (int i = 0; i < 400 && log_lines().count(done) == before; ++i) {
            tick();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(log_lines().count(done), before + 1);
    }

private slots:
    // fake_hid is reset before the window is built because the window's link initialises the HID
    // library at construction. The poll timer is stopped so only explicit screen_update calls
    // reach the device.
    void init() {
        fake_hid::reset();
        window = std::make_unique<MainWindow>();
        window->get_poll_timer()->stop();
    }

    // Window first, then server, then device: the server refers to the device, so the device goes
    // last.
    void cleanup() {
        window.reset();
        server.reset();
        dev.reset();
    }

    void start_state_data() {
        QTest::addColumn<QStringList>("listing");
        QTest::newRow("no devices") << QStringList{QStringLiteral("Устройства не найдены")};
        QTest::newRow("two devices of the maker") << QStringList{QStringLiteral("Device: ZOD41M, Serial: A1"),
                                                                 QStringLiteral("Device: ZOD72, Serial: ")};
    }
    // The window from init() was built before any fake devices existed and the list is read at
    // construction, so it is rebuilt after they are added. The device from the other maker must be
    // absent from the list. The device without a serial shows "Serial: " with nothing after it.
    void start_state() {
        QFETCH(QStringList, listing);
        window.reset();
        fake_hid::reset();
        if (listing.size() == 2) {
            fake_hid::device first;
            first.product = std::wstring(L"ZOD41M");
            first.serial = std::wstring(L"A1");
            fake_hid::device other_maker;
            other_maker.manufacturer = std::wstring(L"OTHER");
            fake_hid::device second;
            second.product = std::wstring(L"ZOD72"); // no serial number string
            fake_hid::add(first);
            fake_hid::add(other_maker);
            fake_hid::add(second);
        }
        window = std::make_unique<MainWindow>();
        window->get_poll_timer()->stop();
        // The window's link holds the HID library from its start to its end.
        QCOMPARE(fake_hid::init_calls(), 1);
        QCOMPARE(fake_hid::exit_calls(), 0);
        QCOMPARE(fake_hid::live_enumerations(), 0);

        QVERIFY(widget<QRadioButton>("Connection_UsbSel_RdBtn")->isChecked());
        QCOMPARE(ctx().link->type, int(link_base::usb));
        QCOMPARE(widget<QStackedWidget>("Connection_SettingsField_StkWdg")->currentIndex(), 0);
        auto* devices = widget<QComboBox>("Connection_DeviceList_CmbBx");
        QStringList shown;
        for (int i = 0; i < devices->count(); ++i)
            shown << devices->itemText(i);
        QCOMPARE(shown, listing);
        QCOMPARE(devices->currentIndex(), 0);

        QCOMPARE(window->windowTitle(), QStringLiteral("ZRB Demo"));
        window->show(); // the laid-out form fits the size it is given
        QCOMPARE(window->size(), QSize(785, 717));
        QCOMPARE(QApplication::font().pointSize(), 8);
        QCOMPARE(window->get_poll_timer()->interval(), 10);
        QCOMPARE(ctx().connection_state, int(link_context::disconnected));

        // The first screen_update writes the start message; before it the log view is empty, as
        // form_frame checks.
        window->screen_update();
        QCOMPARE(status(), QStringLiteral("Состояние соединения: отключено"));
        QCOMPARE(widget<QLabel>("ConnectionStatus_TxtLb")->text(),
                 QStringLiteral("Пакетов всего: 0, из них с ошибкой: 0, макс. серия ошибок: 0"));
        QCOMPARE(widget<QPushButton>("Connection_Dis_Connect_Btn")->text(), QStringLiteral("Подключить"));
        QVERIFY(!widget<QTabWidget>("CtrlSwitch_TabBx")->isEnabled());
        QCOMPARE(log_lines(), QStringList{QStringLiteral("Запуск программы")});
        QCOMPARE(log_colour(QStringLiteral("Запуск программы")), QColor(Qt::black));

        // Destroying the window must end the library exactly once and leave no device handle open.
        window.reset();
        QCOMPARE(fake_hid::exit_calls(), 1);
        QCOMPARE(fake_hid::live_handles(), 0);
    }

    // The form as the user first sees it, before any tick: captions, button texts, choices.
    void form_texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page"); // the settings page the widget sits on, if any
        // The row tag doubles as the widget name. An empty page skips the ancestry check.
        const auto row = [](const char* name, const char* text, const char* page = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                                << QString::fromLatin1(page);
        };
        row("label", "Настройки соединения:");
        row("Connection_UsbSel_RdBtn", "usb");
        row("Connection_ComSel_RdBtn", "com порт");
        row("Connection_EthSel_RdBtn", "ethernet");
        row("Connection_ConStatus_Txt", "Состояние соединения: отключено");
        row("Connection_Refresh_Btn", "Обновить");
        row("Connection_Dis_Connect_Btn", "Подключить");
        row("label_2", "Адрес:", "page_15");
        row("label_3", "Скорость (бод):", "page_15");
        row("label_4", "Контроль четности:", "page_15");
        row("label_5", "Стоп биты:", "page_15");
        row("label_147", "IP адрес:", "page_16");
        row("label_148", "Порт:", "page_16");
        row("label_149", "Модбас адрес:", "page_16");
        row("label_150", "Протокол:", "page_16");
        row("label_6", "Интервал опроса (мс):");
        row("ConnectionStatus_TxtLb", "TextLabel");
    }
    void form_texts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, page);
        // Only labels and buttons carry a caption here; any other widget type fails the row.
        QWidget* w = widget<QWidget>(qPrintable(name));
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(button->text(), text);
        else
            QFAIL("neither a label nor a button");
        // Checks that settings captions sit on the right stacked page: page_15 serial, page_16
        // ethernet.
        if (!page.isEmpty())
            QVERIFY(widget<QWidget>(qPrintable(page))->isAncestorOf(w));
    }

    void form_choices_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("parity") << "Connection_Parity_CmbBx"
                                << QStringList{"no parity", "even parity", "odd parity"};
        QTest::newRow("stop bits") << "Connection_StopBits_CmbBx" << QStringList{"1 bit", "2 bit", "1.5 bit"};
        QTest::newRow("ethernet protocol")
            << "Connection_Settings_EthPrototcolType_CmbBx" << QStringList{"RTU", "TCP"};
    }
    void form_choices() {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        auto* combo = widget<QComboBox>(qPrintable(name));
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(combo->currentIndex(), 0);
    }

    void form_frame() {
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        auto* pages = widget<QStackedWidget>("Connection_SettingsField_StkWdg");
        // Page order matches the link radios: index 0 usb, 1 serial, 2 ethernet, as link_radios
        // checks.
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("page_14"));
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("page_15"));
        QCOMPARE(pages->widget(2)->objectName(), QStringLiteral("page_16"));
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->count(), 0);
        auto* log = widget<QTextEdit>("SystemLog_TxtEdt");
        QVERIFY(log->toPlainText().isEmpty()); // the start message waits for the first tick
        QCOMPARE(log->textInteractionFlags(), Qt::NoTextInteraction);
        // The three link radios exclude each other.
        widget<QRadioButton>("Connection_ComSel_RdBtn")->click();
        QVERIFY(!widget<QRadioButton>("Connection_UsbSel_RdBtn")->isChecked());
        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        QVERIFY(!widget<QRadioButton>("Connection_ComSel_RdBtn")->isChecked());
    }

    void spin_box_ranges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("initial");
        QTest::newRow("poll interval") << "ReqInterval_SpnBx" << 4 << 99 << 10;
        QTest::newRow("serial address") << "Connection_ComAddress_SpnBx" << 1 << 247 << 247;
        QTest::newRow("baud rate") << "Connection_Baudrate_SpnBx" << 1 << 3750000 << 115200;
        QTest::newRow("ethernet port") << "Connection_Settings_EthPort_SpnBx" << 0 << 65535 << 90;
        QTest::newRow("frame address") << "Connection_Settings_EthModbasAddr_SpnBx" << 1 << 247 << 247;
        // The default address is a private LAN address.
        const int octets[4] = {192, 168, 1, 100};
        for (int i = 0; i < 4; ++i)
            QTest::addRow("IP octet %d", i)
                << QStringLiteral("Connection_Settings_EthIP%1_SpnBx").arg(i) << 0 << 255 << octets[i];
    }
    void spin_box_ranges() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, initial);
        auto* box = widget<QSpinBox>(qPrintable(name));
        QCOMPARE(box->value(), initial);
        // QSpinBox clamps out-of-range values, so one step past each end must land on that end.
        box->setValue(minimum - 1);
        QCOMPARE(box->value(), minimum);
        box->setValue(maximum + 1);
        QCOMPARE(box->value(), maximum);
    }

    void poll_interval_follows_the_spin_box() {
        widget<QSpinBox>("ReqInterval_SpnBx")->setValue(37);
        QCOMPARE(window->get_poll_timer()->interval(), 37);
        // 2 is below the box's minimum of 4. The timer gets 4, so it follows the clamped value,
        // not the one asked for.
        widget<QSpinBox>("ReqInterval_SpnBx")->setValue(2);
        QCOMPARE(window->get_poll_timer()->interval(), 4);
    }

    void link_radios() {
        auto* refresh = widget<QPushButton>("Connection_Refresh_Btn");
        auto* devices = widget<QComboBox>("Connection_DeviceList_CmbBx");
        auto* pages = widget<QStackedWidget>("Connection_SettingsField_StkWdg");

        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        QCOMPARE(ctx().link->type, int(link_base::ethernet));
        QCOMPARE(pages->currentIndex(), 2);
        // Switching to ethernet empties the device list, and the list and refresh button stay
        // disabled even after a tick while disconnected.
        QCOMPARE(devices->count(), 0);
        QVERIFY(!devices->isEnabled());
        QVERIFY(!refresh->isEnabled());
        window->screen_update(); // still so while disconnected
        QVERIFY(!devices->isEnabled());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(pages->isEnabled());

        // The same radio again keeps the link object.
        link_base* eth = ctx().link;
        // Clicking the already checked radio must not replace the link, so a link object held
        // elsewhere stays valid.
        widget<QRadioButton>("Connection_EthSel_RdBtn")->click();
        QCOMPARE(ctx().link, eth);

        widget<QRadioButton>("Connection_ComSel_RdBtn")->click();
        QCOMPARE(ctx().link->type, int(link_base::serial));
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(devices->isEnabled());
        QVERIFY(refresh->isEnabled());
        // The serial list gets at least one entry on switching. The refused-connect test clears it
        // by hand to reach the empty case.
        QVERIFY(devices->count() >= 1);

        widget<QRadioButton>("Connection_UsbSel_RdBtn")->click();
        QCOMPARE(ctx().link->type, int(link_base::usb));
        QCOMPARE(pages->currentIndex(), 0);
    }

    void refused_or_failed_connect_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        const QString prog = QStringLiteral("Выбранное устройство находится в режиме обновления ПО");
        const QString failed = QStringLiteral("Попытка соединения не удалась");
        // Only lower-case "prog" in the product is taken as update mode and refused without an
        // attempt. Capitals go through a normal attempt that fails, since nothing answers.
        QTest::newRow("usb device in update mode")
            << "Connection_UsbSel_RdBtn" << QStringList{"Device: ZOD41M prog, Serial: 7"}
            << QStringList{prog};
        QTest::newRow("PROG in capitals is not update mode")
            << "Connection_UsbSel_RdBtn" << QStringList{"Device: ZOD41M PROG, Serial: 7"}
            << QStringList{QStringLiteral("Подключение через usb..."), failed};
        QTest::newRow("usb without devices")
            << "Connection_UsbSel_RdBtn" << QStringList{QStringLiteral("Устройства не найдены")}
            << QStringList{QStringLiteral("Подключение через usb..."), failed};
        QTest::newRow("serial with an empty list")
            << "Connection_ComSel_RdBtn" << QStringList{}
            << QStringList{QStringLiteral("Подключение через rs-485..."), failed};
    }
    void refused_or_failed_connect() {
        QFETCH(QString, radio);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        widget<QRadioButton>(qPrintable(radio))->click();
        auto* devices = widget<QComboBox>("Connection_DeviceList_CmbBx");
        // Filled after the radio click because the click rebuilds the list for serial.
        devices->clear();
        devices->addItems(entries);
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        window->screen_update();
        // mid(1) drops the start message written by this first screen_update.
        QCOMPARE(log_lines().mid(1), expected);
        QCOMPARE(ctx().link->state, int(link_base::closed));
        QCOMPARE(ctx().connection_state, int(link_context::disconnected));
        QVERIFY(modules().isEmpty());
        QCOMPARE(log_colour(expected.last()), QColor(Qt::red));
    }

    void connect_discovers_one_tab_per_module() {
        start_device(zrb_sim::device_profile::demo());
        connect_to_device();
        // Until the first answer arrives the state is no_connection, not connected, and the
        // structure holds only the discovery module.
        QCOMPARE(ctx().connection_state, int(link_context::no_connection));
        QCOMPARE(modules().size(), 1); // discovery alone

        // First tick: nothing to read yet; the state query for the shown module and discovery's
        // first query go out in one packet.
        tick();
        QCOMPARE(ctx().packets_total, 1);
        QCOMPARE(ctx().packets_failed, 0);
        QVERIFY(dev->received().size() >= 2);
        QCOMPARE(dev->received().at(0).module, quint8(0));
        QCOMPARE(dev->received().at(0).command, quint8(3));
        QCOMPARE(dev->received().at(1).command, quint8(21));

        run_discovery();
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(ctx().packets_failed, 0);
        QCOMPARE(status(), QStringLiteral("Состояние соединения: соединено"));
        QCOMPARE(widget<QPushButton>("Connection_Dis_Connect_Btn")->text(), QStringLiteral("Отключить"));
        QVERIFY(widget<QTabWidget>("CtrlSwitch_TabBx")->isEnabled());
        QVERIFY(!widget<QRadioButton>("Connection_UsbSel_RdBtn")->isEnabled());
        QVERIFY(!widget<QStackedWidget>("Connection_SettingsField_StkWdg")->isEnabled());

        // Every device module is in the list by its number, discovery stays last.
        QCOMPARE(modules().size(), dev->module_count() + 1);
        for (int i = 0; i < dev->module_count(); ++i)
            QCOMPARE(int(modules().at(i)->get_module_number()), i);

        // One tab per module window, in module order, titled with the module's name.
        auto* tabs = widget<QTabWidget>("CtrlSwitch_TabBx");
        QStringList window_names;
        QStringList found;
        // Every module gets a "found" log line. Only modules that are also widgets get a tab, so
        // the two lists differ in length.
        for (int i = 0; i < dev->module_count(); ++i) {
            found << QStringLiteral("Обнаружен модуль: ") + modules().at(i)->get_name();
            if (dynamic_cast<QWidget*>(modules().at(i)))
                window_names << modules().at(i)->get_name();
        }
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, window_names);
        QCOMPARE(titles.size(), dev->module_count() - 1); // the demo's type 20 module has no window
        QCOMPARE(titles.first(), QStringLiteral("Системный"));

        // The log tells the story in order.
        const QStringList lines = log_lines();
        QStringList expected{QStringLiteral("Запуск программы"),
                             QStringLiteral("Подключение через ethernet..."),
                             QStringLiteral("Соединение установлено"),
                             QStringLiteral("Определение структуры устройства.."),
                             QStringLiteral("Устройство имеет %1 модулей").arg(dev->module_count()),
                             QStringLiteral("Определение типа модулей...")};
        expected << found << QStringLiteral("Структура устройства определена");
        // Subsequence match: expected lines must appear in this order but others may come between.
        // at ends at the first line not found; value(at) gives an empty string when all were
        // found.
        int at = 0;
        for (const QString& line : lines)
            if (at < expected.size() && line == expected.at(at))
                ++at;
        QVERIFY2(at == expected.size(),
                 qPrintable(QStringLiteral("missing or out of order: ") + expected.value(at) +
                            QStringLiteral("\nlog:\n") + lines.join('\n')));
        QCOMPARE(log_colour(QStringLiteral("Подключение через ethernet...")), QColor(Qt::blue));
        QCOMPARE(log_colour(QStringLiteral("Соединение установлено")), QColor(Qt::darkGreen));
    }

    void losing_the_device_and_getting_it_back() {
        start_device(zrb_sim::device_profile::demo());
        connect_to_device();
        for (int i = 0; i < 5; ++i)
            tick();
        QCOMPARE(ctx().connection_state, int(link_context::connected));

        // A short run of missed answers only counts.
        dev->set_fault(zrb_sim::fault::no_answer);
        // Series after this tick: 0. Then 1 to 5 over the next five ticks.
        tick(false); // reads the answer to the packet sent before the fault
        for (int i = 1; i <= 5; ++i)
            tick(false);
        QCOMPARE(ctx().error_series, 5);
        dev->clear_faults();
        // Reads the missing answer to the packet sent while silenced, so the series reaches 6,
        // which becomes the maximum. The next tick answers and resets it to 0. A run of 6 is far
        // below the 30 that marks a loss, so neither log line appears.
        tick(); // its own receive still fails
        tick();
        QCOMPARE(ctx().error_series, 0);
        QCOMPARE(ctx().max_error_series, 6);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QVERIFY(!log_lines().contains(lost_text));
        QVERIFY(!log_lines().contains(restored_text));

        dev->set_fault(zrb_sim::fault::no_answer);
        // This tick still reads a good answer, so the 29 that follow take the series from 1 to 29.
        tick(false);
        const int failed_before = ctx().packets_failed;
        for (int i = 1; i <= 29; ++i) {
            tick(false);
            QCOMPARE(ctx().error_series, i);
        }
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QVERIFY(!log_lines().contains(lost_text));

        // The 30th failure turns the state to no_connection and writes the lost line once. The
        // tabs stay enabled and the disconnect button stays.
        tick(false);
        QCOMPARE(ctx().error_series, 30);
        QCOMPARE(ctx().connection_state, int(link_context::no_connection));
        QCOMPARE(log_lines().count(lost_text), 1);
        QCOMPARE(log_colour(lost_text), QColor(Qt::red));
        QCOMPARE(status(), QStringLiteral("Состояние соединения: нет соединения"));
        QCOMPARE(widget<QPushButton>("Connection_Dis_Connect_Btn")->text(), QStringLiteral("Отключить"));
        QVERIFY(widget<QTabWidget>("CtrlSwitch_TabBx")->isEnabled());
        QVERIFY(!widget<QRadioButton>("Connection_EthSel_RdBtn")->isEnabled());

        for (int i = 0; i < 10; ++i)
            tick(false);
        QCOMPARE(log_lines().count(lost_text), 1);
        // 30 failures to the loss plus 10 after it; the lost line is not repeated while the state
        // stays lost.
        QCOMPARE(ctx().packets_failed - failed_before, 40);

        dev->clear_faults();
        // Series 41, the new maximum. The tick after it reads a real answer, restores the
        // connection and writes the restored line.
        tick(); // fails too: its packet went out while the device was silent
        QCOMPARE(ctx().connection_state, int(link_context::no_connection));
        tick();
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(log_lines().count(restored_text), 1);
        QCOMPARE(log_colour(restored_text), QColor(Qt::darkGreen));
        QCOMPARE(status(), QStringLiteral("Состояние соединения: соединено"));
        QCOMPARE(ctx().max_error_series, 41);
        QCOMPARE(widget<QLabel>("ConnectionStatus_TxtLb")->text(),
                 QStringLiteral("Пакетов всего: %1, из них с ошибкой: %2, макс. серия ошибок: 41")
                     .arg(ctx().packets_total)
                     .arg(ctx().packets_failed));

        // A run of exactly 30 is a loss, and the answer right after it a restoration.
        dev->set_fault(zrb_sim::fault::no_answer);
        // Of these 30 ticks the first reads the good answer to an earlier packet, so only 29 fail.
        // The tick after clear_faults makes the 30th failure, which is why the loss is logged
        // there.
        for (int i = 0; i < 30; ++i)
            tick(false);
        dev->clear_faults();
        tick();
        QCOMPARE(ctx().error_series, 30);
        QCOMPARE(log_lines().count(lost_text), 2);
        tick();
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QCOMPARE(log_lines().count(restored_text), 2);
    }

    void disconnect_sends_one_more_packet_then_closes() {
        start_device(zrb_sim::device_profile::demo());
        connect_to_device();
        for (int i = 0; i < 3; ++i)
            tick();
        const int total = ctx().packets_total;

        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        // The click only sets a flag. The link stays open until the next tick sends its packet.
        QCOMPARE(ctx().disconnect_requested, quint8(1));
        QCOMPARE(ctx().link->state, int(link_base::opened));

        const quint64 frames = dev->frames();
        // tick() decided it was sending before this call, so it waits for the frame. Then it waits
        // only 15 ms for an answer the closed link will never read.
        tick(false); // the link is closed right after the send
        QCOMPARE(dev->frames(), frames + 1);
        QCOMPARE(ctx().packets_total, total + 1);
        QCOMPARE(ctx().link->state, int(link_base::closed));
        QCOMPARE(ctx().connection_state, int(link_context::disconnected));
        QCOMPARE(status(), QStringLiteral("Состояние соединения: отключено"));
        QCOMPARE(widget<QPushButton>("Connection_Dis_Connect_Btn")->text(), QStringLiteral("Подключить"));
        QVERIFY(!widget<QTabWidget>("CtrlSwitch_TabBx")->isEnabled());
        QVERIFY(widget<QRadioButton>("Connection_UsbSel_RdBtn")->isEnabled());
        const QStringList lines = log_lines();
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{QStringLiteral("Отключение..."), QStringLiteral("Соединение разорвано")}));
        QCOMPARE(log_colour(QStringLiteral("Отключение...")), QColor(Qt::blue));

        // Nothing more goes out; the tabs stay until the next connect.
        const int tabs = widget<QTabWidget>("CtrlSwitch_TabBx")->count();
        for (int i = 0; i < 3; ++i)
            tick();
        // Gives any stray write time to reach the device before the frame count is checked.
        QTest::qWait(20);
        QCOMPARE(dev->frames(), frames + 1);
        QCOMPARE(ctx().packets_total, total + 1);
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->count(), tabs);
    }

    void tab_change_selects_only_modules_below_the_count() {
        start_device(zrb_sim::device_profile::demo());
        connect_to_device();
        run_discovery();
        auto* tabs = widget<QTabWidget>("CtrlSwitch_TabBx");
        // Walking down from the last index makes each call a change of index, so every call
        // reaches the window's handler.
        for (int i = tabs->count() - 1; i >= 0; --i) {
            tabs->setCurrentIndex(i);
            auto* module = module_of_page(tabs->widget(i));
            QVERIFY(module);
            QCOMPARE(window->get_structure().current_module, module->get_module_number());
        }
        // Index 1 is chosen so the shown module is not 0. An unchanged current_module below would
        // then not pass by chance.
        tabs->setCurrentIndex(1);
        const quint8 shown = window->get_structure().current_module;
        QVERIFY(shown != 0);

        // Tabs that are no module, or a module number the device does not have, change nothing.
        tabs->addTab(new QWidget, QStringLiteral("plain"));
        tabs->setCurrentIndex(tabs->count() - 1);
        QCOMPARE(window->get_structure().current_module, shown);
        tabs->setCurrentIndex(1);
        const int count = modules().size();
        tabs->addTab(new stray_module_window(&ctx(), quint8(count)), QStringLiteral("stray"));
        tabs->setCurrentIndex(tabs->count() - 1);
        QCOMPARE(window->get_structure().current_module, shown);

        // The shown module is asked for its state and, once it has reported itself on, for its mode.
        tick();
        // Cleared after one tick so only the second tick's requests are inspected. By then the
        // state answer is in and the mode query can go out.
        dev->clear_received();
        tick();
        bool state = false, mode = false;
        for (const auto& r : dev->received()) {
            state |= r.module == shown && r.command == 3;
            mode |= r.module == shown && r.command == 5;
        }
        QVERIFY(state);
        QVERIFY(mode);
    }

    // Module 0 has no window, so the only tab is module 1. After a reconnect the list holds
    // discovery alone while the shown module number is still 1.
    void leftover_module_number_is_asked_for_its_state_only() {
        // Module 0 gets no tab, so the only tab selects module 1.
        zrb_sim::device_profile profile;
        profile.modules.resize(2);
        profile.modules[0].type_word = 0x0A14; // type 20: placeholder
        profile.modules[1].type_word = 0x0A03; // inputs/outputs
        start_device(profile);
        connect_to_device();
        run_discovery();
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->count(), 1);
        QCOMPARE(window->get_structure().current_module, quint8(1));

        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        // Sends the last packet and closes the link. press_connect then clicks the same button,
        // now showing "Подключить" again.
        tick(false);
        press_connect();
        QCOMPARE(widget<QTabWidget>("CtrlSwitch_TabBx")->count(), 0);
        QCOMPARE(modules().size(), 1);
        QCOMPARE(window->get_structure().current_module, quint8(1));

        dev->clear_received();
        tick();
        tick();
        // Number 1 is past the reconnected structure's modules. It still gets the state query but
        // never the mode query, and discovery starts over beside it.
        bool state = false, mode = false, discovery = false;
        for (const auto& r : dev->received()) {
            state |= r.module == 1 && r.command == 3;
            mode |= r.module == 1 && r.command == 5;
            discovery |= r.module == 0 && r.command == 21;
        }
        QVERIFY(state);
        QVERIFY(!mode);
        QVERIFY(discovery);
        run_discovery();
        // Two device modules plus discovery.
        QCOMPARE(modules().size(), 3);
    }

    // Answer bytes come from outside: a record for a module that does not exist is skipped, and a
    // count byte promising more records than were received ends the walk with a log line.
    void answers_for_missing_modules_and_short_packets_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("damaged");
        // record: [L][module][command][payload]; 21 with a 2-byte model code moves discovery on to 23.
        QTest::newRow("record for module 7 skipped")
            << QByteArray::fromHex("02 05 07 15 00 05 05 00 15 29 00") << false;
        QTest::newRow("count beyond the records") << QByteArray::fromHex("05 05 00 15 29 00") << true;
        QTest::newRow("length byte past the end")
            << QByteArray::fromHex("02 05 00 15 29 00 40 00 03") << true;
        QTest::newRow("length byte below 3") << QByteArray::fromHex("02 05 00 15 29 00 01 00") << true;
    }
    // A device that answers every request with the row's packet, whatever was asked.
    void answers_for_missing_modules_and_short_packets() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, damaged);
        fixed_answer_device device(answer);
        QVERIFY(device.server.isListening());
        fill_ethernet_page(device.server.serverPort());
        widget<QPushButton>("Connection_Dis_Connect_Btn")->click();
        QTRY_VERIFY(socket()->state() == QAbstractSocket::ConnectedState);

        // The first update has nothing to read, so the second and third updates each read one
        // answer. That is why a damaged packet shows its log line twice.
        for (int i = 1; i <= 3; ++i) {
            window->screen_update();
            QTRY_COMPARE(device.requests, i);
            QTRY_VERIFY(socket()->bytesAvailable() > 0);
        }
        // A damaged answer is only logged. It does not count as a failed packet and does not drop
        // the connection.
        QCOMPARE(ctx().packets_failed, 0);
        QCOMPARE(ctx().connection_state, int(link_context::connected));
        QVERIFY(log_lines().contains(QStringLiteral("Определение структуры устройства..")));
        const QString damaged_text = QStringLiteral("Ответ устройства повреждён: остаток пакета пропущен");
        QCOMPARE(log_lines().count(damaged_text), damaged ? 2 : 0);
        // The model code reached discovery: it asks for the software version (23) next.
        QVERIFY(device.frames.at(1).contains(QByteArray::fromHex("030017")));
        QVERIFY(device.frames.at(2).contains(QByteArray::fromHex("030017")));
    }

    void log_view_colours_and_order() {
        window->screen_update(); // the start message
        const QTextEdit* view = widget<QTextEdit>("SystemLog_TxtEdt");
        const QString before = view->toPlainText();
        // Flushing with nothing queued must leave the view unchanged.
        window->flush_log();
        QCOMPARE(view->toPlainText(), before);

        // 7 is not one of the levels with a colour of its own and is drawn black like level 1.
        // flush_log writes queued events in the order they were logged.
        for (int level : {0, 1, 2, 3, 7})
            log_event(QStringLiteral("level %1").arg(level), level);
        window->flush_log();
        QCOMPARE(log_lines(), (QStringList{QStringLiteral("Запуск программы"), "level 0", "level 1",
                                           "level 2", "level 3", "level 7"}));
        QCOMPARE(log_colour("level 0"), QColor(Qt::blue));
        QCOMPARE(log_colour("level 1"), QColor(Qt::black));
        QCOMPARE(log_colour("level 2"), QColor(Qt::darkGreen));
        QCOMPARE(log_colour("level 3"), QColor(Qt::red));
        QCOMPARE(log_colour("level 7"), QColor(Qt::black));
        QCOMPARE(int(event_log::instance().pending()), 0);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\tlevel 0$"))
                    .match(view->toPlainText().split('\n').at(1))
                    .hasMatch());
    }
};

QTEST_MAIN(test_main_window)
#include "test_main_window.moc"
