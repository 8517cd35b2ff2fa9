// A number format code taken apart into its sections and their tokens, the
// shape that the formatter walks.  Parsing never fails: whatever a code holds
// that has no meaning of its own is shown as literal text, the way a
// spreadsheet shows a code it only half understands rather than refusing the
// cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sheet {

enum class FormatTokenKind {
  Literal,          // text shown as it is
  Digit,            // a digit placeholder; `text` holds '0', '#' or '?'
  DecimalPoint,
  Comma,            // thousands separator or scaling, decided by its neighbours
  Percent,
  Exponent,         // "E+" or "E-" as written; `text` holds it
  Slash,            // the bar of a fraction
  TextPlaceholder,  // '@'
  General,          // the word "General" inside a section
  Year,             // `count`: length of the run
  Month,
  Day,
  Hour,
  Minute,
  Second,
  ElapsedHours,     // [h], [hh]: `count` is the least number of digits
  ElapsedMinutes,
  ElapsedSeconds,
  SubSecond,        // the ".0", ".00", ".000" after seconds; `count` digits
  AmPm,             // "AM/PM" or "A/P" as written; `text` holds it
};

struct FormatToken {
  FormatTokenKind kind;
  std::u16string text;
  int count = 0;
};

enum class CompareOp { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct FormatCondition {
  CompareOp op = CompareOp::None;
  double bound = 0.0;

  bool IsSet() const { return op != CompareOp::None; }
  bool Holds(double value) const;
};

struct FormatSection {
  std::vector<FormatToken> tokens;
  FormatCondition condition;
  bool isDate = false;     // shows a date, a time or an elapsed time
  bool hasText = false;    // holds the text placeholder
  bool hasDigits = false;  // holds a digit placeholder (number sections only)
  bool twelveHour = false; // an AM/PM or A/P marker turns hours to 1..12
  int subSecondDigits = 0; // the most fractional-second digits any token shows
};

std::vector<FormatSection> ParseFormatCode(std::u16string_view code);

// The code means the General format as a whole (also an empty code).
bool IsGeneralCode(std::u16string_view code);

}  // namespace sheet
