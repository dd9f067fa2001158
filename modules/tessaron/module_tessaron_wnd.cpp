/*
 * Shows the Тессарон model on a tab and writes user input straight into it. Lengths move between
 * the model's thousandths of a millimetre and the editors' millimetres by a factor of 1000. On
 * every tick gui_update refreshes the editors from settings and takes back what they show, while
 * each editor's slot writes its value into settings, so Применить sends the block as it stands.
 * The status record becomes one text of gaps, skew, position, mode, machine state, both
 * positioners' results and the set flags. Command buttons call the model's request methods with
 * the values from their editors.
 */
#include "modules/tessaron/module_tessaron_wnd.h"

#include "core/ui/write_back.h"
#include "ui_module_tessaron_wnd.h"

using namespace __zrb_m_custom_zod64_tessaron;

namespace {

// Thousandths of a millimetre as millimetres with 2 decimals (half away from zero), at least 5
// characters wide. Worked on the integer: exact for every 64-bit value.
QString millimetres(bool negative, quint64 thousandths) {
    // Rounds on the magnitude, so halves go away from zero on both signs: 12345 gives 1234
    // hundredths with remainder 5, so 1235 and "12.35"; 12344 gives "12.34".
    quint64 hundredths = thousandths / 10;
    if (thousandths % 10 >= 5)
        ++hundredths;
    QString text = QStringLiteral("%1.%2")
                       .arg(QString::number(hundredths / 100))
                       .arg(uint(hundredths % 100), 2, 10, QLatin1Char('0'));
    // No sign for a value that rounds to zero: −4 thousandths gives 0 hundredths and " 0.00", not
    // "-0.00".
    if (negative && hundredths != 0)
        text.prepend(QLatin1Char('-'));
    return text.rightJustified(5, QLatin1Char(' '));
}

QString millimetres(qint64 thousandths) {
    const bool negative = thousandths < 0;
    // The unsigned subtraction yields the magnitude for every input, INT64_MIN included, whose
    // 2^63 fits a quint64 but not a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(thousandths) : quint64(thousandths);
    return millimetres(negative, magnitude);
}

// Shows field / 1000 and gives back what the editor shows: a finer field comes back rounded to the
// editor's decimals, one outside its range limited.
template <class T> T shown_scaled(QDoubleSpinBox* box, T field) {
    write_back::scaled(box, field, 1000);
    return write_back::scaled_value<T>(box->value(), 1000);
}

const char* const positioner_texts[] = {"позиционирование...",
                                        "поиск референтной метки",
                                        "ручное управление",
                                        "на позиции",
                                        "ошибка позиционирования",
                                        "ошибка датчика",
                                        "наезд на концевик",
                                        "референтная метка не захвачена",
                                        "остановлено пользователем",
                                        "не верное направление движения",
                                        "нет движения",
                                        "внутренняя ошибка"};

// Indexes the twelve-entry table only below 12; any other result code reads "неизвестно".
QString positioner_text(quint8 result) {
    return result < 12 ? QString::fromUtf8(positioner_texts[result]) : QStringLiteral("неизвестно");
}

} // namespace

module_tessaron_wnd::module_tessaron_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                         quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_tessaron(type_word, context, module_number, owner_data),
      ui(new Ui::module_tessaron_wnd) {
    ui->setupUi(this);
    header = on_off_header(ui->StateTxt, ui->StateChange_Btn,
                           {ui->Settings_GpBx, ui->Control_GpBx, ui->Status_GpBx});
    header.keep_button_text();
    // The editors start from the block, so that "Применить" before the first answer sends what
    // they show.
    show_settings();
}

module_tessaron_wnd::~module_tessaron_wnd() {
    delete ui;
}

// Builds the text section by section; the gaps are widened to qint64 once and shared by the four
// length lines.
QString module_tessaron_wnd::status_text(const tessaron_status& s) {
    const qint64 left = s.left_gap;
    const qint64 right = s.right_gap;
    QString t;
    t += QStringLiteral("Левый зазор, мм:\t%1\n").arg(millimetres(left));
    t += QStringLiteral("Правый зазор, мм:\t%1\n").arg(millimetres(right));
    // skew is already a magnitude, so it is formatted as non-negative; mean_position keeps its
    // sign.
    t += QStringLiteral("Перекос, мм:\t%1\n").arg(millimetres(false, skew(left, right)));
    t += QStringLiteral("Позиция, мм:\t%1\n\n").arg(millimetres(mean_position(left, right)));

    t += QStringLiteral("Режим управления:\n");
    // The low three bits must be exactly 1, 2 or 4; any other pattern, such as 0 or 3, reads "не
    // задан".
    switch (s.mode_and_state & 0x07) {
    case 1:
        t += QStringLiteral("ручной\n\n");
        break;
    case 2:
        t += QStringLiteral("ЗОД\n\n");
        break;
    case 4:
        t += QStringLiteral("ПТК\n\n");
        break;
    default:
        t += QStringLiteral("не задан\n\n");
        break;
    }

    static const char* const states[] = {"ввод положения",
                                         "остановлен",
                                         "запуск позиционирования",
                                         "позиционирование",
                                         "завершение позиционирования",
                                         "подготовка к аварийному разведению",
                                         "аварийное разведение"};
    // The top five bits give 0 to 31, of which only 0 to 6 have names; 7 and up read "неизвестно".
    const int machine = s.mode_and_state >> 3;
    t += QStringLiteral("Текущее состояние:\n");
    t += (machine < 7 ? QString::fromUtf8(states[machine]) : QStringLiteral("неизвестно")) +
         QStringLiteral("\n\n");

    t += QStringLiteral("Позиционер левой оси:\n") + positioner_text(s.left_result) + QStringLiteral("\n");
    t +=
        QStringLiteral("Позиционер правой оси:\n") + positioner_text(s.right_result) + QStringLiteral("\n\n");

    struct flag {
        int bit;
        const char* text;
    };
    // Listed in display order, not bit order; each set bit adds its line, so several flags can
    // show at once and with none set the section stays empty.
    static const flag flags[] = {{6, "Позиция левого датчика установлена\n"},
                                 {7, "Позиция правого датчика установлена\n"},
                                 {4, "Настройки системы повреждены\n"},
                                 {5, "Превышен допустимый перекос\n"},
                                 {2, "Ошибка левого датчика\n"},
                                 {3, "Ошибка правого датчика\n"},
                                 {1, "Готов к получению задания\n"},
                                 {0, "Запущен процесс\n"}};
    t += QStringLiteral("Активные статусы:\n");
    for (const flag& f : flags)
        if (s.flags & (1u << f.bit))
            t += QString::fromUtf8(f.text);
    return t;
}

void module_tessaron_wnd::gui_update() {
    if (!header.show(get_state()))
        return;
    // While settings are still awaited, neither the editors nor the status text are refreshed.
    if (settings_needed)
        return;
    show_settings();
    write_back::text(ui->Status_TxtLb, status_text(status));
}

void module_tessaron_wnd::show_settings() {
    // Each field takes back what its editor shows, so what Применить sends matches the screen even
    // when the editor rounded or limited the value.
    settings.max_skew = shown_scaled(ui->Settings_MAxBias_DSpnBx, settings.max_skew);
    settings.max_spread = shown_scaled(ui->MaxAllowedPosition_DSpnBx, settings.max_spread);
    settings.min_spread = shown_scaled(ui->MinAllowedPosition_DSpnBx, settings.min_spread);
    settings.external_increment =
        shown_scaled(ui->Settings_ExtSignalPosInc_DSpnBx, settings.external_increment);
    settings.emergency_position =
        shown_scaled(ui->Settings_EmergensySpace_DSpnBx, settings.emergency_position);
    // The flag is only shown here; its slot sets it to 1 or 0.
    write_back::check(ui->Settings_ESwSEna_ChBx, settings.blind_emergency_allowed != 0);
    settings.blind_emergency_time =
        write_back::spin(ui->Settings_BlindESpacingTime_SpnBx, settings.blind_emergency_time);
}

void module_tessaron_wnd::on_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(get_state()));
}

// Each length slot turns millimetres back into thousandths in the field's own type: quint16 for
// skew and increment, quint32 for the others.
void module_tessaron_wnd::on_Settings_MAxBias_DSpnBx_valueChanged(double value) {
    settings.max_skew = write_back::scaled_value<quint16>(value, 1000);
}

void module_tessaron_wnd::on_Settings_ExtSignalPosInc_DSpnBx_valueChanged(double value) {
    settings.external_increment = write_back::scaled_value<quint16>(value, 1000);
}

void module_tessaron_wnd::on_Settings_EmergensySpace_DSpnBx_valueChanged(double value) {
    settings.emergency_position = write_back::scaled_value<quint32>(value, 1000);
}

void module_tessaron_wnd::on_Settings_ESwSEna_ChBx_clicked(bool checked) {
    settings.blind_emergency_allowed = checked ? 1 : 0;
}

void module_tessaron_wnd::on_Settings_BlindESpacingTime_SpnBx_valueChanged(int value) {
    // The spin box's int reaches the quint32 millisecond field through saturate.
    settings.blind_emergency_time = write_back::saturate<quint32>(value);
}

void module_tessaron_wnd::on_InputPos_Btn_clicked() {
    // An empty side combo reports −1, sent as side 0; the position is rounded to thousandths.
    const int side = ui->InputPosChannel_CmbBx->currentIndex();
    request_input_position(quint8(side < 0 ? 0 : side),
                           write_back::round_scaled(ui->InputPosValue_DSpnBx->value(), 1000));
}

void module_tessaron_wnd::on_Start_Btn_clicked() {
    request_start(write_back::round_scaled(ui->StartPos_DSpnBx->value(), 1000));
}

void module_tessaron_wnd::on_Stop_Btn_clicked() {
    request_stop();
}

void module_tessaron_wnd::on_EmergencyStop_Btn_clicked() {
    request_emergency_spread();
}

void module_tessaron_wnd::on_ClearError_Btn_clicked() {
    // Combo items 0 to 3 map to device codes 0, 1, 5 and 6; any other index, such as −1 for an
    // empty combo, sends 3.
    static const quint8 codes[] = {0, 1, 5, 6};
    const int i = ui->ClrErrorSel_CmbBx->currentIndex();
    request_clear_error(i >= 0 && i < 4 ? codes[i] : 3);
}

void module_tessaron_wnd::on_SwitchToPosInputMode_Btn_clicked() {
    request_position_input_mode();
}

void module_tessaron_wnd::on_SettingsUpd_Btn_clicked() {
    request_settings();
}

void module_tessaron_wnd::on_SettingsSet_Btn_clicked() {
    // Sends the packed 24-byte block as it lies in memory, fields in declaration order.
    set_settings(block_bytes(settings), sizeof settings);
}

void module_tessaron_wnd::on_MaxAllowedPosition_DSpnBx_valueChanged(double value) {
    settings.max_spread = write_back::scaled_value<quint32>(value, 1000);
}

void module_tessaron_wnd::on_MinAllowedPosition_DSpnBx_valueChanged(double value) {
    settings.min_spread = write_back::scaled_value<quint32>(value, 1000);
}
