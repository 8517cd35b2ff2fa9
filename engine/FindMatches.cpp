#include "FindMatches.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/TextCodec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::array<bool, 128> MakeDelimiterTable() {
  std::array<bool, 128> table{};
  for (const char delimiter : WordDelimiters) table[static_cast<unsigned char>(delimiter)] = true;
  return table;
}
constexpr std::array<bool, 128> kIsDelimiter = MakeDelimiterTable();

bool IsDelimiter(char16_t ch) { return ch < kIsDelimiter.size() && kIsDelimiter[ch]; }

// Where `a` or `b` is next found in Text from From, or Text's size: most
// of a cell's text lies outside any match and is only skipped, eight units
// a step where the processor offers it.
std::size_t NextOfEither(std::u16string_view Text, std::size_t From, char16_t a, char16_t b) {
  std::size_t i = From;
#if defined(__SSE2__)
  const __m128i wantedA = _mm_set1_epi16(static_cast<short>(a));
  const __m128i wantedB = _mm_set1_epi16(static_cast<short>(b));
  for (; i + 8 <= Text.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, wantedA), _mm_cmpeq_epi16(units, wantedB)));
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found))) / 2;
  }
#endif
  while (i < Text.size() && Text[i] != a && Text[i] != b) ++i;
  return i;
}

std::int32_t CheckedLength(std::u16string_view text) {
  // Positions one past the end are computed, so the largest value stays free.
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("FindMatches: text too long for 32-bit positions");
  }
  return static_cast<std::int32_t>(text.size());
}

// The pattern mapped to upper and to lower case, each character on its own;
// both stay the pattern itself when the case counts.
void CaseCopies(std::uint32_t flags, std::u16string& upper, std::u16string& lower) {
  if ((flags & sfCaseSensitive) != 0) return;
  for (char16_t& ch : upper) ch = win::CharUpper(ch);
  for (char16_t& ch : lower) ch = win::CharLower(ch);
}

// One pending candidate: the next pattern position to match and the text
// position where the candidate began.
struct TMatchState {
  std::int32_t PatPos;
  std::int32_t Start;
};

// The working values of one FindMatches call and its steps.  Positions are
// 1-based throughout, as the positions it hands back.
class TMatcher {
 public:
  TMatcher(std::u16string_view text, std::u16string_view pattern, std::uint32_t flags);
  void Run(TMatchList& matches);

 private:
  char16_t TextAt(std::int32_t pos) const { return text_[Index(pos)]; }
  char16_t UpperAt(std::int32_t pos) const { return upperPattern_[Index(pos)]; }
  char16_t LowerAt(std::int32_t pos) const { return lowerPattern_[Index(pos)]; }
  bool IsUnescapedStar(std::int32_t pos) const {
    return UpperAt(pos) == u'*' && escaped_[Index(pos)] == 0;
  }
  static std::size_t Index(std::int32_t pos) { return static_cast<std::size_t>(pos - 1); }

  void MakeEscapeMarks();
  void PrepareSkip();
  std::int32_t NextCandidate(std::int32_t i) const;

  void SpawnState(std::int32_t i);
  bool StepState(TMatchState& state, std::int32_t i);
  bool SkipStars(TMatchState& state);
  bool StateComplete(const TMatchState& state, std::int32_t i) const;
  void ClearStates() { states_.clear(); }
  void ResetSpawn() { spawnPos_ = 1; }
  void Record(const TMatchState& winner, std::int32_t i, TMatchList& matches) const;

  std::u16string_view text_;
  std::u16string upperPattern_;
  std::u16string lowerPattern_;
  std::vector<std::uint8_t> escaped_;
  const std::int32_t n_;
  const std::int32_t m_;
  const bool wholeWord_;
  const bool wholeCell_;
  bool trailingStar_ = false;

  std::int32_t spawnPos_ = 1;
  std::int32_t spawnStart_ = 0;
  bool spawn_ = true;
  std::vector<TMatchState> states_;  // in creation order

  // A pattern that opens with an ordinary character lets the scan jump over
  // text positions that cannot start a candidate (see PrepareSkip).
  bool canSkip_ = false;
  char16_t firstUpper_ = 0;
  char16_t firstLower_ = 0;
};

TMatcher::TMatcher(std::u16string_view text, std::u16string_view pattern, std::uint32_t flags)
    : text_(text),
      upperPattern_(pattern),
      lowerPattern_(pattern),
      n_(CheckedLength(text)),
      m_(CheckedLength(pattern)),
      wholeWord_((flags & sfWholeWord) != 0),
      wholeCell_((flags & sfWholeCell) != 0) {
  CaseCopies(flags, upperPattern_, lowerPattern_);
  MakeEscapeMarks();
  trailingStar_ = m_ > 0 && IsUnescapedStar(m_);
  PrepareSkip();
}

void TMatcher::MakeEscapeMarks() {
  escaped_.assign(upperPattern_.size(), 0);
  for (std::size_t k = 0; k < upperPattern_.size(); ++k) {
    if (upperPattern_[k] == u'~' && k + 1 < upperPattern_.size()) escaped_[++k] = 1;
  }
}

// With no state pending and new states starting at the pattern's beginning,
// a text character that fails the first ordinary pattern character only
// spawns a state that dies on the same character and changes nothing else.
// Jumping over such characters is therefore exactly the same as stepping
// through them.  Patterns that open with "*", "?" or a final "~" match any
// character there and are stepped one by one.
void TMatcher::PrepareSkip() {
  std::int32_t literal = 1;
  if (m_ >= 2 && UpperAt(1) == u'~') literal = 2;
  else if (m_ < 1 || UpperAt(1) == u'*' || UpperAt(1) == u'?' || UpperAt(1) == u'~') return;
  canSkip_ = true;
  firstUpper_ = UpperAt(literal);
  firstLower_ = LowerAt(literal);
}

std::int32_t TMatcher::NextCandidate(std::int32_t i) const {
  const char16_t* const begin = text_.data();
  const char16_t* const end = begin + text_.size();
  const char16_t* p = begin + Index(i);
  if (firstUpper_ == firstLower_) {
    while (p != end && *p != firstUpper_) ++p;
  } else {
    while (p != end && *p != firstUpper_ && *p != firstLower_) ++p;
  }
  return static_cast<std::int32_t>(p - begin) + 1;
}

void TMatcher::Run(TMatchList& matches) {
  if (m_ == 0) return;
  for (std::int32_t i = 1; i <= n_; ++i) {
    if (canSkip_ && spawn_ && spawnPos_ == 1 && states_.empty()) {
      i = NextCandidate(i);
      if (i > n_) break;
    }
    if (spawn_) SpawnState(i);
    spawn_ = true;

    bool won = false;
    TMatchState winner{};
    std::size_t kept = 0;
    for (std::size_t k = 0; k < states_.size(); ++k) {
      TMatchState state = states_[k];
      if (!StepState(state, i)) continue;  // dies: the later states close up
      states_[kept++] = state;
      const bool done = StateComplete(state, i);
      if (state.PatPos > m_) spawn_ = false;
      if (done) {
        won = true;
        winner = state;
        break;
      }
    }
    if (won) {
      Record(winner, i, matches);
      ClearStates();
      ResetSpawn();
      spawn_ = true;
    } else {
      states_.resize(kept);
    }
  }
  ClearStates();
}

void TMatcher::SpawnState(std::int32_t i) {
  if (wholeWord_ && spawnPos_ == 1 && !IsWordBoundary(text_, i - 1)) return;
  TMatchState state{spawnPos_, spawnPos_ == 1 ? i : spawnStart_};
  SkipStars(state);  // a new state stands at SpawnPos, so it always lives on
  states_.push_back(state);
}

bool TMatcher::StepState(TMatchState& state, std::int32_t i) {
  bool ok = true;
  if (wholeWord_ && IsWordBoundary(text_, i)) {
    ok = false;
    ResetSpawn();
  }
  if (state.PatPos <= m_) {
    if (UpperAt(state.PatPos) == u'?') {
      ++state.PatPos;
    } else {
      if (UpperAt(state.PatPos) == u'~') ++state.PatPos;
      // A final "~" compares nothing and matches whatever stands here.
      if (state.PatPos <= m_) {
        const char16_t ch = TextAt(i);
        // Overrides the delimiter verdict: a delimiter the pattern itself
        // holds at this place keeps the candidate alive.
        ok = ch == UpperAt(state.PatPos) || ch == LowerAt(state.PatPos);
        if (ok) ++state.PatPos;
      }
    }
    if (!SkipStars(state)) ok = false;
  }
  if (wholeWord_ && state.PatPos > m_ && !IsWordBoundary(text_, i + 1)) ok = false;
  return ok;
}

bool TMatcher::SkipStars(TMatchState& state) {
  if (state.PatPos > m_ || !IsUnescapedStar(state.PatPos)) return true;
  // Another candidate has already crossed this star or a later one and
  // continues it through the states spawned after the star.
  if (state.PatPos < spawnPos_) return false;
  while (state.PatPos <= m_ && UpperAt(state.PatPos) == u'*') ++state.PatPos;
  spawnPos_ = state.PatPos;
  spawnStart_ = state.Start;
  return true;
}

bool TMatcher::StateComplete(const TMatchState& state, std::int32_t i) const {
  // A trailing star holds the finished candidate open to the text's end.
  return state.PatPos > m_ && (wholeWord_ || !trailingStar_ || i == n_);
}

void TMatcher::Record(const TMatchState& winner, std::int32_t i, TMatchList& matches) const {
  if (wholeCell_ && (winner.Start != 1 || i != n_)) return;
  matches.push_back(TMatchPos{winner.Start, i});
}

void RunStateMachine(std::u16string_view text, std::u16string_view pattern, std::uint32_t flags,
                     TMatchList& matches) {
  TMatcher matcher(text, pattern, flags);
  matcher.Run(matches);
}

}  // namespace

// A find text without "*", "?" or a final "~" is a fixed run of characters;
// the state machine then amounts to: the leftmost place where the run
// matches (and, for whole words, stands between boundaries), the search
// going on after it.  That is found here in time linear in the text, where
// the state machine would keep a candidate for every start inside a long
// run of alike characters.
//
// A pattern character matches a text character that equals its upper- or
// lower-case form.  When these pairs are, pattern position by position,
// either the same pair or without a common character (always so, unless a
// find text mixes characters such as "k" and the Kelvin sign), each text
// character belongs to at most one pair, and matching becomes comparing
// pair numbers: a plain string search (Knuth-Morris-Pratt) over them.
class TLiteralMatcher {
 public:
  // False when the pattern is no fixed run or its pairs overlap.
  bool Prepare(std::u16string_view upper, std::u16string_view lower);
  void Run(std::u16string_view text, bool wholeWord, bool wholeCell, TMatchList& matches) const;

 private:
  static constexpr std::int32_t kNoPair = -1;
  bool AddPair(char16_t upper, char16_t lower);
  // Most text characters of most cells are ASCII: theirs are looked up in a
  // table of their own, the others in the map.
  std::int32_t PairOf(char16_t ch) const {
    if (ch < asciiPairOf_.size()) return asciiPairOf_[ch];
    const auto found = pairOf_.find(ch);
    return found == pairOf_.end() ? kNoPair : found->second;
  }
  void NotePair(char16_t ch, std::int32_t number);
  void MakeFailureTable();

  std::vector<std::int32_t> pattern_;  // the pair number of each literal character
  std::vector<std::pair<char16_t, char16_t>> pairs_;
  std::unordered_map<char16_t, std::int32_t> pairOf_;
  std::array<std::int32_t, 128> asciiPairOf_ = MakeNoPairs();
  std::vector<std::size_t> failure_;

  static constexpr std::array<std::int32_t, 128> MakeNoPairs() {
    std::array<std::int32_t, 128> table{};
    table.fill(kNoPair);
    return table;
  }
};

bool TLiteralMatcher::Prepare(std::u16string_view upper, std::u16string_view lower) {
  // A pattern is read for every row of a table: its lists grow once.
  pattern_.reserve(upper.size());
  pairs_.reserve(upper.size());
  for (std::size_t k = 0; k < upper.size(); ++k) {
    if (upper[k] == u'*' || upper[k] == u'?') return false;
    if (upper[k] == u'~') {
      if (k + 1 == upper.size()) return false;  // a final "~" matches any character
      ++k;
    }
    if (!AddPair(upper[k], lower[k])) return false;
  }
  MakeFailureTable();
  return true;
}

bool TLiteralMatcher::AddPair(char16_t upper, char16_t lower) {
  const std::pair<char16_t, char16_t> pair = std::minmax(upper, lower);
  const std::int32_t a = PairOf(pair.first);
  const std::int32_t b = PairOf(pair.second);
  if (a == kNoPair && b == kNoPair) {
    const auto number = static_cast<std::int32_t>(pairs_.size());
    pairs_.push_back(pair);
    NotePair(pair.first, number);
    NotePair(pair.second, number);
    pattern_.push_back(number);
    return true;
  }
  if (a != b || pairs_[static_cast<std::size_t>(a)] != pair) return false;
  pattern_.push_back(a);
  return true;
}

void TLiteralMatcher::NotePair(char16_t ch, std::int32_t number) {
  if (ch < asciiPairOf_.size()) {
    asciiPairOf_[ch] = number;
  } else {
    pairOf_.emplace(ch, number);
  }
}

void TLiteralMatcher::MakeFailureTable() {
  failure_.assign(pattern_.size(), 0);
  std::size_t k = 0;
  for (std::size_t q = 1; q < pattern_.size(); ++q) {
    while (k > 0 && pattern_[k] != pattern_[q]) k = failure_[k - 1];
    if (pattern_[k] == pattern_[q]) ++k;
    failure_[q] = k;
  }
}

void TLiteralMatcher::Run(std::u16string_view text, bool wholeWord, bool wholeCell,
                          TMatchList& matches) const {
  const std::size_t m = pattern_.size();
  const auto n = static_cast<std::int32_t>(text.size());
  if (m == 0) return;
  std::int32_t searchFrom = 1;  // matches never overlap
  std::size_t q = 0;            // characters of the pattern matched so far
  // Only the first pair's characters start a match: outside one, the text
  // is skipped up to the next of them without looking up pairs.
  const auto [first, second] = pairs_[static_cast<std::size_t>(pattern_[0])];
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (q == 0) {
      i = NextOfEither(text, i, first, second);
      if (i == text.size()) break;
    }
    const std::int32_t pair = PairOf(text[i]);
    while (q > 0 && pattern_[q] != pair) q = failure_[q - 1];
    if (pattern_[q] == pair) ++q;
    if (q < m) continue;
    const auto end = static_cast<std::int32_t>(i) + 1;
    const std::int32_t start = end - static_cast<std::int32_t>(m) + 1;
    q = failure_[q - 1];
    if (start < searchFrom) continue;
    if (wholeWord && (!IsWordBoundary(text, start - 1) || !IsWordBoundary(text, end + 1))) continue;
    if (!wholeCell || (start == 1 && end == n)) matches.push_back(TMatchPos{start, end});
    searchFrom = end + 1;
  }
}

bool IsWordBoundary(std::u16string_view Text, std::int32_t Pos) {
  if (Pos < 1 || static_cast<std::size_t>(Pos) > Text.size()) return true;
  return IsDelimiter(Text[static_cast<std::size_t>(Pos - 1)]);
}

void FindMatches(std::u16string_view Text, std::u16string_view Pattern, std::uint32_t Flags,
                 TMatchList& Matches) {
  if (Pattern.empty() || Text.empty()) return;
  TFindPattern(Pattern, Flags).Run(Text, Matches);
}

TFindPattern::TFindPattern(std::u16string_view Pattern, std::uint32_t Flags)
    : FPattern(Pattern), FFlags(Flags) {
  std::u16string upper(Pattern);
  std::u16string lower(Pattern);
  CaseCopies(Flags, upper, lower);
  auto literal = std::make_unique<TLiteralMatcher>();
  if (literal->Prepare(upper, lower)) FLiteral = std::move(literal);
}

TFindPattern::~TFindPattern() = default;

void TFindPattern::Run(std::u16string_view Text, TMatchList& Matches) const {
  if (FPattern.empty() || Text.empty()) return;
  CheckedLength(Text);
  CheckedLength(FPattern);
  if (FLiteral) {
    FLiteral->Run(Text, (FFlags & sfWholeWord) != 0, (FFlags & sfWholeCell) != 0, Matches);
  } else {
    RunStateMachine(Text, FPattern, FFlags, Matches);
  }
}

void FindMatchesStepwise(std::u16string_view Text, std::u16string_view Pattern, std::uint32_t Flags,
                         TMatchList& Matches) {
  if (Pattern.empty() || Text.empty()) return;
  RunStateMachine(Text, Pattern, Flags, Matches);
}
