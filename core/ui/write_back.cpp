#include "core/ui/write_back.h"

#include "core/ui/frame_pacer.h"

#include <QAbstractButton>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace write_back {

qint64 round_scaled(double value, double scale) {
    // Rounded to the nearest: 1.005 is 1.00499999... in binary, and truncation would give 1004.
    const double whole = std::round(value * scale);
    if (!(whole == whole)) // NaN
        return 0;
    if (whole >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (whole <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

void check(QAbstractButton* box, bool on) {
    if (box->isChecked() != on)
        box->setChecked(on);
}

void text(QLineEdit* edit, const QString& value) {
    if (edit->text() != value)
        edit->setText(value);
}

void text(QLabel* label, const QString& value) {
    if (label->text() != value)
        label->setText(value);
}

void numbered(QComboBox* box, int count) {
    count = qMax(0, count);
    if (box->count() == count)
        return;
    box->clear();
    for (int i = 1; i <= count; ++i)
        box->addItem(QString::number(i));
}

QString int64_text(qint64 value) {
    return QString::number(value);
}

void lcd(QLCDNumber* display, const QString& text) {
    // Displays of values that change on every tick: drawn at a pace a person can read.
    frame_pacer::lcd(display, text);
}

} // namespace write_back
