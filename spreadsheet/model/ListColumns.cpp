/*
 * Derives the names of a list's columns by Excel's rules. Both functions make a base name and hand
 * FirstFree a test over upper-cased names: UniqueColumnName tests against every other column of
 * the list, ColumnsNamedOtherwise against the columns it has already named, from left to right.
 */
#include "ListColumns.h"

#include <unordered_set>

#include "text/UpperCase.h"

namespace sheet {

namespace {

std::u16string Number(std::size_t number) {
  // The digits are ASCII, so widening each char to char16_t gives the same text.
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string BaseName(std::size_t column, std::u16string_view text) {
  // `column` counts from 0, so the third column with an empty text gives "Column3".
  return text.empty() ? u"Column" + Number(column + 1) : std::u16string(text);
}

// The base itself, or the base and the first number from 2, that `taken`
// (upper-cased names) does not hold.
template <typename Taken>
std::u16string FirstFree(const std::u16string& base, const Taken& taken) {
  std::u16string name = base;
  // Base "Sales" with "SALES" and "SALES2" taken gives "Sales3"; the loop ends because `taken`
  // holds only finitely many names.
  for (std::size_t suffix = 2; taken(UpperCased(name)); ++suffix) name = base + Number(suffix);
  return name;
}

}  // namespace

std::u16string UniqueColumnName(const List& list, std::size_t column, std::u16string_view text) {
  std::unordered_set<std::u16string> others;  // upper-cased; a list can have thousands of columns
  for (std::size_t other = 0; other < list.columns.size(); ++other) {
    if (other != column) others.insert(UpperCased(list.ColumnName(other)));
  }
  return FirstFree(BaseName(column, text), [&](const std::u16string& name) { return others.contains(name); });
}

std::vector<std::pair<std::size_t, std::u16string>> ColumnsNamedOtherwise(
    const List& list, const std::function<std::u16string(CellPos)>& headerText) {
  std::vector<std::pair<std::size_t, std::u16string>> renamed;
  if (!list.hasHeaderRow) return renamed;
  std::unordered_set<std::u16string> taken;
  // Stops at the last column or at the area's last column, whichever comes first, so a column
  // beyond the area is not renamed.
  for (std::size_t column = 0;
       column < list.columns.size() && list.area.first.column + static_cast<int>(column) <= list.area.last.column;
       ++column) {
    const CellPos header{list.area.first.row, list.area.first.column + static_cast<int>(column)};
    const std::u16string name =
        FirstFree(BaseName(column, headerText(header)), [&](const std::u16string& n) { return taken.contains(n); });
    // Stored upper-cased, so a later "TOTAL" after "Total" becomes "TOTAL2".
    taken.insert(UpperCased(name));
    // The comparison is exact, so a name that differs only in case is still returned.
    if (name != list.ColumnName(column)) renamed.emplace_back(column, name);
  }
  return renamed;
}

}  // namespace sheet
