#include "coefficients.h"

#include <cmath>
#include <limits>

namespace zrb_calc {

namespace {

using wide = unsigned __int128;

constexpr int max_digits = 10;

wide power_of_ten(int e) {
    wide p = 1;
    for (int i = 0; i < e; ++i)
        p *= 10;
    return p;
}

wide gcd(wide x, wide y) {
    while (y != 0) {
        const wide r = x % y;
        x = y;
        y = r;
    }
    return x;
}

} // namespace

qint64 to_hundredths(double value) {
    const double scaled = value * 100.0;
    // Well inside the 64-bit range, so llround is exact and defined.
    if (!(scaled >= 0.0 && scaled < 9.0e18))
        return -1;
    return std::llround(scaled);
}

coefficients compute_coefficients(int axis, int sensor, qint64 param_hundredths, qint64 length_hundredths,
                                  int digits) {
    coefficients c;
    if (digits < 0 || digits > max_digits || param_hundredths <= 0)
        return c;

    // Every case is an exact fraction X * 10^digits / Y of whole numbers, scaled so that no
    // negative power of ten appears. With 64-bit inputs and digits <= 10 it stays below 2^127.
    const wide p = wide(param_hundredths);
    const wide shift = power_of_ten(digits);
    wide num = 0;
    wide den = 0;
    if (axis == 1) {
        // 360 * 10^d / P, with P in hundredths
        num = 36000 * shift;
        den = p;
    } else if (axis == 0 && sensor == 0) {
        // P[µm] * 100 / 10^(5 - d)
        num = p * shift;
        den = 100000;
    } else if (axis == 0 && sensor == 1) {
        // L[µm] * 10^(d - 1) / (P * 100), both values in hundredths
        if (length_hundredths <= 0)
            return c;
        num = wide(length_hundredths) * shift;
        den = 1000 * p;
    } else {
        return c;
    }

    const wide g = gcd(num, den);
    num /= g;
    den /= g;
    constexpr wide limit = wide(std::numeric_limits<qint64>::max());
    if (num > limit || den > limit) {
        c.status = coefficient_status::too_large;
        return c;
    }
    c.status = coefficient_status::ok;
    c.a = qint64(num);
    c.b = qint64(den);
    return c;
}

QString coefficients_text(const coefficients& c) {
    switch (c.status) {
    case coefficient_status::ok:
        return QStringLiteral("A: %1, B: %2").arg(QString::number(c.a), QString::number(c.b));
    case coefficient_status::too_large:
        return QStringLiteral("Ошибка: коэффициенты не помещаются в 64-битное целое");
    case coefficient_status::bad_input:
        break;
    }
    return QStringLiteral("Ошибка: неверные исходные данные");
}

} // namespace zrb_calc
