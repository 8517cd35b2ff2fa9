// What the spreadsheet's Range.Text shows for a value in a number format
// code, the way Excel shows it in a standard-width column, whatever the
// machine's locale: "." and "," as the file format's invariant separators,
// English month and day names.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

std::u16string FormatNumber(double value, std::u16string_view formatCode, bool date1904 = false);
// A text cell under the code's text section ("@"); without one the text
// shows as it is.
std::u16string FormatText(std::u16string_view text, std::u16string_view formatCode);
// FormatText gives every text back as it is.
bool ShowsTextAsWritten(std::u16string_view formatCode);
// The format shows a date or a time.
bool IsDateFormat(std::u16string_view formatCode);
// The code of a built-in format id 0..49 of the file format, in the form
// Excel uses for en-US; empty when the id has none.
std::u16string BuiltinFormatCode(int numFmtId);

}  // namespace sheet
