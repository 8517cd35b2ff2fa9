/*
 * Keeps the process's decimal and thousands separators packed in one atomic word, seeded from the
 * system locale on the first call of any accessor. Readers unpack it with acquire loads, and
 * writers pack and store it with release.
 */
#include "NumberFormat.h"

#include <QLocale>
#include <atomic>
#include <cstdint>

namespace win {

namespace {

// Both separators in one atomic word, so a reader never sees half a change.
std::uint32_t Pack(NumberFormatSettings s) {
  // Decimal separator in the low 16 bits, thousands in the high: '.' (0x2E) and ',' (0x2C) pack to
  // 0x002C002E.
  return static_cast<std::uint32_t>(s.decimalSeparator) |
         (static_cast<std::uint32_t>(s.thousandSeparator) << 16);
}

NumberFormatSettings FromLocale() {
  const QLocale locale = QLocale::system();
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  // Only the first UTF-16 unit is kept; an empty locale string falls back to '.' or ','.
  return {decimal.isEmpty() ? u'.' : static_cast<char16_t>(decimal.at(0).unicode()),
          group.isEmpty() ? u',' : static_cast<char16_t>(group.at(0).unicode())};
}

std::atomic<std::uint32_t>& Current() {
  static std::atomic<std::uint32_t> current{Pack(FromLocale())};
  return current;
}

}  // namespace

NumberFormatSettings GetNumberFormat() {
  const std::uint32_t packed = Current().load(std::memory_order_acquire);
  return {static_cast<char16_t>(packed & 0xFFFF), static_cast<char16_t>(packed >> 16)};
}

void SetNumberFormat(NumberFormatSettings settings) {
  Current().store(Pack(settings), std::memory_order_release);
}

// Queries the locale afresh and ignores any value set by SetNumberFormat.
NumberFormatSettings UserLocaleNumberFormat() { return FromLocale(); }

void ResetNumberFormatToLocale() { SetNumberFormat(FromLocale()); }

}  // namespace win
