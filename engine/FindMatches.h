// The engine's own wildcard matcher: it decides every match in a cell text
// or a hyperlink address.  The pattern language knows "*" (any run of
// characters), "?" (one character) and "~" (the next character is an
// ordinary one; a final "~" matches any one character).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables.h"

// The characters that end a word for sfWholeWord.  The tab, the underscore,
// digits, letters and everything above 0x7E (the no-break space too) are
// not among them.
inline constexpr std::array<char, 34> WordDelimiters = {
    '\r', '\n', ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')',
    '*',  '+',  ',', '-', '.', '/', ':', ';', '<', '=',  '>', '?',
    '@',  ']',  '\\', '[', '^', '`', '}', '|', '{', '~'};

// True when Pos (1-based) lies outside Text or names one of the
// WordDelimiters.
bool IsWordBoundary(std::u16string_view Text, std::int32_t Pos);

// Appends one TMatchPos per match of Pattern in Text, in text order and
// without overlaps; Matches is not cleared first.  Flags is the search
// control word: sfCaseSensitive, sfWholeWord and sfWholeCell count, every
// other bit is ignored.  An empty pattern or text appends nothing.  A text or
// pattern too long for 32-bit positions raises std::length_error.
void FindMatches(std::u16string_view Text, std::u16string_view Pattern, std::uint32_t Flags,
                 TMatchList& Matches);

// The same matches, always found by stepping the pattern's state machine
// through the text one character at a time.  FindMatches takes a faster,
// linear way for a find text without wildcards; this is the reference it is
// checked against.
void FindMatchesStepwise(std::u16string_view Text, std::u16string_view Pattern, std::uint32_t Flags,
                         TMatchList& Matches);

class TLiteralMatcher;

// A pattern read once for the many texts of a search: Run appends what
// FindMatches(Text, Pattern, Flags, Matches) would.
class TFindPattern {
 public:
  TFindPattern(std::u16string_view Pattern, std::uint32_t Flags);
  ~TFindPattern();
  TFindPattern(const TFindPattern&) = delete;
  TFindPattern& operator=(const TFindPattern&) = delete;

  void Run(std::u16string_view Text, TMatchList& Matches) const;

 private:
  std::u16string FPattern;
  std::uint32_t FFlags;
  std::unique_ptr<TLiteralMatcher> FLiteral;  // none when the pattern needs the state machine
};
