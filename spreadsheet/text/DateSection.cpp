// Date and time sections: calendar parts, clock parts, elapsed time and
// fractions of a second, with English month and day names whatever the
// machine's locale (the file format's invariant form).
#include <array>
#include <cmath>
#include <string>

#include "DecimalNumber.h"
#include "SectionRender.h"
#include "SerialDate.h"

namespace sheet {

namespace {

using Kind = FormatTokenKind;

// Indexed by month - 1; MonthText cuts its short forms from these names (the first three letters,
// or the first letter).
constexpr std::array<std::u16string_view, 12> kMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<std::u16string_view, 7> kDayNames = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

constexpr long long kSecondsPerDay = 86400;

// The moment a serial number stands for, rounded to the finest unit the
// section shows: whole seconds, or tenths to thousandths of a second.
struct Moment {
  // Whole days after rounding, so this can be one more than the serial's integer part.
  long long day = 0;
  long long totalSeconds = 0;  // since day 0, for elapsed time
  int hour = 0;
  int minute = 0;
  int second = 0;
  long long subSecond = 0;  // in units of 10^-subSecondDigits seconds
};

long long PowerOfTen(int exponent) {
  long long result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// Rounds once, to whole units of the section's finest fraction, and then splits with integer
// division so that carries fall into place. With no sub-second digits, 0.9999999 days is
// llround(86399.99) = 86400 seconds, which is day 1 at 0:00:00 rather than 23:59:60.
Moment MomentOf(double serial, int subSecondDigits) {
  const long long unitsPerSecond = PowerOfTen(subSecondDigits);
  const long long units =
      std::llround(serial * static_cast<double>(kSecondsPerDay * unitsPerSecond));
  Moment moment;
  moment.totalSeconds = units / unitsPerSecond;
  moment.subSecond = units % unitsPerSecond;
  moment.day = moment.totalSeconds / kSecondsPerDay;
  const long long secondOfDay = moment.totalSeconds % kSecondsPerDay;
  moment.hour = static_cast<int>(secondOfDay / 3600);
  moment.minute = static_cast<int>(secondOfDay / 60 % 60);
  moment.second = static_cast<int>(secondOfDay % 60);
  return moment;
}

// Pads with leading zeros up to the width and never cuts: 5 at width 2 is "05", and 2024 at width
// 2 stays "2024".
std::u16string Padded(long long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width - static_cast<int>(digits.size())), '0');
  }
  return WidenAscii(digits);
}

// Counts 1 and 2 give the number, 3 the abbreviation and 5 the initial; 4 or any other count gives
// the full name. The month runs from 1 to 12.
std::u16string MonthText(int month, int count) {
  const std::u16string_view name = kMonthNames[static_cast<std::size_t>(month - 1)];
  switch (count) {
    case 1: return Padded(month, 1);
    case 2: return Padded(month, 2);
    case 3: return std::u16string(name.substr(0, 3));
    case 5: return std::u16string(name.substr(0, 1));
    default: return std::u16string(name);
  }
}

std::u16string DayText(const CivilDate& date, int count) {
  const std::u16string_view name = kDayNames[static_cast<std::size_t>(date.weekday)];
  switch (count) {
    case 1: return Padded(date.day, 1);
    case 2: return Padded(date.day, 2);
    case 3: return std::u16string(name.substr(0, 3));
    default: return std::u16string(name);
  }
}

// One or two letters give the last two digits (2024 gives "24"); three or more give four digits.
std::u16string YearText(int year, int count) {
  return count <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
}

// "AM/PM" and "A/P" show their own letters, in the case written.
std::u16string MarkerText(const std::u16string& marker, int hour) {
  const bool morning = hour < 12;
  // A five-letter marker is "AM/PM" in some case, whose halves start at 0 and 3; otherwise it is
  // "A/P", with its letters at 0 and 2. Hour 12 already counts as the afternoon.
  if (marker.size() == 5) return marker.substr(morning ? 0 : 3, 2);
  return marker.substr(morning ? 0 : 2, 1);
}

int ClockHour(int hour, bool twelveHour) {
  if (!twelveHour) return hour;
  // A twelve-hour clock shows hours 0 and 12 as 12, and hour 13 as 1.
  return hour % 12 == 0 ? 12 : hour % 12;
}

// Pads to the section's finest digits, then cuts to this token's count, so a shorter token
// truncates: 50 thousandths under a one-digit token shows "0".
std::u16string SubSecondText(const Moment& moment, int sectionDigits, int tokenDigits) {
  return Padded(moment.subSecond, sectionDigits).substr(0, static_cast<std::size_t>(tokenDigits));
}

}  // namespace

std::u16string RenderDateSection(const FormatSection& section, double serial, bool date1904) {
  const auto limit = SerialDayLimit(date1904);
  // The negated test also sends NaN to the overflow text; negative serials have no date.
  if (!(serial >= 0) || serial >= static_cast<double>(limit)) return std::u16string(kDateOverflowText);
  const Moment moment = MomentOf(serial, section.subSecondDigits);
  // Checked again because rounding up a serial just below the limit can carry it into the first
  // day past the limit.
  if (moment.day >= limit) return std::u16string(kDateOverflowText);
  const CivilDate date = DateFromSerialDay(moment.day, date1904);

  std::u16string text;
  for (const FormatToken& token : section.tokens) {
    switch (token.kind) {
      case Kind::Year: text += YearText(date.year, token.count); break;
      case Kind::Month: text += MonthText(date.month, token.count); break;
      case Kind::Day: text += DayText(date, token.count); break;
      case Kind::Hour:
        text += Padded(ClockHour(moment.hour, section.twelveHour), token.count >= 2 ? 2 : 1);
        break;
      case Kind::Minute: text += Padded(moment.minute, token.count >= 2 ? 2 : 1); break;
      case Kind::Second: text += Padded(moment.second, token.count >= 2 ? 2 : 1); break;
      // Elapsed parts never wrap at a day: 1.5 days under "[h]" shows 36.
      case Kind::ElapsedHours: text += Padded(moment.totalSeconds / 3600, token.count); break;
      case Kind::ElapsedMinutes: text += Padded(moment.totalSeconds / 60, token.count); break;
      case Kind::ElapsedSeconds: text += Padded(moment.totalSeconds, token.count); break;
      case Kind::SubSecond:
        text += u"." + SubSecondText(moment, section.subSecondDigits, token.count);
        break;
      case Kind::AmPm: text += MarkerText(token.text, moment.hour); break;
      case Kind::Literal: text += token.text; break;
      default: break;
    }
  }
  return text;
}

}  // namespace sheet
