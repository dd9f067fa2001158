#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>
#include <cstddef>
#include <limits>
#include <type_traits>

class QAbstractButton;
class QLCDNumber;
class QLabel;
class QLineEdit;

// gui_update writes the model's values into the editors on every tick; the editors' change slots
// write into the model. These helpers keep the rules every window shares:
// - the editor shows the model's value; a value outside the editor's range comes back into the
//   model limited to that range, always (whatever the editor showed before);
// - setting an editor to the value it shows emits nothing;
// - a combo with no item for the device's code shows no selection and leaves the field as sent;
// - a line edit is set only when its text differs (the cursor stays where the user types);
// - scaled decimals are rounded, never truncated (1.005 × 1000 gives 1005).
//
//   cycle_time = write_back::spin(ui->System_Settings_ProcessTime_SpnBx, cycle_time);
//   write_back::combo(ui->Zone_Settings_Gsys_CmbBx, zone.system, 1);       // index = value − 1
//   s.max_bias = write_back::scaled(ui->Settings_MAxBias_DSpnBx, s.max_bias, 1000);
//   slot: s.max_bias = write_back::scaled_value<quint16>(value, 1000);
//   slot: zone.system = write_back::from_combo(index, zone.system, 1);
namespace write_back {

// A value limited to what T holds.
template <class T> T saturate(qint64 v) {
    using L = std::numeric_limits<T>;
    if (std::is_unsigned<T>::value && v < 0)
        return T(0);
    if (v < qint64(L::lowest()))
        return L::lowest();
    if (sizeof(T) >= sizeof(qint64) && std::is_unsigned<T>::value)
        return T(v);
    if (v > qint64(L::max()))
        return L::max();
    return T(v);
}

// The editor's value × scale, rounded half away from zero and limited to what T holds.
qint64 round_scaled(double value, double scale);
template <class T> T scaled_value(double value, double scale) {
    return saturate<T>(round_scaled(value, scale));
}

// Fields are passed and given back by value: blocks are packed structs, whose multi-byte fields
// cannot be bound to references. Assigning the result back is always right:
//   block.filter = write_back::spin(ui->Filter_SpnBx, block.filter);

// Shows the value in the spin box and gives it back limited to the box's range.
template <class T> T spin(QSpinBox* box, T field) {
    static_assert(std::is_integral<T>::value, "an integer field");
    const qint64 value = qint64(field);
    const qint64 shown = qBound(qint64(box->minimum()), value, qint64(box->maximum()));
    if (box->value() != int(shown)) // an equal setValue still redraws the box
        box->setValue(int(shown));
    return shown == value ? field : T(shown);
}

// Shows field / scale; a value outside the range comes back as the limit × scale, rounded.
template <class T> T scaled(QDoubleSpinBox* box, T field, double scale) {
    const double value = double(field) / scale;
    const double shown = qBound(box->minimum(), value, box->maximum());
    if (box->value() != shown)
        box->setValue(shown);
    return shown == value ? field : scaled_value<T>(box->value(), scale);
}

// Shows item field − offset; without such an item no item is selected (the field stays as sent).
template <class T> void combo(QComboBox* box, T field, int offset = 0) {
    const qint64 index = qint64(field) - offset;
    box->setCurrentIndex(index >= 0 && index < box->count() ? int(index) : -1);
}
// What a combo's change slot stores: index + offset, or the field unchanged for no selection (−1).
//   zone.system = write_back::from_combo(index, zone.system, 1);
template <class T> T from_combo(int index, T field, int offset = 0) {
    return index < 0 ? field : saturate<T>(qint64(index) + offset);
}

// Combos whose items stand for codes that are not their indices (frequency divisors, baud rates):
// item i stands for codes[i].
//   static const quint8 freq_codes[] = {1, 2, 4, 5, 8, 10};
//   write_back::code_combo(ui->Freq_CmbBx, block.freq, freq_codes);   // unknown code: combo stays
//   slot: block.freq = write_back::from_code_combo(index, freq_codes, quint8(1));
template <class T, std::size_t N> void code_combo(QComboBox* box, T code, const T (&codes)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == code) {
            if (int(i) < box->count())
                box->setCurrentIndex(int(i));
            return;
        }
}
// The code of item index; an index without a code (also −1) gives `fallback`.
template <class T, std::size_t N> T from_code_combo(int index, const T (&codes)[N], T fallback) {
    return index >= 0 && std::size_t(index) < N ? codes[index] : fallback;
}

void check(QAbstractButton* box, bool on);
void text(QLineEdit* edit, const QString& value);
void text(QLabel* label, const QString& value);
// Items "1" … "count", refilled only when the count changes (a refill loses the selection).
void numbered(QComboBox* box, int count);
// The exact decimal text of a 64-bit value, and an LCD that shows it whole, drawn at most 25 times a
// second (frame_pacer).
QString int64_text(qint64 value);
void lcd(QLCDNumber* display, const QString& text);
inline void lcd(QLCDNumber* display, qint64 value) {
    lcd(display, int64_text(value));
}

} // namespace write_back
