// The simple one-to-one upper-case mapping of UTF-16 units, looked up in a
// table made once: the search compares units in its innermost loops, where
// asking the platform's case mapping would cost more than the rest.
#pragma once

#include <string>

namespace sheet {

// The upper case of every unit, indexed by the unit.
const char16_t* UpperCaseTable();
// Every unit whose upper case is `upper` (none when `upper` is no unit's).
std::u16string UnitsWithUpperCase(char16_t upper);

}  // namespace sheet
