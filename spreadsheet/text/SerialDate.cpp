#include "SerialDate.h"

namespace sheet {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back; eras of
// 400 years keep the arithmetic exact for every year from 1 on.
constexpr long long DaysFromCivil(long long year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = year / 400;
  const long long yearOfEra = year - era * 400;
  const int shiftedMonth = month > 2 ? month - 3 : month + 9;  // March first
  const long long dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(long long days) {
  days += 719468;
  const long long era = days / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

constexpr long long kLastDay = DaysFromCivil(9999, 12, 31);
constexpr long long kDay1900 = DaysFromCivil(1899, 12, 31);  // the day before day 1
constexpr long long kDay1904 = DaysFromCivil(1904, 1, 1);
constexpr long long kFictitiousLeapDay = 60;

}  // namespace

long long SerialDayLimit(bool date1904) {
  return date1904 ? kLastDay - kDay1904 + 1 : kLastDay - kDay1900 + 2;
}

CivilDate DateFromSerialDay(long long serialDay, bool date1904) {
  CivilDate date;
  if (date1904) {
    date = CivilFromDays(kDay1904 + serialDay);
    date.weekday = static_cast<int>((serialDay + 5) % 7);  // 1904-01-01 was a Friday
    return date;
  }
  if (serialDay == 0) {
    date = CivilDate{1900, 1, 0, 0};
  } else if (serialDay == kFictitiousLeapDay) {
    date = CivilDate{1900, 2, 29, 0};
  } else {
    date = CivilFromDays(kDay1900 + serialDay - (serialDay > kFictitiousLeapDay ? 1 : 0));
  }
  // Weekdays count on through the day that never was, so the ones before
  // March 1900 are a day off the real calendar, as in the spreadsheet.
  date.weekday = static_cast<int>((serialDay + 6) % 7);
  return date;
}

}  // namespace sheet
