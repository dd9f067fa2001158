#pragma once

#include "core/link_context.h"

#include <QMainWindow>

class QTimer;
class Ui_MainWindow;

// The connection panel, the module tabs, the message log and the poll loop. Owns the link, the
// exchange state every module works through and the list of the connected device's modules.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void set_connection_widgets_enabled(bool enabled);
    // Moves every pending event-log message into the log view, oldest first.
    void flush_log();

    // For tests and measurements that drive the poll tick themselves.
    link_context& get_context() { return context; }
    device_structure& get_structure() { return structure; }
    QTimer* get_poll_timer() const { return poll_timer; }

    // The poll tick's exchange, shared with the window-less test sessions: read the previous
    // answer and hand its records to the modules (not on the first tick after a connect) ...
    static void receive_step(link_context& context);
    // ... then queue the shown module's state (and mode) query and every module's own requests.
    static void queue_step(link_context& context);

public slots:
    // The poll tick: read the previous answer, dispatch it, send the next request, refresh.
    void screen_update();

private slots:
    void on_Connection_UsbSel_RdBtn_clicked();
    void on_Connection_ComSel_RdBtn_clicked();
    void on_Connection_EthSel_RdBtn_clicked();
    void on_Connection_Refresh_Btn_clicked();
    void on_Connection_Dis_Connect_Btn_clicked();
    void on_ReqInterval_SpnBx_valueChanged(int value);
    void on_CtrlSwitch_TabBx_currentChanged(int index);

private:
    static void receive_answer(link_context& context);
    void update_status();
    void replace_link(link_base* new_link);
    void connect_device();

    Ui_MainWindow* ui;
    device_structure structure;
    link_context context;
    QTimer* poll_timer = nullptr;
    // The connection state the state-dependent widgets show; -1 before the first tick.
    qint32 shown_state = -1;
};
