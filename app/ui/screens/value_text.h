#pragma once
// How the screens write numbers from the vehicle state: the notations the
// labels use, in one place so every screen writes a value the same way.

#include <string>

namespace value_text {

// Fixed notation with the given number of decimals (12.345, 1 -> "12.3").
std::string fixed(double value, int decimals);
// General notation with two significant digits (12.4 -> "12", 3.46 -> "3.5").
std::string two_digits(double value);

} // namespace value_text
