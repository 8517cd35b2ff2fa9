// What a cell holds, as the application hands it out.
#pragma once

#include <string>

namespace sheet {

struct CellValue {
  enum class Kind { Empty, Number, Text, Boolean, Error };
  Kind kind = Kind::Empty;
  double number = 0;       // Number: the stored value (a date's serial)
  bool shownAsDate = false;  // Number: its format shows a date or time
  std::u16string text;     // Text; Error: the error's text ("#N/A")
  bool boolean = false;
  int errorNumber = 0;     // Error: Excel's error number (2042 for #N/A)
};

// The error numbers of the file's error texts (#NULL! 2000 ... #N/A 2042).
int ErrorNumberOf(std::u16string_view errorText);

// The automation date of a serial of the workbook's date system; nothing
// for serials that no date has (negative, beyond 31 December 9999).
bool OleDateFromSerial(double serial, bool date1904, double& oleDate);
// The serial of an ISO 8601 date and time ("2024-01-31T12:00:00"), as the
// file may store it in a cell of type "d".
bool SerialFromIsoDate(std::string_view text, bool date1904, double& serial);

}  // namespace sheet
