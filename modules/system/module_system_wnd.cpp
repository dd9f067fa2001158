/*
 * Joins the system module's model to its tab. gui_update shows the run state and refreshes the
 * cycle-time editor, and show_device_info builds a text from the copied device description and the
 * live module list. The spin box writes cycle_time on every edit, but only "Установить"
 * (apply_settings) sends it, and "Обновить" asks the device for it. The firmware button checks the
 * program file, then checks for packet room, then starts the program, then queues the programming
 * request, and finally flags the link for disconnection; each failed step logs at level 3 and
 * stops there.
 */
#include "modules/system/module_system_wnd.h"

#include "core/companion.h"
#include "core/event_log.h"
#include "core/ui/write_back.h"
#include "ui_module_system_wnd.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A tenth-based number ("12" is version 1.2).
QString tenths(int value) {
    // One decimal place from a tenth-based integer, e.g. 12 gives "1.2", 7 gives "0.7", 105 gives
    // "10.5".
    return QString::number(value / 10.0, 'f', 1);
}

} // namespace

module_system_wnd::module_system_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                     quint8 module_number, const device_info* info, void* owner_data)
    : QWidget(parent), CZRB_system(type_word, context, module_number, info, owner_data),
      ui(new Ui_module_system_wnd) {
    // Must come before show_settings, which writes into the spin box created here.
    ui->setupUi(this);
    // The editors start from the block, so that "Установить" before the first answer sends what they
    // show.
    show_settings();
}

module_system_wnd::~module_system_wnd() {
    delete ui;
}

// A function-local static, so every window of this class shares one folder; it starts empty until
// set_flasher_folder is called.
QString& module_system_wnd::flasher_folder() {
    static QString folder;
    return folder;
}

void module_system_wnd::set_flasher_folder(const QString& folder) {
    flasher_folder() = folder;
}

// Codes not listed here fall through to the generic "неизвестное устройство" text.
QString module_system_wnd::model_name(quint16 model_code) {
    switch (model_code) {
    case 41:
        return QStringLiteral("ЗОД-41М");
    case 27:
        return QStringLiteral("ЗОД-27");
    case 64:
        return QStringLiteral("ЗОД-64");
    case 33:
        return QStringLiteral("ЗОД-33");
    case 1072:
        return QStringLiteral("ЗОД-72-03К");
    case 1033:
        return QStringLiteral("ЗОД-33Д");
    case 2072:
        return QStringLiteral("ЗОД-72-03П");
    case 2033:
        return QStringLiteral("ЗОД-33П");
    default:
        return QStringLiteral("неизвестное устройство");
    }
}

void module_system_wnd::gui_update() {
    // States other than 0, 2 and 3, including 1 which the reboot button sets, leave the previous
    // status text in place.
    switch (get_state()) {
    case 0:
        ui->System_Status_Txt->setText(tr("Состояние: нормально запущен"));
        break;
    case 2:
        ui->System_Status_Txt->setText(tr("Состояние: настройки повреждены"));
        break;
    case 3:
        ui->System_Status_Txt->setText(tr("Состояние: режим программирования"));
        break;
    default:
        break;
    }
    // Runs on every update, so a cycle time that arrived from the device reaches the editor.
    show_settings();
}

void module_system_wnd::show_settings() {
    // A device value outside the box's range comes back into the model limited to it.
    cycle_time = write_back::spin(ui->System_Settings_ProcessTime_SpnBx, cycle_time);
}

void module_system_wnd::show_device_info() {
    // A nonzero first version part selects the three-part form, e.g. {2,1,5} gives "2.1.5 (text)";
    // otherwise the tenth-based software_version is shown, e.g. 12 gives "1.2".
    const QString software = info.version[0] != 0 ? QStringLiteral("%1.%2.%3 (%4)")
                                                        .arg(info.version[0])
                                                        .arg(info.version[1])
                                                        .arg(info.version[2])
                                                        .arg(device_info::text(info.version_text))
                                                  : tenths(info.software_version);
    QString text = model_name(info.model_code) +
                   QStringLiteral("\nСерийный номер: %1\nМодификация: %2\nАппаратная версия: %3\n"
                                  "Программная версия: %4\n\n")
                       .arg(device_info::text(info.serial), device_info::text(info.modification),
                            tenths(info.hardware_version), software);
    text += QStringLiteral("Модули:\n");
    // Without a context or a device only the "Модули:" heading is shown.
    if (context && context->device) {
        // The last entry is discovery itself.
        const auto& modules = context->device->modules;
        // The loop stops before the last entry and at the first null entry; with four entries,
        // indexes 0 to 2 are listed.
        for (int i = 0; i + 1 < modules.size() && modules[i]; ++i) {
            __zrb_module::CZRB_module_interface* m = modules[i];
            // Only the high byte of the version word is shown, in tenths, e.g. 0x0C00 >> 8 = 12
            // gives "1.2".
            text += m->get_name() + QStringLiteral("  %1\n").arg(tenths(m->get_version() >> 8));
            const quint8 count = m->get_submodule_count();
            for (quint8 j = 0; j < count; ++j)
                text += QStringLiteral("   %1  %2\n")
                            .arg(m->get_submodule_name(j), tenths(m->get_submodule_version(j) >> 8));
        }
    }
    ui->System_Info_Txt->clear();
    ui->System_Info_Txt->setPlainText(text);
}

void module_system_wnd::on_System_Reboot_Btn_clicked() {
    set_state(1);
}

// The device is put into programming mode only once the flashing program runs: a device left in
// that mode with nothing to flash it would stay out of work.
void module_system_wnd::on_System_FirmwareUpd_clicked() {
    const QString folder = flasher_folder();
    const QString program = companion::path(flasher_program(), folder);
    // Nothing has been sent yet, so a missing program leaves the device in normal work.
    if (!QFileInfo(program).isFile()) {
        log_event(QStringLiteral("Программа прошивки не найдена: %1").arg(QDir::toNativeSeparators(program)),
                  3);
        return;
    }
    // Checked before the program starts, so that the program is not left running when the request
    // cannot be queued.
    if (!programming_request_fits()) {
        log_event(QStringLiteral("Перевод устройства в режим программирования отложен, т.к. буфер связи "
                                 "переполнен"),
                  3);
        return;
    }
    QString why;
    // A failed start returns before anything is queued; why carries the reason into the log.
    if (!companion::start_detached(flasher_program(), &why, folder)) {
        log_event(QStringLiteral("Не удалось запустить программу прошивки: %1").arg(why), 3);
        return;
    }
    // Nothing runs between the check above and this: the request goes into this packet.
    if (!enter_programming_mode()) {
        log_event(QStringLiteral("Перевод устройства в режим программирования отложен, т.к. буфер связи "
                                 "переполнен"),
                  3);
        return;
    }
    // Only reached once the request is queued; without a context no disconnect is flagged.
    log_event(QStringLiteral("Отключение..."), 0);
    if (context)
        context->disconnect_requested = 1;
}

void module_system_wnd::on_System_Settings_Save_Btn_clicked() {
    // Only the command is set; the request carries no payload.
    command_data cmd;
    cmd.command = command_save_all;
    execute_command(cmd);
}

void module_system_wnd::on_System_Setting_Load_Btn_clicked() {
    command_data cmd;
    cmd.command = command_load_all;
    execute_command(cmd);
}

void module_system_wnd::on_System_Settings_PCSave_Btn_clicked() {
    log_event(QStringLiteral("Данная опция будет доступна в следующих версиях программы"), 1);
}

void module_system_wnd::on_System_Settings_PCLoad_Btn_clicked() {
    // Both PC buttons show the same level-1 notice.
    on_System_Settings_PCSave_Btn_clicked();
}

void module_system_wnd::on_System_Settings_ProcessTime_SpnBx_valueChanged(int value) {
    // Only updates the model; the device sees the value when the set button calls apply_settings.
    cycle_time = quint16(value);
}

void module_system_wnd::on_System_Settings_upd_Btn_clicked() {
    request_settings();
}

void module_system_wnd::on_System_Settings_set_Btn_clicked() {
    apply_settings();
}
