/*
 * Each call compiles the pattern for a single match and then discards it, so a repeated search
 * pays for the compilation every time.
 */
#include "ExcelWildcard.h"

#include "WildcardPattern.h"

namespace sheet {

bool WildcardEquals(std::u16string_view text, std::u16string_view what, bool matchCase) {
  return WildcardPattern(what, matchCase).Equals(text);
}

bool WildcardContains(std::u16string_view text, std::u16string_view what, bool matchCase) {
  return WildcardPattern(what, matchCase).Contains(text);
}

}  // namespace sheet
