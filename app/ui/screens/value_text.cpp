/*
 * Formats doubles as text through snprintf, first clearing the minus sign of a zero.
 */
#include "ui/screens/value_text.h"

#include <cmath>
#include <cstdio>

namespace value_text {

namespace {
// A value that rounds to zero reads 0, never -0.
double without_negative_zero(double value, double smallest_shown) {
    return std::fabs(value) < smallest_shown / 2 ? 0.0 : value;
}
} // namespace

std::string fixed(double value, int decimals) {
    char buffer[64];
    // With one decimal, anything nearer zero than 0.05 becomes 0, so -0.04 gives "0.0".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals,
                  without_negative_zero(value, std::pow(10.0, -decimals)));
    return buffer;
}

std::string two_digits(double value) {
    char buffer[64];
    // Adding 0.0 turns -0.0 into 0.0 and leaves other numbers unchanged.
    std::snprintf(buffer, sizeof buffer, "%.2g", value + 0.0);
    return buffer;
}

} // namespace value_text
