#pragma once

#include "submodules/ethernet_modbus/ethernet_modbus.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QSpinBox;

// The page shared by the four Modbus framings of the Ethernet module: the interface block field by
// field, its read and write, and the error counter. The window keeps no copy: each editor's slot
// writes its field into the model's block and gui_update shows the block again on every tick.
//
// The four windows below derive this first and their model second (moc takes no templates); the
// TCP/IP and UDP/IP pages add the global problem counter and its slot.
class submodule_ethernet_modbus_wnd : public QWidget {
    Q_OBJECT
protected:
    explicit submodule_ethernet_modbus_wnd(QWidget* parent);
    ~submodule_ethernet_modbus_wnd() override;

    // Sets the form up on this window (named `class_name`, the concrete window's class) for
    // `model`, the concrete window's model part; takes the form.
    template <class Form>
    void build(Form* form, const char* class_name, __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus* model);
    // The block and the error counter into the editors.
    void refresh();
    // "Глобальных ошибок: %1" (TCP/IP and UDP/IP pages).
    void show_global_problems(quint16 count);

private slots:
    void on_Ethernet_Settings_Upd_Btn_clicked();
    void on_Ethernet_Settings_Set_Btn_clicked();
    void on_Ethernet_UpdErrCntr_Btn_clicked();
    void on_Ethernet_ResetErrCntr_Btn_clicked();
    void on_Ethernet_Settings_DeviceIP0_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_DeviceIP1_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_DeviceIP2_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_DeviceIP3_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_SubnetMask0_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_SubnetMask1_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_SubnetMask2_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_SubnetMask3_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_GatewayIP0_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_GatewayIP1_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_GatewayIP2_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_GatewayIP3_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC0_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC1_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC2_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC3_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC4_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_MAC5_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_Port_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_ModbusAddress_SpnBx_valueChanged(int value);
    void on_Ethernet_Settings_Retransmit_SpnBx_clicked();

private:
    // The block into the editors (the counters keep their texts until the first refresh).
    void show_settings();

    struct editors {
        QSpinBox* device_ip[4] = {};
        QSpinBox* subnet_mask[4] = {};
        QSpinBox* gateway_ip[4] = {};
        QSpinBox* mac_address[6] = {};
        QSpinBox* port = nullptr;
        QSpinBox* modbus_address = nullptr;
        QCheckBox* relay = nullptr;
        QLabel* errors = nullptr;
        QLabel* global_problems = nullptr; // null on the RTU pages
    };

    __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus* model = nullptr;
    std::shared_ptr<void> form; // the designer form, of either kind
    editors e;
};

class submodule_ethernet_modbus_rtu_tcp_wnd
    : public submodule_ethernet_modbus_wnd,
      public __zrb_sm_ethernet_modbus_rtu_tcp::CZRB_sm_ethernet_modbus_rtu_tcp {
    Q_OBJECT
public:
    submodule_ethernet_modbus_rtu_tcp_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                          quint8 module_number, void* owner_data);
    void gui_update() override { refresh(); }
};

class submodule_ethernet_modbus_tcp_wnd : public submodule_ethernet_modbus_wnd,
                                          public __zrb_sm_ethernet_modbus_tcp::CZRB_sm_ethernet_modbus_tcp {
    Q_OBJECT
public:
    submodule_ethernet_modbus_tcp_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                      quint8 module_number, void* owner_data);
    void gui_update() override;

private slots:
    void on_pushButton_clicked() { request_global_problem_counter(); }
};

class submodule_ethernet_modbus_rtu_udp_wnd
    : public submodule_ethernet_modbus_wnd,
      public __zrb_sm_ethernet_modbus_rtu_udp::CZRB_sm_ethernet_modbus_rtu_udp {
    Q_OBJECT
public:
    submodule_ethernet_modbus_rtu_udp_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                          quint8 module_number, void* owner_data);
    void gui_update() override { refresh(); }
};

class submodule_ethernet_modbus_udp_wnd : public submodule_ethernet_modbus_wnd,
                                          public __zrb_sm_ethernet_modbus_udp::CZRB_sm_ethernet_modbus_udp {
    Q_OBJECT
public:
    submodule_ethernet_modbus_udp_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                      quint8 module_number, void* owner_data);
    void gui_update() override;

private slots:
    void on_pushButton_clicked() { request_global_problem_counter(); }
};
