/*
 * Holds a number as its significant decimal digits plus a magnitude. FromDouble fills these from a
 * double once; rounding and reading then work on the digits without going back to binary. Zero is
 * always the empty digit string with magnitude 0.
 */
#include "DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sheet {

DecimalNumber DecimalNumber::FromDouble(double value) {
  DecimalNumber number;
  value = std::fabs(value);
  if (value == 0.0 || !std::isfinite(value)) return number;
  // "d.dddddddddddddde±x": exactly the 15 significant digits, correctly
  // rounded, as printf's "%.14e" gives them but several times faster (the
  // search formats every number cell once).
  char text[40];
  *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, kSignificantDigits - 1).ptr =
      '\0';
  number.digits_.push_back(text[0]);
  number.digits_.append(text + 2, static_cast<std::size_t>(kSignificantDigits - 1));
  // The exponent begins after the first digit, the point, the 14 fraction digits and the "e":
  // 123.45 prints as "1.23450000000000e+02", which gives magnitude 3.
  number.magnitude_ = std::atoi(text + kSignificantDigits + 2) + 1;
  number.DropTrailingZeros();
  return number;
}

void DecimalNumber::ScaleByPowerOfTen(int power) {
  if (!IsZero()) magnitude_ += power;
}

std::string DecimalNumber::IntegerDigits() const {
  std::string text;
  for (int i = 0; i < magnitude_; ++i) {
    const auto index = static_cast<std::size_t>(i);
    text.push_back(index < digits_.size() ? digits_[index] : '0');
  }
  return text;
}

std::string DecimalNumber::FractionDigits(int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int index = magnitude_ + i;
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < digits_.size();
    text.push_back(inside ? digits_[static_cast<std::size_t>(index)] : '0');
  }
  return text;
}

void DecimalNumber::RoundKeeping(int keep) {
  if (IsZero() || keep >= SignificantDigits()) return;
  if (keep < 0) {
    *this = DecimalNumber{};
    return;
  }
  // The first dropped digit decides: 2.675 (digits "2675", magnitude 1) rounded to two decimals
  // keeps 3 digits and becomes "268".
  const bool up = digits_[static_cast<std::size_t>(keep)] >= '5';
  digits_.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t i = digits_.size();
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    // All the kept digits were nines. So 9.99 to one decimal becomes "1" with magnitude 2, that is
    // 10; and 0.06 to one decimal (keep 0) becomes 0.1.
    if (i == 0) {
      digits_.insert(digits_.begin(), '1');
      ++magnitude_;
    } else {
      ++digits_[i - 1];
    }
  }
  DropTrailingZeros();
  if (digits_.empty()) magnitude_ = 0;
}

void DecimalNumber::DropTrailingZeros() {
  while (!digits_.empty() && digits_.back() == '0') digits_.pop_back();
}

}  // namespace sheet
