// The process-wide number format settings: the decimal and thousands
// separators that every conversion of a number to text uses.  They start as
// the user's locale gives them; the plug-in may replace them for the rest of
// the process's life.  Safe to read on any thread while another writes.
#pragma once

namespace win {

struct NumberFormatSettings {
  char16_t decimalSeparator;
  char16_t thousandSeparator;
};

NumberFormatSettings GetNumberFormat();
void SetNumberFormat(NumberFormatSettings settings);
// The separators of the user's locale, whatever the process uses now.
NumberFormatSettings UserLocaleNumberFormat();
// Back to the user's locale (for tests that must not depend on an earlier one).
void ResetNumberFormatToLocale();

}  // namespace win
