/*
 * Shows the positioner module's tab on top of CZRB_positioner. Its option stack has three pages,
 * cycled by one button: control, module settings and the active submodule's page. gui_update
 * refreshes the header, the mode line and only the page shown. show_settings writes the settings
 * block into the editors and stores back what write_back returns, and each editor's slot writes
 * its value into the block. "Установить" sends the block as it stands, and "Обновить" asks for it
 * again.
 */
#include "modules/positioner/module_positioner_wnd.h"

#include "core/submodule_interface.h"
#include "core/ui/write_back.h"
#include "ui_module_positioner_wnd.h"

#include <iterator>

using namespace __zrb_m_positioner;

namespace {
// These are the option stack's indices; gui_update treats any index other than the last two as the
// control page.
enum page { control_page = 0, settings_page = 1, submodule_page = 2 };

// Narrows a spin box's int to the settings field's type through write_back::saturate.
template <class T> T spin_value(int value) {
    return write_back::saturate<T>(value);
}
} // namespace

module_positioner_wnd::module_positioner_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                             quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_positioner(type_word, context, module_number, owner_data),
      ui(new Ui::module_positioner_wnd), pages(nullptr) {
    ui->setupUi(this);
    header = on_off_header(ui->Positioner_State_Txt, ui->Positioner_StateChange_Btn,
                           {ui->Positioner_OptionFieldName_GpBx, ui->Positioner_ModeChange_Btn,
                            ui->Positioner_ModeSelect_CmbBx});
    // This is built after setupUi, since it takes the stacked widget and the mode selector that
    // setupUi creates.
    pages = submodule_pages(ui->Positioner_Submodule_OptionField_StcWdg, ui->Positioner_ModeSelect_CmbBx);
    // The settings editors start from the block: the page shows it while the module is off and
    // before its first refresh, and "Установить" sends what it shows.
    show_settings();
}

module_positioner_wnd::~module_positioner_wnd() {
    delete ui;
}

void module_positioner_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    pages.add(submodule); // first: a submodule window gets its Qt parent here
    CZRB_module_base::add_submodule(submodule);
}

void module_positioner_wnd::set_title(const QString& title) {
    // gui_update calls this on every refresh, and the title is replaced only when it differs.
    if (ui->Positioner_OptionFieldName_GpBx->title() != title)
        ui->Positioner_OptionFieldName_GpBx->setTitle(title);
}

void module_positioner_wnd::gui_update() {
    if (!header.show(state))
        return;
    // With no submodule, or with an index past the list, the mode line and the submodule page keep
    // what they showed last.
    if (active_submodule < submodules.size())
        write_back::text(
            ui->Positioner_Mode_txt,
            QStringLiteral("Текущее управление:: %1").arg(submodules[active_submodule]->get_name()));

    // Only the page shown is refreshed; the others are brought up to date when they come round.
    switch (ui->Positioner_OptionField_StkWdg->currentIndex()) {
    case settings_page:
        set_title(QStringLiteral("Настройки модуля"));
        // This runs on every refresh while the page is shown, so a block that arrives from the
        // device appears without a click. Edits have already reached the block through the slots,
        // so the editors show them back unchanged.
        show_settings();
        break;
    case submodule_page:
        set_title(QStringLiteral("Настройки подмодуля"));
        if (active_submodule < submodules.size()) {
            pages.show(active_submodule);
            submodules[active_submodule]->gui_update();
        }
        break;
    default:
        set_title(QStringLiteral("Управление"));
        show_status();
        break;
    }
}

void module_positioner_wnd::show_settings() {
    positioner_settings& s = settings;
    s.tolerance = write_back::spin(ui->Positioner_Settings_Tolerance_SpnBx, s.tolerance);
    s.stop_detect_range =
        write_back::spin(ui->Positioner_Settings_StopDetectRange_SpnBx, s.stop_detect_range);
    s.stop_detect_time = write_back::spin(ui->Positioner_Settings_StopDetectTime_SpnBx, s.stop_detect_time);
    s.backlash_timeout = write_back::spin(ui->Positioner_Settings_BacklashTimeout_SpnBx, s.backlash_timeout);
    s.max_speed = write_back::spin(ui->Positioner_Settings_MaxSpeed_SpnBx, s.max_speed);
    s.backlash_speed = write_back::spin(ui->Positioner_Settings_BacklashSpeed_SpnBx_2, s.backlash_speed);
    s.manual_speed = write_back::spin(ui->Positioner_Settings_ManualSpeed_SpnBx, s.manual_speed);
    s.sensor_error_series =
        write_back::spin(ui->Positioner_Settings_SensErrSeries_SpnBx, s.sensor_error_series);
    // A nonzero byte shows as checked; the block bytes themselves are not rewritten here.
    write_back::check(ui->Positioner_Settings_Backlash_ChkBx, s.take_up_backlash != 0);
    write_back::check(ui->Positioner_Settings_AxisSelEna_ChkBx, s.external_signal != 0);
    // A code without an item shows no selection and stays in the block as the device sent it.
    write_back::combo(ui->Positioner_Settings_RefCmd1_Action_CmbBx, s.steps[0].action);
    write_back::combo(ui->Positioner_Settings_RefCmd1_Capture_CmbBx, s.steps[0].capture);
    s.steps[0].speed = write_back::spin(ui->Positioner_Settings_RefCmd1_Speed_SpnBx, s.steps[0].speed);
    write_back::combo(ui->Positioner_Settings_RefCmd2_Action_CmbBx, s.steps[1].action);
    write_back::combo(ui->Positioner_Settings_RefCmd2_Capture_CmbBx, s.steps[1].capture);
    s.steps[1].speed = write_back::spin(ui->Positioner_Settings_RefCmd2_Speed_SpnBx, s.steps[1].speed);
}

void module_positioner_wnd::show_status() {
    // Only 1 reads as right; every other value shows left.
    write_back::text(ui->Positioner_MoveDirection_Txt, direction == 1 ? QStringLiteral("Направление: вправо")
                                                                      : QStringLiteral("Направление: влево"));
    static const char* const results[] = {"Результат: В процессе перемещения...",
                                          "Результат: В процессе поиска реф метки...",
                                          "Результат: В процессе ручного управления...",
                                          "Результат: выполнено",
                                          "Результат: ошибка позиционирования",
                                          "Результат: ошибка датчика",
                                          "Результат: наезд на концевик",
                                          "Результат: референтная метка не захвачена",
                                          "Результат: команда остановки",
                                          "Результат: движение не в том направлении",
                                          "Результат: нет движения",
                                          "Результат: внутренняя ошибка"};
    // Codes outside the tables leave the last text shown.
    if (motion_result < std::size(results))
        write_back::text(ui->Positioner_Result_Txt, QString::fromUtf8(results[motion_result]));
    static const char* const states[] = {"Состояние: остановлено", "Состояние: ожидание сигнала выбора оси",
                                         "Состояние: перемещение", "Состояние: остановка",
                                         "Состояние: торможение"};
    if (motion_state < std::size(states))
        write_back::text(ui->Positioner_Status_Txt, QString::fromUtf8(states[motion_state]));
    // The speed is shown for any value, unlike the two texts above.
    write_back::text(ui->Positioner_Speed_Txt, QStringLiteral("Скорость: %1").arg(speed));
}

void module_positioner_wnd::on_Positioner_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(state));
}

void module_positioner_wnd::on_Positioner_StopCmd_Btn_clicked() {
    stop();
}

void module_positioner_wnd::on_Positioner_RefSearchCmd_Btn_clicked() {
    reference_search();
}

void module_positioner_wnd::on_Positioner_GoToCmd_Btn_clicked() {
    // The spin box's int is widened to qint64 for go_to.
    go_to(qint64(ui->Positioner_GoToPosition_SpnBx->value()));
}

void module_positioner_wnd::on_Positioner_GoToWSpeedCmd_Btn_clicked() {
    // The speed code is the selector's index plus one: the first item sends 1 and the third sends
    // 3, while an empty selector (index -1) sends 0.
    go_to_limited(qint64(ui->Positioner_GoToWSpeedPosition_SpnBx->value()),
                  quint16(ui->Positioner_GoToWSpeedSpeed_CmbBx->currentIndex() + 1));
}

void module_positioner_wnd::on_Positioner_Settings_Tolerance_SpnBx_valueChanged(int value) {
    // Tolerance is the only field narrowed to quint32; the other spin boxes go to quint16.
    settings.tolerance = spin_value<quint32>(value);
}

void module_positioner_wnd::on_Positioner_Settings_SensErrSeries_SpnBx_valueChanged(int value) {
    settings.sensor_error_series = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd1_Action_CmbBx_currentIndexChanged(int index) {
    // from_combo is given the step's current code as well as the index, and its result becomes the
    // step's action.
    settings.steps[0].action = write_back::from_combo(index, settings.steps[0].action);
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd1_Capture_CmbBx_currentIndexChanged(int index) {
    settings.steps[0].capture = write_back::from_combo(index, settings.steps[0].capture);
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd2_Action_CmbBx_currentIndexChanged(int index) {
    settings.steps[1].action = write_back::from_combo(index, settings.steps[1].action);
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd2_Capture_CmbBx_currentIndexChanged(int index) {
    settings.steps[1].capture = write_back::from_combo(index, settings.steps[1].capture);
}

void module_positioner_wnd::on_Positioner_Settings_Upd_Btn_clicked() {
    request_settings();
}

void module_positioner_wnd::on_Positioner_Settings_Set_Btn_clicked() {
    // Sends the whole block as the editors have left it, without reading the device's block first.
    set_settings(block_bytes(settings), sizeof settings);
}

void module_positioner_wnd::on_Positioner_Settings_StopDetectRange_SpnBx_valueChanged(int value) {
    settings.stop_detect_range = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_AxisSelEna_ChkBx_stateChanged(int check_state) {
    // Any nonzero check state, partially checked included, stores 1; unchecked stores 0.
    settings.external_signal = check_state != 0 ? 1 : 0;
}

void module_positioner_wnd::on_Positioner_Settings_StopDetectTime_SpnBx_valueChanged(int value) {
    settings.stop_detect_time = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_ModeChange_Btn_clicked() {
    // The mode number sent is the selector's index.
    set_mode(quint8(ui->Positioner_ModeSelect_CmbBx->currentIndex()));
}

void module_positioner_wnd::on_Positioner_OptionFieldSwitch_Btn_clicked() {
    QStackedWidget* stack = ui->Positioner_OptionField_StkWdg;
    // Steps to the next page and wraps: with three pages, index 2 goes to (2 + 1) % 3 = 0, the
    // control page.
    stack->setCurrentIndex(quint8(stack->currentIndex() + 1) % stack->count());
}

void module_positioner_wnd::on_Positioner_Settings_BacklashSpeed_SpnBx_2_valueChanged(int value) {
    // The backlash speed, like the other speeds, is narrowed to quint16 before it enters the
    // block.
    settings.backlash_speed = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_ManualSpeed_SpnBx_valueChanged(int value) {
    settings.manual_speed = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_Backlash_ChkBx_stateChanged(int check_state) {
    settings.take_up_backlash = check_state != 0 ? 1 : 0;
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd1_Speed_SpnBx_valueChanged(int value) {
    // The speed of the first reference step, kept in steps[0] next to its action and capture
    // codes.
    settings.steps[0].speed = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_RefCmd2_Speed_SpnBx_valueChanged(int value) {
    // The speed of the second reference step, in steps[1].
    settings.steps[1].speed = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_MaxSpeed_SpnBx_valueChanged(int value) {
    settings.max_speed = spin_value<quint16>(value);
}

void module_positioner_wnd::on_Positioner_Settings_BacklashTimeout_SpnBx_valueChanged(int value) {
    // The backlash timeout goes into the block as soon as the spin box changes; nothing reaches
    // the device until the block is sent.
    settings.backlash_timeout = spin_value<quint16>(value);
}
