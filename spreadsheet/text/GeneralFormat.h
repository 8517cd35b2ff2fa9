// The General number format as a standard-width column shows it.
#pragma once

#include <string>

namespace sheet {

// At most 11 characters: whole numbers that fit show whole; others are
// rounded to fit, and switch to the scientific form ("1.23457E+11",
// "1E-10") when the value is too large or too small for the fixed form.
// No trailing zeros; "." as the decimal point.
std::u16string FormatGeneral(double value);

}  // namespace sheet
