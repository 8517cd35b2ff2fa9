#include "GeneralFormat.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "DecimalNumber.h"

namespace sheet {

namespace {

constexpr int kColumnWidth = 11;
// Below 0.0001 a fixed form would spend most of the width on zeros.
constexpr int kSmallestFixedExponent = -4;

std::string WithoutTrailingZeros(std::string digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string ExponentText(int exponent) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, "0");
  return std::string(exponent < 0 ? "E-" : "E+") + digits;
}

// The fixed form in `width` characters, or "" when it does not fit.
std::string FixedForm(DecimalNumber number, int width) {
  if (number.Magnitude() > width || number.ScientificExponent() < kSmallestFixedExponent) return {};
  const int integerWidth = std::max(number.Magnitude(), 1);
  number.RoundToDecimals(std::max(width - integerWidth - 1, 0));
  if (number.Magnitude() > width) return {};  // rounding carried into one more digit
  std::string integer = number.IntegerDigits();
  if (integer.empty()) integer = "0";
  const std::string fraction = WithoutTrailingZeros(number.FractionDigits(width - integerWidth - 1));
  return fraction.empty() ? integer : integer + "." + fraction;
}

std::string ScientificForm(DecimalNumber number, int width) {
  for (;;) {
    const int exponent = number.ScientificExponent();
    const std::string exponentText = ExponentText(exponent);
    // Whatever the lead digit, the point and the exponent leave.
    const int fractionDigits = std::max(width - 2 - static_cast<int>(exponentText.size()), 0);
    DecimalNumber rounded = number;
    rounded.RoundToSignificant(1 + fractionDigits);
    if (rounded.ScientificExponent() != exponent) {
      number = rounded;  // 9.99999 became 10: the exponent grows, so does its text
      continue;
    }
    rounded.ScaleByPowerOfTen(-exponent);
    const std::string lead = rounded.IntegerDigits();
    const std::string fraction = WithoutTrailingZeros(rounded.FractionDigits(fractionDigits));
    return (fraction.empty() ? lead : lead + "." + fraction) + exponentText;
  }
}

}  // namespace

std::u16string FormatGeneral(double value) {
  const DecimalNumber number = DecimalNumber::FromDouble(value);
  if (number.IsZero()) return u"0";
  const bool negative = value < 0;
  const int width = kColumnWidth - (negative ? 1 : 0);
  std::string text = FixedForm(number, width);
  if (text.empty()) text = ScientificForm(number, width);
  return WidenAscii(negative ? "-" + text : text);
}

}  // namespace sheet
