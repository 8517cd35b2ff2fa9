// The wildcard rules of the spreadsheet's Find: "*" stands for any run of
// characters (also none), "?" for exactly one, and "~" makes the next
// character literal ("~*", "~?", "~~"; a "~" at the very end is itself).
// Characters are UTF-16 units.  Case is ignored unless matchCase, by the
// simple one-to-one case mapping.  These read the pattern for one text;
// a search of many texts reads it once into a WildcardPattern.
#pragma once

#include <string_view>

namespace sheet {

// LookAt part: the pattern matches somewhere in the text.
bool WildcardContains(std::u16string_view text, std::u16string_view what, bool matchCase);
// LookAt whole: the pattern matches the whole text.
bool WildcardEquals(std::u16string_view text, std::u16string_view what, bool matchCase);

}  // namespace sheet
