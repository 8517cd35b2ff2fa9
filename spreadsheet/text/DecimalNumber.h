// A non-negative number as the spreadsheet shows it: at most 15 significant
// decimal digits, rounded in decimal, half away from zero.  Rounding the
// binary double directly would show 2.675 as "2.67" (its nearest double lies
// just below); the spreadsheet shows what the user typed, "2.68".
#pragma once

#include <string>
#include <string_view>

namespace sheet {

class DecimalNumber {
 public:
  static constexpr int kSignificantDigits = 15;

  // The magnitude of `value` (its sign is dropped).
  static DecimalNumber FromDouble(double value);

  bool IsZero() const { return digits_.empty(); }
  // The number of digits before the decimal point (0 or less below 1):
  // the value is 0.<digits> x 10^Magnitude().
  int Magnitude() const { return magnitude_; }
  // The exponent of the scientific form d.ddd x 10^n.
  int ScientificExponent() const { return magnitude_ - 1; }
  int SignificantDigits() const { return static_cast<int>(digits_.size()); }

  void RoundToDecimals(int decimals) { RoundKeeping(magnitude_ + decimals); }
  void RoundToSignificant(int digits) { RoundKeeping(digits); }
  // Multiplies by 10^power.
  void ScaleByPowerOfTen(int power);

  // The digits before the point, without leading zeros ("" below 1).
  std::string IntegerDigits() const;
  // Exactly `count` digits after the point (zeros past the last digit).
  std::string FractionDigits(int count) const;

 private:
  void RoundKeeping(int keep);
  void DropTrailingZeros();

  std::string digits_;  // significant digits, the first not zero; empty for zero
  int magnitude_ = 0;
};

// Digits and signs made for display are ASCII; the sheet's text is UTF-16.
inline std::u16string WidenAscii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace sheet
