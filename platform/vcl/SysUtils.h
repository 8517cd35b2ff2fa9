// Text-to-integer conversion by the component library's rules, shared by
// TIniFile and the settings code above it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vcl {

// Accepts blanks before the number, one sign, then decimal digits or, after
// "$", "x", "X", "0x" or "0X", up to eight hexadecimal digits (which may
// wrap to a negative value, "$FFFFFFFF" is -1).  Nothing may follow the
// digits.  False, leaving `value` alone, for any other text and for a
// decimal number outside the 32-bit range.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// TryStrToInt, or `defaultValue` when the text is no integer.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

}  // namespace vcl
