#include "WildcardPattern.h"

#include <algorithm>

#include "UnitSignature.h"
#include "UpperCase.h"

namespace sheet {

namespace {

// Two units are the same without regard to case when their upper cases are
// (equal units have equal upper cases), so the pattern is upper-cased once
// and each unit of the text is upper-cased as it is compared.
struct FoldCase {
  const char16_t* upper;
  char16_t operator()(char16_t unit) const { return upper[unit]; }
};

struct KeepCase {
  char16_t operator()(char16_t unit) const { return unit; }
};

}  // namespace

WildcardPattern::WildcardPattern(std::u16string_view what, bool matchCase)
    : matchCase_(matchCase), upper_(UpperCaseTable()), whole_(Parse(what, false)), anywhere_(Parse(what, true)) {
  literal_ = std::all_of(whole_.begin(), whole_.end(), [](const Unit& unit) { return unit.piece == Piece::Literal; });
  if (literal_) {
    for (const Unit& unit : whole_) literalText_.push_back(unit.ch);
    if (!matchCase_ && !literalText_.empty()) FindStartForms();
  }
  for (const Unit& unit : whole_) {
    if (unit.piece == Piece::Literal) signature_ |= SignatureBit(upper_[unit.ch]);
  }
}

// `anywhere` puts the pattern between two "*": a match somewhere inside.
WildcardPattern::Units WildcardPattern::Parse(std::u16string_view what, bool anywhere) const {
  Units units;
  const auto literal = [&](char16_t ch) { units.push_back({Piece::Literal, matchCase_ ? ch : upper_[ch]}); };
  if (anywhere) units.push_back({Piece::AnyRun});
  for (std::size_t i = 0; i < what.size(); ++i) {
    const char16_t ch = what[i];
    if (ch == u'~' && i + 1 < what.size()) {
      literal(what[++i]);
    } else if (ch == u'*') {
      if (units.empty() || units.back().piece != Piece::AnyRun) units.push_back({Piece::AnyRun});
    } else if (ch == u'?') {
      units.push_back({Piece::AnyOne});
    } else {
      literal(ch);
    }
  }
  if (anywhere && units.back().piece != Piece::AnyRun) units.push_back({Piece::AnyRun});
  return units;
}

void WildcardPattern::FindStartForms() {
  const std::u16string forms = UnitsWithUpperCase(literalText_[0]);
  if (forms.empty() || forms.size() > startForms_.size()) return;
  for (std::size_t i = 0; i < startForms_.size(); ++i) startForms_[i] = forms[std::min(i, forms.size() - 1)];
  startFormsKnown_ = true;
}

// Greedy matching with a return to the last "*": each "*" only ever grows,
// so the work stays within text length times pattern length.
template <typename Fold>
bool WildcardPattern::MatchWhole(std::u16string_view text, const Units& pattern, Fold fold) const {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starPattern = pattern.size();  // none yet
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].piece == Piece::AnyRun) {
      starPattern = p++;
      starText = t;
    } else if (p < pattern.size() &&
               (pattern[p].piece == Piece::AnyOne || pattern[p].ch == fold(text[t]))) {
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

// `mayStart` tells the units where a match may begin, cheaper than folding
// each unit; the rest of a match is compared unit by unit.
template <typename Fold, typename MayStart>
bool WildcardPattern::ContainsLiteral(std::u16string_view text, Fold fold, MayStart mayStart) const {
  const std::size_t length = literalText_.size();
  if (length == 0) return true;
  if (length > text.size()) return false;
  const std::size_t last = text.size() - length;
  for (std::size_t at = 0; at <= last; ++at) {
    if (!mayStart(text[at])) continue;
    std::size_t i = 1;
    while (i < length && fold(text[at + i]) == literalText_[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

template <typename Fold>
bool WildcardPattern::EqualsLiteral(std::u16string_view text, Fold fold) const {
  if (text.size() != literalText_.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fold(text[i]) != literalText_[i]) return false;
  }
  return true;
}

bool WildcardPattern::Contains(std::u16string_view text) const {
  if (!literal_) {
    return matchCase_ ? MatchWhole(text, anywhere_, KeepCase{}) : MatchWhole(text, anywhere_, FoldCase{upper_});
  }
  if (literalText_.empty()) return true;
  const char16_t first = literalText_[0];
  if (matchCase_) return ContainsLiteral(text, KeepCase{}, [first](char16_t unit) { return unit == first; });
  const FoldCase fold{upper_};
  if (!startFormsKnown_) {
    return ContainsLiteral(text, fold, [fold, first](char16_t unit) { return fold(unit) == first; });
  }
  const auto [a, b, c, d] = startForms_;
  return ContainsLiteral(text, fold, [=](char16_t unit) {
    return (unit == a) | (unit == b) | (unit == c) | (unit == d);
  });
}

bool WildcardPattern::Equals(std::u16string_view text) const {
  if (matchCase_) return literal_ ? EqualsLiteral(text, KeepCase{}) : MatchWhole(text, whole_, KeepCase{});
  const FoldCase fold{upper_};
  return literal_ ? EqualsLiteral(text, fold) : MatchWhole(text, whole_, fold);
}

}  // namespace sheet
