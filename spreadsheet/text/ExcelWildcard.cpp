#include "ExcelWildcard.h"

#include <vector>

#include "system/TextCodec.h"

namespace sheet {

namespace {

enum class Piece { AnyRun, AnyOne, Literal };

struct PatternUnit {
  Piece piece;
  char16_t ch = 0;
};

// `anywhere` puts the pattern between two "*": a match somewhere inside.
std::vector<PatternUnit> ParsePattern(std::u16string_view what, bool anywhere) {
  std::vector<PatternUnit> units;
  if (anywhere) units.push_back({Piece::AnyRun});
  for (std::size_t i = 0; i < what.size(); ++i) {
    const char16_t ch = what[i];
    if (ch == u'~' && i + 1 < what.size()) {
      units.push_back({Piece::Literal, what[++i]});
    } else if (ch == u'*') {
      if (units.empty() || units.back().piece != Piece::AnyRun) units.push_back({Piece::AnyRun});
    } else if (ch == u'?') {
      units.push_back({Piece::AnyOne});
    } else {
      units.push_back({Piece::Literal, ch});
    }
  }
  if (anywhere) units.push_back({Piece::AnyRun});
  return units;
}

bool SameUnit(char16_t a, char16_t b, bool matchCase) {
  if (a == b) return true;
  return !matchCase && win::CharUpper(a) == win::CharUpper(b);
}

bool UnitMatches(const PatternUnit& unit, char16_t ch, bool matchCase) {
  return unit.piece == Piece::AnyOne || SameUnit(unit.ch, ch, matchCase);
}

// Greedy matching with a return to the last "*": each "*" only ever grows,
// so the work stays within text length times pattern length.
bool MatchWhole(std::u16string_view text, const std::vector<PatternUnit>& pattern, bool matchCase) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starPattern = pattern.size();  // none yet
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].piece == Piece::AnyRun) {
      starPattern = p++;
      starText = t;
    } else if (p < pattern.size() && UnitMatches(pattern[p], text[t], matchCase)) {
      ++p;
      ++t;
    } else if (starPattern < pattern.size()) {
      p = starPattern + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p].piece == Piece::AnyRun) ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardEquals(std::u16string_view text, std::u16string_view what, bool matchCase) {
  return MatchWhole(text, ParsePattern(what, false), matchCase);
}

bool WildcardContains(std::u16string_view text, std::u16string_view what, bool matchCase) {
  return MatchWhole(text, ParsePattern(what, true), matchCase);
}

}  // namespace sheet
