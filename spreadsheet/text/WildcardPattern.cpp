#include "WildcardPattern.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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

// The scan for where a plain text's match may begin goes by blocks of
// eight units; a block's hits have bit i set when a match may begin at its
// unit i.
constexpr std::size_t kBlock = 8;

// The hits of a block unit by unit (also of a shorter one at the text's end).
template <typename IsStart>
unsigned HitsOneByOne(std::u16string_view text, std::size_t at, IsStart isStart) {
  unsigned hits = 0;
  for (std::size_t i = 0; i < kBlock && at + i < text.size(); ++i) {
    if (isStart(text[at + i])) hits |= 1u << i;
  }
  return hits;
}

// The units where a match may begin, compared eight at a time where eight
// remain (GCC's vector types: one instruction for eight units on machines
// that have one).
class StartForms {
 public:
  explicit StartForms(const std::array<char16_t, 4>& forms)
      : forms_(forms), lanes_{Broadcast(forms[0]), Broadcast(forms[1]), Broadcast(forms[2]), Broadcast(forms[3])} {}

  unsigned Hits(std::u16string_view text, std::size_t at) const {
    if (at + kBlock > text.size()) return HitsOneByOne(text, at, [this](char16_t unit) { return Is(unit); });
    Lanes block;
    std::memcpy(&block, text.data() + at, sizeof block);
    const Lanes hit = ((block == lanes_[0]) | (block == lanes_[1]) | (block == lanes_[2]) | (block == lanes_[3])) &
                      Lanes{1, 2, 4, 8, 16, 32, 64, 128};
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    return Gathered(halves[0]) | Gathered(halves[1]);
  }

 private:
  using Lanes = std::int16_t __attribute__((vector_size(kBlock * sizeof(char16_t))));
  static Lanes Broadcast(char16_t unit) {
    const auto lane = static_cast<std::int16_t>(unit);
    return Lanes{lane, lane, lane, lane, lane, lane, lane, lane};
  }
  // The bits of four 16-bit lanes together.
  static unsigned Gathered(std::uint64_t lanes) {
    lanes |= lanes >> 32;
    lanes |= lanes >> 16;
    return static_cast<unsigned>(lanes & 0xFFFFu);
  }
  bool Is(char16_t unit) const {
    return (unit == forms_[0]) | (unit == forms_[1]) | (unit == forms_[2]) | (unit == forms_[3]);
  }

  std::array<char16_t, 4> forms_;
  std::array<Lanes, 4> lanes_;
};

// Without the forms (more units share the upper case than they hold): each
// unit upper-cased and compared.
struct FoldedStart {
  FoldCase fold;
  char16_t first;
  unsigned Hits(std::u16string_view text, std::size_t at) const {
    return HitsOneByOne(text, at, [this](char16_t unit) { return fold(unit) == first; });
  }
};

}  // namespace

WildcardPattern::WildcardPattern(std::u16string_view what, bool matchCase)
    : matchCase_(matchCase), upper_(UpperCaseTable()), whole_(Parse(what, false)) {
  literal_ = std::all_of(whole_.begin(), whole_.end(), [](const Unit& unit) { return unit.piece == Piece::Literal; });
  // A plain text is searched as one, never between two "*": a search step
  // reads a pattern for each row of a table, so it is spared the other form.
  if (!literal_) anywhere_ = Parse(what, true);
  if (literal_ && !whole_.empty()) {
    literalText_.reserve(whole_.size());
    for (const Unit& unit : whole_) literalText_.push_back(unit.ch);
    FindStartForms();
  }
  for (const Unit& unit : whole_) {
    if (unit.piece == Piece::Literal) signature_ |= SignatureBit(upper_[unit.ch]);
  }
}

std::vector<std::u16string> WildcardPattern::UpperLiteralRuns() const {
  std::vector<std::u16string> runs(1);
  runs.back().reserve(whole_.size());
  for (const Unit& unit : whole_) {
    if (unit.piece == Piece::Literal) {
      // Without regard to case the pattern holds the upper case already.
      runs.back().push_back(matchCase_ ? upper_[unit.ch] : unit.ch);
    } else if (!runs.back().empty()) {
      runs.emplace_back();
    }
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

// `anywhere` puts the pattern between two "*": a match somewhere inside.
WildcardPattern::Units WildcardPattern::Parse(std::u16string_view what, bool anywhere) const {
  Units units;
  units.reserve(what.size() + 2);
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
  const std::u16string forms = matchCase_ ? literalText_.substr(0, 1) : UnitsWithUpperCase(literalText_[0]);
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

// Block by block, the places where the literal's first unit is are tried
// with the rest of the literal.
template <typename Fold, typename Starts>
bool WildcardPattern::ContainsLiteral(std::u16string_view text, Fold fold, const Starts& starts) const {
  const std::size_t length = literalText_.size();
  if (length > text.size()) return false;
  const std::size_t places = text.size() - length + 1;  // where a match may begin
  for (std::size_t at = 0; at < places; at += kBlock) {
    unsigned hits = starts.Hits(text, at);
    if (places - at < kBlock) hits &= (1u << (places - at)) - 1;
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(hits));
      std::size_t i = 1;
      while (i < length && fold(text[start + i]) == literalText_[i]) ++i;
      if (i == length) return true;
    }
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
  if (matchCase_) return ContainsLiteral(text, KeepCase{}, StartForms(startForms_));
  const FoldCase fold{upper_};
  if (startFormsKnown_) return ContainsLiteral(text, fold, StartForms(startForms_));
  return ContainsLiteral(text, fold, FoldedStart{fold, literalText_[0]});
}

bool WildcardPattern::Equals(std::u16string_view text) const {
  if (matchCase_) return literal_ ? EqualsLiteral(text, KeepCase{}) : MatchWhole(text, whole_, KeepCase{});
  const FoldCase fold{upper_};
  return literal_ ? EqualsLiteral(text, fold) : MatchWhole(text, whole_, fold);
}

}  // namespace sheet
