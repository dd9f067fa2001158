#include "modules/telemetry/module_telemetry_wnd.h"

#include "core/ui/frame_pacer.h"
#include "ui_module_telemetry_wnd.h"

#include <QLCDNumber>
#include <QLabel>

#include <cmath>

namespace {
// Digits large enough to read at a glance from the bench.
constexpr int digit_width = 20;
constexpr int digit_height = 34;
// A display holds at most 99 digits; a longer text would show only its tail.
constexpr int max_digits = 99;
// Past this many digits they narrow rather than widen the tab.
constexpr int max_width_digits = 30;

int display_width(int digits) {
    return digit_width * qMin(digits, max_width_digits) + 8;
}

// The channel's text, or the value in exponent form when the text is longer than a display holds
// (places enough to push a small value past 99 characters).
QString shown_text(qint32 value, quint8 places) {
    const QString text = __zrb_m_telemetry::CZRB_telemetry::value_text(value, places);
    if (text.size() <= max_digits)
        return text;
    return QStringLiteral("%1").arg(double(value) / std::pow(10.0, places), 0, 'e', 5);
}
} // namespace

module_telemetry_wnd::module_telemetry_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                           quint8 module_number, void* owner_data)
    : QWidget(parent), CZRB_telemetry(type_word, context, module_number, owner_data),
      ui(new Ui::module_telemetry_wnd) {
    ui->setupUi(this);
    header = on_off_header(ui->StateTxt, ui->StateChange_Btn, {ui->Channels_GpBx});
}

module_telemetry_wnd::~module_telemetry_wnd() {
    delete ui; // the rows' widgets go with the window
}

void module_telemetry_wnd::rebuild_rows() {
    while (ui->Channels_LO->rowCount() > 0)
        ui->Channels_LO->removeRow(0); // deletes the row's label and display
    lcds.clear();
    captions.clear();
    for (int i = 0; i < channel_count; ++i) {
        auto* lcd = new QLCDNumber(6, ui->Channels_GpBx);
        lcd->setObjectName(QStringLiteral("Channel_%1_LcdNbr").arg(i));
        lcd->setSegmentStyle(QLCDNumber::Flat);
        lcd->setMinimumSize(display_width(lcd->digitCount()), digit_height);
        auto* label =
            new QLabel(QStringLiteral("%1 (%2):").arg(names.value(i), units.value(i)), ui->Channels_GpBx);
        label->setObjectName(QStringLiteral("Channel_%1_TxtLb").arg(i));
        ui->Channels_LO->insertRow(i, label, lcd);
        lcds.append(lcd);
        captions.append(label);
    }
}

void module_telemetry_wnd::gui_update() {
    if (!header.show(state))
        return;
    if (settings_needed == 1)
        return;
    if (ui->Channels_LO->rowCount() != channel_count)
        rebuild_rows();
    for (int i = 0; i < lcds.size(); ++i) {
        const QString text = shown_text(values.value(i), decimals.value(i));
        // Too few digits would show only the text's tail.
        const int digits = qMax(6, text.size());
        if (lcds[i]->digitCount() != digits) {
            lcds[i]->setDigitCount(digits);
            lcds[i]->setMinimumSize(display_width(digits), digit_height);
        }
        frame_pacer::lcd(lcds[i], text);
    }
}

void module_telemetry_wnd::on_StateChange_Btn_clicked() {
    set_state(on_off_header::toggled(state));
}
