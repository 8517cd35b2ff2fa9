// File-mask lists such as "*.xls;*.xlsx" and whether a file name fits one.
// Masks know "*" (any run of characters) and "?" (one character); other
// characters match without regard to case.  Names are UTF-8 and compared
// character by character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One parsed mask.
struct TPartFilterItem {
  std::string UpperMask;
  std::string LowerMask;
  std::int32_t MaskLength = 0;  // in characters, at least 1
};
using TPartFilterList = std::vector<TPartFilterItem>;

// Appends one item per mask of MaskString (masks separated by ";", blanks
// around them trimmed, empty ones skipped); List is not cleared first.
void ParseFilterList(std::string_view MaskString, TPartFilterList& List);

// True when Name fits the mask.
bool MatchFilter(std::string_view Name, const TPartFilterItem& Item);

// True when Name fits one of the masks; an empty list answers Default.
bool MatchFilterList(std::string_view Name, const TPartFilterList& List, bool Default);

// Empties the list.
void FreeFilterList(TPartFilterList& List);
