// Serial day numbers of the two date systems of a workbook.
//  - 1900: day 1 is 1900-01-01, and day 60 is 1900-02-29, a day the calendar
//    never had; the spreadsheet keeps it so that old files keep their dates,
//    so every day from 61 (1900-03-01) on is one more than the real count.
//    Day 0 shows as "January 0, 1900".
//  - 1904: day 0 is 1904-01-01.
// Both end at 9999-12-31.
#pragma once

namespace sheet {

struct CivilDate {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31, or 0 for the 1900 system's day 0
  int weekday = 0;  // 0 = Sunday
};

// The first day number past 9999-12-31 in the chosen system.
long long SerialDayLimit(bool date1904);

// `serialDay` from 0 up to SerialDayLimit() - 1.
CivilDate DateFromSerialDay(long long serialDay, bool date1904);

}  // namespace sheet
