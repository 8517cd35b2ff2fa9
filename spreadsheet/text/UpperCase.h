// The simple one-to-one upper-case mapping of UTF-16 units, looked up in a
// table made once: the search compares units in its innermost loops, where
// asking the platform's case mapping would cost more than the rest.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

// The upper case of every unit, indexed by the unit.
const char16_t* UpperCaseTable();
// Every unit whose upper case is `upper` (none when `upper` is no unit's).
std::u16string UnitsWithUpperCase(char16_t upper);
// The text in upper case, unit by unit.
std::u16string UpperCased(std::u16string_view text);
// Whether two texts are equal without regard to case, as Excel compares
// names (of sheets, lists and their columns).
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace sheet
