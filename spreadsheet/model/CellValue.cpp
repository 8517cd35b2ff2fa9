/*
 * Maps the file's error texts to Excel's error numbers, and converts between workbook date serials
 * and automation dates. Dates stored as ISO 8601 text in cells of type "d" are also read here. A
 * workbook in the 1904 system is shifted by 1462 days into the 1900 system before any check or
 * conversion. Serials below 61 of the 1900 system are moved by one day in each direction, so the
 * phantom 29 February 1900 is accounted for.
 */
#include "CellValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "automation/Variant.h"

namespace sheet {

namespace {

constexpr std::array<std::pair<std::u16string_view, int>, 10> kErrors = {{
    {u"#NULL!", 2000},
    {u"#DIV/0!", 2007},
    {u"#VALUE!", 2015},
    {u"#REF!", 2023},
    {u"#NAME?", 2029},
    {u"#NUM!", 2036},
    {u"#N/A", 2042},
    {u"#GETTING_DATA", 2043},
    {u"#SPILL!", 2045},
    {u"#CALC!", 2050},
}};

constexpr double kLastSerial1900 = 2958465;  // 31 December 9999
constexpr double kDays1900To1904 = 1462;
// Excel's 1900 system counts a 29 February 1900 that never was: serials
// before 1 March 1900 (61) are one day off the automation dates.
constexpr double kFirstSerialAfterLeapBug = 61;

// Reads exactly `digits` characters; it fails, leaving `pos` unchanged, unless all of them are
// consumed.
bool ReadInt(std::string_view text, std::size_t& pos, std::size_t digits, int& value) {
  if (pos + digits > text.size()) return false;
  const auto result = std::from_chars(text.data() + pos, text.data() + pos + digits, value);
  if (result.ec != std::errc() || result.ptr != text.data() + pos + digits) return false;
  pos += digits;
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char ch) {
  if (pos >= text.size() || text[pos] != ch) return false;
  ++pos;
  return true;
}

}  // namespace

int ErrorNumberOf(std::u16string_view errorText) {
  for (const auto& [text, number] : kErrors) {
    if (text == errorText) return number;
  }
  return 2015;  // an error this application does not know: #VALUE!
}

bool OleDateFromSerial(double serial, bool date1904, double& oleDate) {
  // For example, serial 0 of the 1904 system becomes 1462, so one range check serves both systems.
  if (date1904) serial += kDays1900To1904;
  if (serial < 0 || serial >= kLastSerial1900 + 1) return false;
  // For example, serial 1 (1 January 1900) becomes automation date 2, while 0 and every serial
  // from 61 on stay as they are.
  oleDate = (!date1904 && serial >= 1 && serial < kFirstSerialAfterLeapBug) ? serial + 1 : serial;
  return true;
}

bool SerialFromIsoDate(std::string_view text, bool date1904, double& serial) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadInt(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadInt(text, pos, 2, month) ||
      !Expect(text, pos, '-') || !ReadInt(text, pos, 2, day)) {
    return false;
  }
  double fraction = 0;
  if (pos < text.size() && text[pos] == 'T') {
    ++pos;
    if (!ReadInt(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadInt(text, pos, 2, minute)) {
      return false;
    }
    // Seconds are optional: without a second colon after the minutes, `second` stays 0.
    if (Expect(text, pos, ':') && !ReadInt(text, pos, 2, second)) return false;
    if (pos < text.size() && text[pos] == '.') {
      const std::size_t start = pos;
      ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      // Parsed from the '.', so ".5" gives half a second; a '.' with no digits leaves `fraction`
      // at 0.
      std::from_chars(text.data() + start, text.data() + pos, fraction);
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  double ole = ole::EncodeDate(year, month, day, hour, minute, second) + fraction / 86400.0;
  // The reverse of OleDateFromSerial: automation dates from 2 up to 61 lose a day, so 2 becomes
  // serial 1.
  if (!date1904 && ole < kFirstSerialAfterLeapBug && ole >= 2) ole -= 1;
  serial = date1904 ? ole - kDays1900To1904 : ole;
  return true;
}

}  // namespace sheet
