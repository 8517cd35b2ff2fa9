#include "WildcardPattern.h"

#include <algorithm>
#include <array>
#include <memory>

#include "system/TextCodec.h"

namespace sheet {

namespace {

// The simple upper-case mapping of every UTF-16 unit, made once: the search
// compares units in its innermost loop, and asking the platform's case
// mapping there would cost more than all the rest of the comparison.
class UpperCaseTable {
 public:
  UpperCaseTable() : upper_(std::make_unique<std::array<char16_t, 0x10000>>()) {
    for (std::size_t unit = 0; unit < upper_->size(); ++unit) {
      (*upper_)[unit] = win::CharUpper(static_cast<char16_t>(unit));
    }
  }
  char16_t operator()(char16_t unit) const { return (*upper_)[unit]; }

 private:
  std::unique_ptr<std::array<char16_t, 0x10000>> upper_;
};

const UpperCaseTable& Upper() {
  static const UpperCaseTable table;
  return table;
}

// Two units are the same without regard to case when their upper cases are
// (equal units have equal upper cases), so the pattern is upper-cased once
// and each unit of the text is upper-cased as it is compared.
struct FoldCase {
  const UpperCaseTable& upper;
  char16_t operator()(char16_t unit) const { return upper(unit); }
};

struct KeepCase {
  char16_t operator()(char16_t unit) const { return unit; }
};

}  // namespace

WildcardPattern::WildcardPattern(std::u16string_view what, bool matchCase)
    : matchCase_(matchCase), whole_(Parse(what, matchCase, false)), anywhere_(Parse(what, matchCase, true)) {
  literal_ = std::all_of(whole_.begin(), whole_.end(), [](const Unit& unit) { return unit.piece == Piece::Literal; });
  if (literal_) {
    for (const Unit& unit : whole_) literalText_.push_back(unit.ch);
  }
}

// `anywhere` puts the pattern between two "*": a match somewhere inside.
WildcardPattern::Units WildcardPattern::Parse(std::u16string_view what, bool matchCase, bool anywhere) {
  Units units;
  const auto literal = [&](char16_t ch) { units.push_back({Piece::Literal, matchCase ? ch : Upper()(ch)}); };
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

template <typename Fold>
bool WildcardPattern::ContainsLiteral(std::u16string_view text, Fold fold) const {
  const std::size_t length = literalText_.size();
  if (length == 0) return true;
  if (length > text.size()) return false;
  const char16_t first = literalText_[0];
  const std::size_t last = text.size() - length;
  for (std::size_t at = 0; at <= last; ++at) {
    if (fold(text[at]) != first) continue;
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
  if (matchCase_) return literal_ ? ContainsLiteral(text, KeepCase{}) : MatchWhole(text, anywhere_, KeepCase{});
  const FoldCase fold{Upper()};
  return literal_ ? ContainsLiteral(text, fold) : MatchWhole(text, anywhere_, fold);
}

bool WildcardPattern::Equals(std::u16string_view text) const {
  if (matchCase_) return literal_ ? EqualsLiteral(text, KeepCase{}) : MatchWhole(text, whole_, KeepCase{});
  const FoldCase fold{Upper()};
  return literal_ ? EqualsLiteral(text, fold) : MatchWhole(text, whole_, fold);
}

}  // namespace sheet
