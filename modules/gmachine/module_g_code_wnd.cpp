/*
 * Ties the G-code processor tab's widgets to the CZRB_gmachine state it inherits. gui_update
 * copies the fetched status and settings into labels and editors, and stops early while the on/off
 * header reports the tab hidden or while the settings are still awaited. The slots do the reverse:
 * edits go into `settings`, `temp_param_value` and `program_paths`. The buttons send commands 29,
 * 31, 32, 33 and 40 through execute_command, or call request_settings, set_settings,
 * read_temp_param and write_programs. Program slots follow `program_capacity`, with one file path
 * kept per slot.
 */
#include "modules/gmachine/module_g_code_wnd.h"

#include "core/ui/write_back.h"
#include "ui_module_g_code_wnd.h"

#include <QFile>
#include <QFileDialog>

#include <cstring>
#include <iterator>

using namespace __zrb_m_gmachine;

namespace {

// Maps the device's execution status code to its label line by indexing the table with the code
// itself, so code 0 gives the first line and code 12 the thirteenth.
QString program_state_text(quint8 value) {
    static const char* const texts[] = {
        "Состояние: программа выполнена успешно",
        "Состояние: проверка программы",
        "Состояние: запуск поиска референтной метки",
        "Состояние: ожидание окончания поцесса поиска референтной метки",
        "Состояние: чтение следующего кадра",
        "Состояние: обработка кадра",
        "Состояние: ожидание окончания процесса позиционирования",
        "Состояние: ожидание окончания паузы программы",
        "Состояние: ожидание обмена с внешними в/в",
        "Состояние: ожидание входного сигнала",
        "Состояние: обработка кадра завершена",
        "Состояние: пауза выполнения программы",
        "Состояние: программа аварийно завершена с ошибкой",
        "Состояние: выполнение программы прервано",
        "Состояние: автоматический запуск программы",
        "Состояние: обновление текущей позиции",
        "Состояние: установка смещения",
        "Состояние: ожидание пока смещение установится",
        "Состояние: установка системы координат",
        "Состояние: ожидание пока система координат установится",
    };
    // The table has 20 entries, so any code from 20 to 255 shows the "unknown" line instead of
    // reading past the array.
    return QString::fromUtf8(value < std::size(texts) ? texts[value] : "Состояние: неизвестно");
}

// Empty for values without a text: the label keeps what it shows.
QString program_result_text(quint8 value) {
    // Seven entries, so codes 0 to 6 have a text and every other code returns an empty string.
    static const char* const texts[] = {
        "Результат: успех",
        "Результат: в работе",
        "Результат: ошибка позиционирования",
        "Результат: ошибка соединения",
        "Результат: ошибка в программе",
        "Результат: неверные настройки",
        "Результат: прервано",
    };
    return value < std::size(texts) ? QString::fromUtf8(texts[value]) : QString();
}

// Indexed by the stacked widget's page number in on_GMachine_OptionFieldSwitch_Btn_clicked. A page
// past the third keeps whatever title the group box already shows.
const char* const page_titles[] = {"Управление", "Настройки", "Программа"};

} // namespace

// The header is handed the state label, the toggle button and the four group boxes. gui_update
// asks it about get_state() and does nothing more when it answers false.
module_g_code_wnd::module_g_code_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                     quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_gmachine(type_word, context, module_number, owner_data),
      ui(new Ui::module_g_code_wnd) {
    ui->setupUi(this);
    // The group boxes are passed as a list, so a new group box on the tab has to be added here if
    // it should follow the on/off header.
    header = on_off_header(ui->Gmachine_State_Txt, ui->Gmachine_StateChange_Bt,
                           {ui->Gmachine_Control_GpBx, ui->Gmachine_Program_GpBx, ui->Gmachine_Settings_GpBx,
                            ui->Gmachine_Status_GpBx});
}

module_g_code_wnd::~module_g_code_wnd() {
    delete ui;
}

// Returns the axis record picked in the axis combo box. An index outside 0..5 gives nullptr, and
// every caller skips its work on nullptr. For example, -1 comes back while the combo box is empty.
gmachine_axis* module_g_code_wnd::selected_axis() {
    const int i = ui->Gmachine_Settings_Axis_CmbBx->currentIndex();
    return i >= 0 && i < 6 ? &settings.axes[i] : nullptr;
}

// Builds the command record around the caller's payload pointer rather than a buffer of its own.
// The callers pass arrays on their stack, which live until execute_command returns.
void module_g_code_wnd::command(quint8 code, const quint8* payload, quint8 length) {
    command_data c{code, 0x0F, length, payload};
    execute_command(c);
}

void module_g_code_wnd::gui_update() {
    if (!header.show(get_state()))
        return;
    // While the settings are awaited, the status labels, the slot list and the editors all keep
    // their previous contents.
    if (settings_needed)
        return;

    auto* slot_box = ui->Gmachine_Program_Select_CmbBx;
    // The slot list is rebuilt only when its size differs from the device's slot count.
    // `program_paths` only ever grows, so paths entered for slots beyond a smaller count survive a
    // later, larger one. Each path entry is appended before its item, so the index change raised
    // by the first addItem already finds entry 0.
    if (slot_box->count() != program_capacity) {
        slot_box->clear();
        for (int i = 0; i < program_capacity; ++i) {
            if (program_paths.size() <= i)
                program_paths.append(QString());
            slot_box->addItem(QStringLiteral("%1").arg(i + 1));
        }
        // With a capacity of 0 no slot is selected, and the path slots then do nothing.
        slot_box->setCurrentIndex(program_capacity ? 0 : -1);
    }

    // Only submodule values 0 and 1 have a text; any other value leaves the mode label as it was.
    if (active_submodule == 0)
        write_back::text(ui->Gmachine_Mode_Txt, QStringLiteral("Режим переключения кадров: авто"));
    else if (active_submodule == 1)
        write_back::text(ui->Gmachine_Mode_Txt, QStringLiteral("Режим переключения кадров: вручную"));

    write_back::text(ui->Gmachine_Status_State_Txt, program_state_text(program_state));
    write_back::text(ui->Gmachine_Status_Cycle_Txt, QStringLiteral("Цикл: %1").arg(cycle));
    // The frame text is shown up to its first NUL, or whole when it has none.
    const int nul = frame_text.indexOf('\0');
    const QString frame_line = QString::fromUtf8(frame_text.constData(), nul < 0 ? frame_text.size() : nul);
    write_back::text(ui->Gmachine_Status_Frame_Txt,
                     QStringLiteral("Текущий кадр: %1   %2").arg(frame).arg(frame_line));
    write_back::text(ui->Gmachine_Status_Programm_Txt,
                     QStringLiteral("Текущая программа: %1").arg(program_number));
    const QString result = program_result_text(program_result);
    if (!result.isEmpty())
        write_back::text(ui->Gmachine_Status_Result_Txt, result);

    // Every editor is written from the model on each update, and the value returned is stored back
    // into the model field.
    settings.cycles = write_back::spin(ui->Gmachine_Settings_Cycles_SpnBx, settings.cycles);
    write_back::combo(ui->Gmachine_Settings_RefCap_CmbBx, settings.reference_search);
    write_back::check(ui->Gmachine_Settings_AutoStart_ChkBx, settings.auto_start != 0);
    settings.auto_start_pause =
        write_back::spin(ui->Gmachine_Settings_AutoStartPause_SpnBx, settings.auto_start_pause);
    // Only the axis currently picked in the combo box is shown; the other five keep their values
    // in `settings.axes`.
    if (gmachine_axis* axis = selected_axis()) {
        axis->address = write_back::spin(ui->Gmachine_Settings_AxisAddr_CmbBx, axis->address);
        write_back::combo(ui->Gmachine_Settings_AxisType_CmbBx, axis->type);
    }
    temp_param_value = write_back::spin(ui->Gmachine_TmpParamValue_SpnBx, temp_param_value);
}

// --- slots ----------------------------------------------------------------------------------------

void module_g_code_wnd::on_Gmachine_StateChange_Bt_clicked() {
    set_state(on_off_header::toggled(get_state()));
}

void module_g_code_wnd::on_Gmachine_ModeChange_Btn_clicked() {
    // An empty mode list gives index -1, and no mode change is sent.
    const int index = ui->Gmachine_ModeSel_CmbBx->currentIndex();
    if (index >= 0)
        set_mode(quint8(index));
}

void module_g_code_wnd::on_Gmachine_Settings_Cycles_SpnBx_valueChanged(int value) {
    settings.cycles = quint16(value);
}

// Nothing to do here: the next gui_update reads the newly picked axis through selected_axis and
// fills the address and type editors from it.
void module_g_code_wnd::on_Gmachine_Settings_Axis_CmbBx_currentIndexChanged(int) {}

void module_g_code_wnd::on_Gmachine_Settings_Upd_Btn_clicked() {
    request_settings();
}

void module_g_code_wnd::on_Gmachine_Settings_Set_Btn_clicked() {
    // Sends the raw bytes of the packed settings structure. pack(1) and the 32-byte wire check
    // make the memory layout the device's layout, so the field order in `gmachine_settings` must
    // not change.
    set_settings(reinterpret_cast<const quint8*>(&settings), sizeof settings);
}

// Reads in 4096-byte pieces, each no longer than what is still allowed. The loop stops at the
// first NUL (which is left out), at the end of the file, on a read error, or on reaching `limit`.
// With limit 1001 and a 5000-byte file without NUL, it reads exactly 1001 bytes, one more than the
// memory takes. A read error part way through still returns true with the bytes read so far.
bool module_g_code_wnd::read_program_file(const QString& path, qint64 limit, QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Never more than one byte past what the memory could take: a larger file is refused by its
    // size all the same, and a huge one is never read whole.
    text.clear();
    char buffer[4096];
    while (text.size() < limit) {
        const qint64 n = file.read(buffer, qMin<qint64>(sizeof buffer, limit - text.size()));
        if (n <= 0)
            break;
        const char* nul = static_cast<const char*>(std::memchr(buffer, 0, size_t(n)));
        if (nul) {
            text.append(buffer, int(nul - buffer));
            break;
        }
        text.append(buffer, int(n));
    }
    return true;
}

void module_g_code_wnd::on_Gmachine_Program_Write_Btn_clicked() {
    // Allowing one byte over the maximum lets an oversized file be told apart from one that fits
    // exactly. While the geometry is unknown the maximum is 0, so at most 1 byte is read per file.
    const qint64 limit = qint64(max_program_length()) + 1;
    QVector<QByteArray> texts;
    // A slot without a path contributes an empty text. A single file that cannot be opened stops
    // the whole write before anything is sent.
    for (int i = 0; i < program_capacity; ++i) {
        const QString path = i < program_paths.size() ? program_paths.at(i) : QString();
        QByteArray text;
        if (!path.isEmpty() && !read_program_file(path, limit, text)) {
            log(QStringLiteral("невозможно открыть один из указанных файлов программ"), 3);
            return;
        }
        texts.append(text);
    }
    // The result is not checked here, because a refused write is logged by write_programs itself.
    write_programs(texts);
}

void module_g_code_wnd::on_Gmachine_Control_Start_Btn_clicked() {
    // Command 29 without a payload starts the program; the next slot sends the same command with a
    // cycle count.
    command(29);
}

void module_g_code_wnd::on_Gmachine_Control_Start_N_Btn_clicked() {
    const quint16 n = quint16(ui->Gmachine_Control_Cycles_SpnBx->value());
    // The cycle count goes little-endian: 300 becomes {0x2C, 0x01}.
    const quint8 payload[2] = {quint8(n & 0xFF), quint8(n >> 8)};
    command(29, payload, 2);
}

void module_g_code_wnd::on_Gmachine_Control_Stop_Btn_clicked() {
    command(31);
}

void module_g_code_wnd::on_Gmachine_Control_Pause_Btn_clicked() {
    command(32);
}

void module_g_code_wnd::on_Gmachine_Control_NextFrame_Btn_clicked() {
    command(33);
}

void module_g_code_wnd::on_Gmachine_Settings_RefCap_CmbBx_currentIndexChanged(int index) {
    settings.reference_search = write_back::from_combo(index, settings.reference_search);
}

void module_g_code_wnd::on_Gmachine_Settings_AutoStart_ChkBx_stateChanged(int state) {
    // Any non-zero check state, partially checked included, is stored as 1.
    settings.auto_start = state != 0 ? 1 : 0;
}

void module_g_code_wnd::on_Gmachine_Settings_AutoStartPause_SpnBx_valueChanged(int value) {
    settings.auto_start_pause = quint16(value);
}

void module_g_code_wnd::on_Gmachine_Settings_AxisType_CmbBx_currentIndexChanged(int index) {
    if (gmachine_axis* axis = selected_axis())
        axis->type = write_back::from_combo(index, axis->type);
}

void module_g_code_wnd::on_Gmachine_Settings_AxisAddr_CmbBx_valueChanged(int value) {
    if (gmachine_axis* axis = selected_axis())
        axis->address = quint8(value);
}

void module_g_code_wnd::on_Gmachine_TmpParamValue_SpnBx_valueChanged(int value) {
    temp_param_value = value;
}

void module_g_code_wnd::on_Gmachine_TmpParamSet_Btn_clicked() {
    // Payload of five bytes: the parameter number, then the value low byte first. A negative value
    // goes out in two's complement, so -2 is sent as FE FF FF FF.
    const quint32 v = quint32(temp_param_value);
    const quint8 payload[5] = {quint8(ui->Gmachine_TmpParamN_SpinBx->value()), quint8(v), quint8(v >> 8),
                               quint8(v >> 16), quint8(v >> 24)};
    command(40, payload, 5);
}

void module_g_code_wnd::on_Gmachine_TmpParamUpd_Btn_clicked() {
    read_temp_param(quint8(ui->Gmachine_TmpParamN_SpinBx->value()));
}

void module_g_code_wnd::on_GMachine_OptionFieldSwitch_Btn_clicked() {
    auto* stack = ui->GMachine_OptionsFields_StcWdg;
    // Pages wrap around: with three pages the button steps through 0, 1, 2 and back to 0.
    const int page = (stack->currentIndex() + 1) % stack->count();
    stack->setCurrentIndex(page);
    if (page >= 0 && page < int(std::size(page_titles)))
        ui->Gmachine_OptionFieldName_GpBx->setTitle(QString::fromUtf8(page_titles[page]));
}

void module_g_code_wnd::on_Gmachine_TmpParamN_SpinBx_valueChanged(int value) {
    // Clamps the parameter number to the last valid one, count - 1, or to 0 when the count is 0.
    // The setValue call re-enters this slot once with a value that passes, or does not re-enter at
    // all when the value is already 0.
    if (value >= temp_param_count)
        ui->Gmachine_TmpParamN_SpinBx->setValue(temp_param_count > 0 ? temp_param_count - 1 : 0);
}

void module_g_code_wnd::on_Gmachine_Program_Select_CmbBx_currentIndexChanged(int index) {
    if (index < 0)
        return;
    // An index past the slot count snaps back to the last slot, or to -1 when there are no slots.
    if (index >= program_capacity) {
        ui->Gmachine_Program_Select_CmbBx->setCurrentIndex(program_capacity - 1);
        return;
    }
    // Setting the text raises textChanged, which writes the same path back into its entry.
    if (index < program_paths.size())
        ui->Gmachine_Program_Path_LnEdt->setText(program_paths.at(index));
}

void module_g_code_wnd::on_Gmachine_Program_Path_LnEdt_textChanged(const QString& text) {
    const int index = ui->Gmachine_Program_Select_CmbBx->currentIndex();
    // Edits are stored only for a slot that already has an entry in `program_paths`.
    if (index >= 0 && index < program_paths.size())
        program_paths[index] = text;
}

void module_g_code_wnd::on_Gmachine_Program_PathSelect_Btn_pressed() {
    // A cancelled dialog returns an empty path, which clears the slot's path, so that slot is then
    // written as an empty program.
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QString(), tr("GCode (*.txt)"));
    ui->Gmachine_Program_Path_LnEdt->setText(path);
}
