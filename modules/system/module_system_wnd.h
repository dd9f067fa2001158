#pragma once

#include "modules/system/system.h"

#include <QString>
#include <QWidget>

class Ui_module_system_wnd;

// The system module's tab: run state, device description, cycle time, reboot, storing and loading
// all settings in the device, and the start of a firmware update.
class module_system_wnd : public QWidget, public __zrb_m_system::CZRB_system {
    Q_OBJECT
public:
    module_system_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                      const device_info* info, void* owner_data);
    ~module_system_wnd() override;
    module_system_wnd(const module_system_wnd&) = delete;
    module_system_wnd& operator=(const module_system_wnd&) = delete;

    void gui_update() override;
    // Fills System_Info_Txt: model, serial number, modification, versions and every module of the
    // device with its submodules.
    void show_device_info();

    // The name shown for a device model code.
    static QString model_name(quint16 model_code);
    // The firmware-update program's file name, without the platform suffix.
    static QString flasher_program() { return QStringLiteral("Ostrevin"); }
    // Where the firmware-update program is looked for; empty: beside the running program.
    static void set_flasher_folder(const QString& folder);

private slots:
    void on_System_Reboot_Btn_clicked();
    void on_System_FirmwareUpd_clicked();
    void on_System_Settings_Save_Btn_clicked();
    void on_System_Setting_Load_Btn_clicked();
    void on_System_Settings_PCSave_Btn_clicked();
    void on_System_Settings_PCLoad_Btn_clicked();
    void on_System_Settings_ProcessTime_SpnBx_valueChanged(int value);
    void on_System_Settings_upd_Btn_clicked();
    void on_System_Settings_set_Btn_clicked();

private:
    static QString& flasher_folder();
    // The cycle time into its spin box.
    void show_settings();

    Ui_module_system_wnd* ui;
};
