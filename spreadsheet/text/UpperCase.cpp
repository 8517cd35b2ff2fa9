/*
 * Keeps one table, built on first use from the platform's mapping, of the upper case of each of
 * the 65536 UTF-16 units, plus a sorted list of (upper case, unit) pairs for the units the mapping
 * changes. Every lookup, upper-casing and comparison below reads that one table.
 */
#include "UpperCase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "system/TextCodec.h"

namespace sheet {

namespace {

class UpperCases {
 public:
  // Each unit is mapped once. The changed pairs are sorted with the upper case first, so all units
  // sharing an upper case sit together for equal_range.
  UpperCases() : upper_(kUnits) {
    for (std::size_t unit = 0; unit < kUnits; ++unit) {
      const char16_t ch = static_cast<char16_t>(unit);
      upper_[unit] = win::CharUpper(ch);
      if (upper_[unit] != ch) changed_.emplace_back(upper_[unit], ch);
    }
    std::sort(changed_.begin(), changed_.end());
  }

  const char16_t* Table() const { return upper_.data(); }

  std::u16string UnitsWith(char16_t upper) const {
    std::u16string units;
    // An upper case that maps to itself is one of its own units; the rest come from the changed
    // pairs.
    if (upper_[upper] == upper) units.push_back(upper);
    const auto [first, last] =
        std::equal_range(changed_.begin(), changed_.end(), std::pair{upper, char16_t{0}},
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = first; it != last; ++it) units.push_back(it->second);
    return units;
  }

 private:
  static constexpr std::size_t kUnits = 0x10000;
  std::vector<char16_t> upper_;
  std::vector<std::pair<char16_t, char16_t>> changed_;  // (upper case, unit) where they differ
};

// Function-local static: the language builds it once, on the first call from any thread, and every
// later call shares it.
const UpperCases& Cases() {
  static const UpperCases cases;
  return cases;
}

}  // namespace

const char16_t* UpperCaseTable() { return Cases().Table(); }

std::u16string UnitsWithUpperCase(char16_t upper) { return Cases().UnitsWith(upper); }

std::u16string UpperCased(std::u16string_view text) {
  const char16_t* upper = UpperCaseTable();
  std::u16string result(text);
  for (char16_t& unit : result) unit = upper[unit];
  return result;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // The mapping is one unit to one unit, so texts of different lengths never match.
  if (a.size() != b.size()) return false;
  const char16_t* upper = UpperCaseTable();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper[a[i]] != upper[b[i]]) return false;
  }
  return true;
}

}  // namespace sheet
