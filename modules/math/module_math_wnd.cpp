/*
 * Shows the mathematics module's tab on top of CZRB_math. gui_update refreshes the header, the
 * result selector with the axis counts and the result and status displays. It also redraws the
 * listing when a compile or a settings answer has set listing_pending. The slots edit the shared
 * program, compile formulas into it, and send or request it.
 */
#include "modules/math/module_math_wnd.h"

#include "core/ui/frame_pacer.h"
#include "core/ui/write_back.h"
#include "ui_module_math_wnd.h"

using namespace __zrb_m_math;

module_math_wnd::module_math_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                 quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_math(type_word, context, module_number, owner_data), ui(new Ui::module_math_wnd) {
    ui->setupUi(this);
    header = on_off_header(ui->Mat_State_Txt, ui->Mat_State_Btn,
                           {ui->Mat_FormulaInput_Grp, ui->Mat_Settings_Grp, ui->Mat_ResultCoordinate_LcdNbr,
                            ui->Mat_ResultStatus_LcdNbr});
}

module_math_wnd::~module_math_wnd() {
    delete ui;
}

void module_math_wnd::gui_update() {
    // Until the settings fetch is over, only the header is refreshed.
    if (!header.show(state) || settings_needed == 1)
        return;

    // The selector is refilled, and the axis text rewritten, only when its item count differs from
    // result_count, so an ordinary refresh leaves the selection alone.
    if (ui->Mat_ResultSel_CmbBx->count() != result_count) {
        write_back::numbered(ui->Mat_ResultSel_CmbBx, result_count);
        ui->Mat_ModuleInfo_Txt->setText(
            QStringLiteral("Число осей устройства: %1\nЧисло осей синхронизации: %2")
                .arg(uint(device_axes))
                .arg(uint(sync_axes)));
    }

    frame_pacer::lcd(ui->Mat_ResultStatus_LcdNbr, int(status));
    // Exact: a double would lose the digits of results above 2^53.
    write_back::lcd(ui->Mat_ResultCoordinate_LcdNbr, result);

    if (listing_pending == 1) {
        // The flag is cleared first, so the listing is drawn once per change.
        listing_pending = 0;
        show_listing();
    }
}

void module_math_wnd::show_listing() {
    // The table is indexed by opcode; the null at 5 and any code past the table are skipped. For
    // example, the slot {2, 0, 41} lists as "MUL 0 41" and {9, 0, 0} as "RET".
    static const char* const formats[] = {"ADD %1 %2\n", "SUB %1 %2\n", "MUL %1 %2\n", "DIV %1 %2\n",
                                          "MOD %1 %2\n", nullptr,       "SIN %1\n",    "COS %1\n",
                                          "MOV %1 %2\n", "RET\n"};
    QString code;
    for (const math_instruction& slot : program.instructions) {
        if (slot.opcode >= sizeof formats / sizeof *formats || !formats[slot.opcode])
            continue;
        QString line = QString::fromLatin1(formats[slot.opcode]);
        if (line.contains(QLatin1String("%2")))
            line = line.arg(uint(slot.a)).arg(uint(slot.b));
        else if (line.contains(QLatin1String("%1")))
            line = line.arg(uint(slot.a));
        code += line;
    }
    QString constants;
    for (int i = 0; i < math_constant_count; ++i)
        constants += QStringLiteral("%1: %2\n").arg(i, 2).arg(program.constant(i));

    ui->Mat_FormuleCode_TxtEdt->clear();
    ui->Mat_FormuleCode_TxtEdt->setPlainText(code);
    ui->Mat_FormuleConstants_TxtEdt->clear();
    ui->Mat_FormuleConstants_TxtEdt->setPlainText(constants);
}

void module_math_wnd::on_Mat_State_Btn_clicked() {
    set_state(on_off_header::toggled(state));
}

void module_math_wnd::on_Mat_FormulaConvert_Btn_clicked() {
    const QString text = ui->Mat_FormulaInput_LnEdt->text();
    // toLatin1 turns every character outside Latin-1 into '?', which the compiler refuses.
    if (text.isEmpty() || !compile_formula(text.toLatin1()))
        log(QStringLiteral("не удается конвертировать формулу"), 3);
}

void module_math_wnd::on_Mat_PointPlace_SpnBx_valueChanged(int value) {
    // This changes only the local block until Установить sends it; a conversion made afterwards
    // folds sine and cosine with the new value.
    program.dp = quint8(value);
}

void module_math_wnd::on_Mat_SettingsGet_Btn_clicked() {
    request_settings();
}

void module_math_wnd::on_Mat_SettingsSave_Btn_clicked() {
    apply_settings();
}

void module_math_wnd::on_Mat_ResultSel_CmbBx_currentIndexChanged(int index) {
    if (index >= result_count) {
        // With no results this selects nothing (-1), which the next call ignores.
        ui->Mat_ResultSel_CmbBx->setCurrentIndex(int(result_count) - 1);
        return;
    }
    selected_result = write_back::from_combo(index, selected_result);
}
