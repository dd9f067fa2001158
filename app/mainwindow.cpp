#include "app/mainwindow.h"

#include "core/event_log.h"
#include "core/module_interface.h"
#include "discovery/device_investigator.h"
#include "discovery/module_page.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QTimer>

#include <cstring>
#include <limits>

using __zrb_module::CZRB_module_interface;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
    structure.current_module = 0;
    structure.modules.clear();
    event_log::instance().reset();

    context.device = &structure;
    context.link = new link_usb;

    context.connection_state = link_context::disconnected;
    context.disconnect_requested = 0;
    context.restart_counters();

    log_event(QStringLiteral("Запуск программы"), 1);

    context.start_request();
    // Nothing has been received yet: an empty area delivers nothing to the first walk.
    std::memset(context.rx_bytes, 0, sizeof context.rx_bytes);
    context.rx.attach(context.rx_bytes, packet_buffer::max_size, false);

    // The icon is an optional plain file next to where the program is started.
    const QString icon_file = QStringLiteral("icon.png");
    if (QFile::exists(icon_file))
        setWindowIcon(QIcon(icon_file));

    resize(785, 717);

    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    ui->setupUi(this);
    // The counters change on every tick; a label of fixed size does not make the window lay
    // itself out again each time. It is as wide as the longest text the counters can give.
    QLabel* counters = ui->ConnectionStatus_TxtLb;
    const QString widest = QStringLiteral("Пакетов всего: %1, из них с ошибкой: %1, макс. серия ошибок: %1")
                               .arg(QString::number(std::numeric_limits<qint32>::min()));
    counters->setFixedSize(counters->fontMetrics().horizontalAdvance(widest) + 2 * counters->margin() + 4,
                           counters->sizeHint().height());
    // Every drawing of the label costs a pass of the window; counts are read well enough when
    // they change five times a second.
    ui->ConnectionStatus_TxtLb->set_frame_interval(200);

    ui->Connection_UsbSel_RdBtn->setChecked(true);
    on_Connection_UsbSel_RdBtn_clicked();

    poll_timer = new QTimer;
    poll_timer->setTimerType(Qt::PreciseTimer); // never earlier than the interval
    connect(poll_timer, &QTimer::timeout, this, &MainWindow::screen_update);
    poll_timer->start(10);

    ui->ReqInterval_SpnBx->setValue(10);
}

MainWindow::~MainWindow() {
    // No tick may run while the modules and the link go away.
    delete poll_timer;
    poll_timer = nullptr;
    structure.delete_modules();
    delete ui;
    ui = nullptr;
    delete context.link;
    context.link = nullptr;
}

void MainWindow::screen_update() {
    link_base* link = context.link;
    QVector<CZRB_module_interface*>& modules = structure.modules;

    if (link->state != link_base::closed) {
        receive_step(context);

        link_context::count(context.packets_total);

        queue_step(context);

        link->send(context.tx.data(), context.tx.length());
        // The next tick comes a whole interval after this send, however late this tick was: a
        // repeating timer catching up would read before the answer is in, and then two at once.
        if (poll_timer && poll_timer->isActive())
            poll_timer->start();

        if (context.disconnect_requested == 1) {
            link->close();
            context.connection_state = link_context::disconnected;
            log_event(QStringLiteral("Соединение разорвано"), 2);
        } else {
            context.start_request();
        }
    }

    update_status();

    const int shown = structure.current_module;
    if (shown < modules.size() && modules[shown])
        modules[shown]->gui_update();

    flush_log();
}

void MainWindow::receive_step(link_context& context) {
    if (context.skip_receive == 1)
        context.skip_receive = 0;
    else
        receive_answer(context);
}

void MainWindow::queue_step(link_context& context) {
    device_structure& structure = *context.device;
    QVector<CZRB_module_interface*>& modules = structure.modules;

    // The shown module's number may be left over from an earlier device with more modules; such
    // a module is asked for its state only.
    const int shown = structure.current_module;
    CZRB_module_interface* shown_module = shown < modules.size() ? modules[shown] : nullptr;
    context.queue_state_queries(structure.current_module,
                                shown_module && shown_module->get_state() == 0 &&
                                    context.connection_state == link_context::connected);

    if (!modules.isEmpty()) {
        // Discovery may insert modules while it is asked, so the size is read every time.
        for (int i = 0; i < modules.size(); ++i) {
            if (modules[i])
                modules[i]->periodic_request();
        }
    }
}

void MainWindow::receive_answer(link_context& context) {
    int received = context.link->receive(context.rx_bytes);
    if (received < 0)
        received = 0;
    if (received > packet_buffer::max_size)
        received = packet_buffer::max_size;

    if (received > 0) {
        if (context.error_series >= 30)
            log_event(QStringLiteral("Соединение восстановлено"), 2);
        context.error_series = 0;
        context.connection_state = link_context::connected;
    } else {
        // A failed receive delivers nothing, whatever a link left in the area.
        context.rx_bytes[0] = 0;
        link_context::count(context.packets_failed);
        link_context::count(context.error_series);
        if (context.error_series > context.max_error_series)
            context.max_error_series = context.error_series;
        if (context.error_series == 30) {
            context.connection_state = link_context::no_connection;
            log_event(QStringLiteral("Соединение потеряно. Попытка восстановления соединения..."), 3);
        }
    }

    // The walk is bounded by the bytes actually received, whatever the count and length bytes say.
    context.rx.attach(context.rx_bytes, quint16(received > 0 ? received : 1), false);
    command_data answer;
    answer.command = 0;
    answer.kind = packet_buffer::answer_kind;
    answer.length = 0;
    answer.data = nullptr;
    QVector<CZRB_module_interface*>& modules = context.device->modules;
    while (context.rx.has_records()) {
        quint8 module = 0;
        if (!context.rx.read_record(answer, module)) {
            log_event(QStringLiteral("Ответ устройства повреждён: остаток пакета пропущен"), 3);
            break;
        }
        context.answer_arrived(module, answer.command, answer.length);
        if (module < modules.size() && modules[module])
            modules[module]->process_answer(answer);
    }
}

void MainWindow::update_status() {
    // Set on every tick; the label draws itself at a pace a person can read.
    ui->ConnectionStatus_TxtLb->set_text(
        QStringLiteral("Пакетов всего: %1, из них с ошибкой: %2, макс. серия ошибок: %3")
            .arg(QString::number(context.packets_total), QString::number(context.packets_failed),
                 QString::number(context.max_error_series)));

    // The rest follows the connection state alone.
    if (context.connection_state == shown_state)
        return;
    shown_state = context.connection_state;
    switch (context.connection_state) {
    case link_context::connected:
        ui->Connection_ConStatus_Txt->setText(QStringLiteral("Состояние соединения: соединено"));
        ui->CtrlSwitch_TabBx->setEnabled(true);
        set_connection_widgets_enabled(false);
        ui->Connection_Dis_Connect_Btn->setText(QStringLiteral("Отключить"));
        break;
    case link_context::disconnected:
        ui->Connection_ConStatus_Txt->setText(QStringLiteral("Состояние соединения: отключено"));
        ui->CtrlSwitch_TabBx->setEnabled(false);
        set_connection_widgets_enabled(true);
        ui->Connection_Dis_Connect_Btn->setText(QStringLiteral("Подключить"));
        break;
    default:
        ui->Connection_ConStatus_Txt->setText(QStringLiteral("Состояние соединения: нет соединения"));
        ui->CtrlSwitch_TabBx->setEnabled(true);
        set_connection_widgets_enabled(false);
        ui->Connection_Dis_Connect_Btn->setText(QStringLiteral("Отключить"));
        break;
    }
}

void MainWindow::set_connection_widgets_enabled(bool enabled) {
    ui->Connection_UsbSel_RdBtn->setEnabled(enabled);
    ui->Connection_ComSel_RdBtn->setEnabled(enabled);
    ui->Connection_EthSel_RdBtn->setEnabled(enabled);
    ui->Connection_SettingsField_StkWdg->setEnabled(enabled);
    // There is nothing to list over Ethernet.
    const bool listing = enabled && !ui->Connection_EthSel_RdBtn->isChecked();
    ui->Connection_Refresh_Btn->setEnabled(listing);
    ui->Connection_DeviceList_CmbBx->setEnabled(listing);
}

void MainWindow::flush_log() {
    event_log& log = event_log::instance();
    event_log_entry entry;
    bool written = false;
    while (log.take(entry)) {
        ui->SystemLog_TxtEdt->setTextColor(event_log::level_color(entry.level));
        ui->SystemLog_TxtEdt->insertPlainText(event_log::format_line(entry));
        written = true;
    }
    if (written)
        ui->SystemLog_TxtEdt->ensureCursorVisible();
}

void MainWindow::replace_link(link_base* new_link) {
    delete context.link;
    context.link = new_link;
}

void MainWindow::on_Connection_UsbSel_RdBtn_clicked() {
    if (context.link->type != link_base::usb)
        replace_link(new link_usb);
    ui->Connection_SettingsField_StkWdg->setCurrentIndex(0);
    on_Connection_Refresh_Btn_clicked();
    set_connection_widgets_enabled(context.connection_state == link_context::disconnected);
}

void MainWindow::on_Connection_ComSel_RdBtn_clicked() {
    ui->Connection_SettingsField_StkWdg->setCurrentIndex(1);
    if (context.link->type != link_base::serial)
        replace_link(new link_com);
    on_Connection_Refresh_Btn_clicked();
    set_connection_widgets_enabled(context.connection_state == link_context::disconnected);
}

void MainWindow::on_Connection_EthSel_RdBtn_clicked() {
    if (context.link->type != link_base::ethernet)
        replace_link(new link_eth);
    ui->Connection_SettingsField_StkWdg->setCurrentIndex(2);
    ui->Connection_DeviceList_CmbBx->clear();
    set_connection_widgets_enabled(context.connection_state == link_context::disconnected);
}

void MainWindow::on_Connection_Refresh_Btn_clicked() {
    QStringList list = context.link->device_list();
    ui->Connection_DeviceList_CmbBx->clear();
    if (list.isEmpty())
        list << QStringLiteral("Устройства не найдены");
    ui->Connection_DeviceList_CmbBx->addItems(list);
}

void MainWindow::on_Connection_Dis_Connect_Btn_clicked() {
    if (context.connection_state == link_context::disconnected)
        connect_device();
    else {
        log_event(QStringLiteral("Отключение..."), 0);
        context.disconnect_requested = 1;
    }
}

void MainWindow::connect_device() {
    link_base* link = context.link;
    if (ui->Connection_ComSel_RdBtn->isChecked()) {
        com_settings settings;
        settings.address = quint8(ui->Connection_ComAddress_SpnBx->value());
        settings.baud_rate = quint32(ui->Connection_Baudrate_SpnBx->value());
        settings.parity = quint8(ui->Connection_Parity_CmbBx->currentIndex());
        settings.stop_bits = quint8(ui->Connection_StopBits_CmbBx->currentIndex());
        link->configure(&settings, int(sizeof settings));
    } else if (ui->Connection_EthSel_RdBtn->isChecked()) {
        eth_settings settings;
        settings.ip[0] = quint8(ui->Connection_Settings_EthIP0_SpnBx->value());
        settings.ip[1] = quint8(ui->Connection_Settings_EthIP1_SpnBx->value());
        settings.ip[2] = quint8(ui->Connection_Settings_EthIP2_SpnBx->value());
        settings.ip[3] = quint8(ui->Connection_Settings_EthIP3_SpnBx->value());
        settings.port = quint16(ui->Connection_Settings_EthPort_SpnBx->value());
        settings.protocol = qint32(ui->Connection_Settings_EthPrototcolType_CmbBx->currentIndex());
        settings.address = quint8(ui->Connection_Settings_EthModbasAddr_SpnBx->value());
        link->configure(&settings, int(sizeof settings));
    } else if (ui->Connection_UsbSel_RdBtn->isChecked()) {
        // A device in firmware-update mode is left to the update program.
        if (ui->Connection_DeviceList_CmbBx->currentText().contains(QLatin1String("prog"),
                                                                    Qt::CaseSensitive)) {
            log_event(QStringLiteral("Выбранное устройство находится в режиме обновления ПО"), 3);
            return;
        }
    }

    const quint8 index = quint8(ui->Connection_DeviceList_CmbBx->currentIndex());

    switch (link->type) {
    case link_base::serial:
        log_event(QStringLiteral("Подключение через rs-485..."), 0);
        break;
    case link_base::ethernet:
        log_event(QStringLiteral("Подключение через ethernet..."), 0);
        break;
    default:
        log_event(QStringLiteral("Подключение через usb..."), 0);
        break;
    }

    if (!link->open(index)) {
        log_event(QStringLiteral("Попытка соединения не удалась"), 3);
        return;
    }

    log_event(QStringLiteral("Соединение установлено"), 2);
    // The first tick a whole interval from now: a TCP connection is still being made.
    if (poll_timer && poll_timer->isActive())
        poll_timer->start();
    context.connection_state = link_context::no_connection;
    context.disconnect_requested = 0;
    context.restart_counters();
    context.start_request();
    context.rx_bytes[0] = 0;

    structure.delete_modules();
    auto* investigator = new Cdevice_invetigator(&context, ui->CtrlSwitch_TabBx, &structure.reserved);
    structure.add_module(investigator);
    investigator->start();
}

void MainWindow::on_ReqInterval_SpnBx_valueChanged(int value) {
    if (poll_timer)
        poll_timer->setInterval(value);
}

void MainWindow::on_CtrlSwitch_TabBx_currentChanged(int) {
    auto* module = module_of_page(ui->CtrlSwitch_TabBx->currentWidget());
    if (!module)
        return;
    const quint8 number = module->get_module_number();
    if (number < structure.modules.size())
        structure.current_module = number;
}
