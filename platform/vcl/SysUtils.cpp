/*
 * Parses a 32-bit integer: TryStrToInt strips blanks, a sign and a hexadecimal prefix, accumulates
 * digits while checking a limit, and StrToIntDef falls back to a default.
 */
#include "SysUtils.h"

namespace vcl {

namespace {

// Answers -1 for a character that is no digit of the base; letters count only in base 16.
int DigitValue(char ch, int base) {
  int digit = -1;
  if (ch >= '0' && ch <= '9') digit = ch - '0';
  else if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
  else if (base == 16 && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
  return digit;
}

// Removes a hexadecimal prefix; answers the base of what follows.
int TakeBase(std::string_view& text) {
  if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    text.remove_prefix(1);
    return 16;
  }
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    return 16;
  }
  return 10;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const int base = TakeBase(text);
  // Nothing left, as for "", "-" or "$", is no number.
  if (text.empty()) return false;
  // Decimal numbers must fit the signed range; hexadecimal ones the
  // unsigned 32 bits, whose pattern then is the value.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t magnitude = 0;
  for (char ch : text) {
    const int digit = DigitValue(ch, base);
    if (digit < 0) return false;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so magnitude stays far below the 64-bit range.
    if (magnitude > limit) return false;
  }
  // Negation wraps in 64 bits and the low 32 bits remain: "-2147483648" gives 0x80000000, the
  // least int32; "-$1" gives 0xFFFFFFFF, which is -1.
  const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
  value = static_cast<std::int32_t>(bits);
  return true;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

}  // namespace vcl
