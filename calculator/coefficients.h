#pragma once

#include <QString>
#include <QtGlobal>

// Scale coefficients A/B of a sensor axis: one sensor discrete expressed in units of the last shown
// digit (10^-digits mm on a linear axis, 10^-digits degrees on an angular one), in lowest terms.
namespace zrb_calc {

enum class coefficient_status {
    ok,
    too_large, // the reduced A or B does not fit a signed 64-bit integer
    bad_input, // a kind out of range, a non-positive value or digits outside 0..10
};

struct coefficients {
    coefficient_status status = coefficient_status::bad_input;
    qint64 a = 0;
    qint64 b = 0;
};

// The form's values carry at most two decimals; the arithmetic works on whole hundredths.
// Negative, non-finite or out-of-range values give -1.
qint64 to_hundredths(double value);

// axis: 0 linear, 1 angular. sensor (looked at on a linear axis only): 0 linear, 1 angular.
// param_hundredths: discretes per revolution, or for a linear sensor the size of one discrete in µm.
// length_hundredths: travel per revolution in µm (looked at for an angular sensor on a linear axis only).
coefficients compute_coefficients(int axis, int sensor, qint64 param_hundredths, qint64 length_hundredths,
                                  int digits);

// "A: <a>, B: <b>", or a message in place of the numbers when they could not be computed.
QString coefficients_text(const coefficients& c);

} // namespace zrb_calc
