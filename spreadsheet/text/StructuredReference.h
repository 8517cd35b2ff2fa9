// Structured references: a list's name followed, in brackets, by the parts
// of the list they take ("Sales[Amount]", "Sales[[#This Row],[Unit Price]]",
// "Sales[[#Headers],[#Data],[First]:[Last]]", "[@Amount]" inside the list).
// Column names are text: a "'" escapes "[", "]", "#" and "'" in them, and a
// name with other special characters stands in brackets of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// The special items of a list a reference may name.
enum ListItem : unsigned {
  kAllItem = 1,
  kDataItem = 2,
  kHeadersItem = 4,
  kTotalsItem = 8,
  kThisRowItem = 16,
};

struct ColumnToken {
  // The name as the formula writes it (escapes included, brackets and the
  // blanks round it not): [start, end) of the formula.
  std::size_t start = 0;
  std::size_t end = 0;
  std::u16string name;  // escapes resolved
  bool ownBrackets = false;  // "[[Name]]" or "[#Data],[Name]" rather than "[Name]"
};

struct StructuredReference {
  std::size_t start = 0;  // the list's name, or the "[" when there is none
  std::size_t end = 0;    // after the last "]"
  std::u16string list;    // empty: the list that holds the formula
  unsigned items = 0;     // ListItem bits
  bool atSign = false;    // "[@...]", the shorthand for "[#This Row],"
  std::vector<ColumnToken> columns;  // none, one, or the two ends of a range
};

struct StructuredRead {
  enum class Outcome { None, Malformed, Read };
  Outcome outcome = Outcome::None;
  StructuredReference reference;
  std::size_t problemAt = 0;
  std::string problem;  // why a malformed reference is no reference
};

// The structured reference at `pos`: a name directly followed by "[", or a
// "[" alone.  None when there is no "[" there.
StructuredRead ReadStructuredReference(std::u16string_view formula, std::size_t pos);

// A column name with its escapes, as a reference writes it.
std::u16string EscapedColumnName(std::u16string_view name);
// Whether a reference must put the name in brackets of its own: it holds a
// character with a meaning in formulas (a blank alone needs none).
bool ColumnNeedsOwnBrackets(std::u16string_view name);

// The formula (with its "=") with its structured references as a file keeps
// them: each with its list's name (`hostList` for those without), and
// "[#This Row]," where the formula bar shows "@" ("[@Qty]" in the list
// Sales is "Sales[[#This Row],[Qty]]").  Other readers know no other form.
std::u16string StructuredReferencesInFileForm(std::u16string_view formula, std::u16string_view hostList);

// The formula (with its "=") with every structured reference to the column
// `from` of the list `list` naming `to` instead.  `hostList` is the list
// that holds the formula, which a reference without a list's name means
// (empty when the formula is in no list).  Names compare without regard to
// case; the rest of the formula is kept as it is written.
std::u16string RenameListColumn(std::u16string_view formula, std::u16string_view hostList,
                                std::u16string_view list, std::u16string_view from, std::u16string_view to);

}  // namespace sheet
