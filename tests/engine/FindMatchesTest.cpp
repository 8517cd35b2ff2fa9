#include "FindMatches.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "system/TextCodec.h"

namespace {

constexpr std::uint32_t kNone = 0;

struct MatchCase {
  std::u16string Pattern;
  std::u16string Text;
  std::uint32_t Flags;
  TMatchList Expected;
};

// Control characters written as codes, so that case names stay on one line.
std::string Printable(std::u16string_view text) {
  std::u16string shown;
  for (const char16_t ch : text) {
    if (ch < 0x20) {
      for (const char c : "<" + std::to_string(int{ch}) + ">") shown.push_back(static_cast<char16_t>(c));
    } else {
      shown.push_back(ch);
    }
  }
  return win::Utf16ToUtf8(shown);
}

std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
  return out << '"' << Printable(c.Pattern) << "\" in \"" << Printable(c.Text) << "\" flags "
             << c.Flags;
}

std::string Describe(const TMatchList& matches) {
  std::string text;
  for (const TMatchPos& m : matches) {
    text += std::to_string(m.Start) + "-" + std::to_string(m.End) + " ";
  }
  return text.empty() ? "none" : text;
}

// A text of 1 to maxLength characters of the alphabet.
std::u16string RandomText(std::mt19937& random, const std::u16string& alphabet, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(1, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u16string text(length(random), u' ');
  for (char16_t& ch : text) ch = alphabet[pick(random)];
  return text;
}

TMatchList Find(std::u16string_view text, std::u16string_view pattern, std::uint32_t flags) {
  TMatchList matches;
  FindMatches(text, pattern, flags, matches);
  return matches;
}

class FindMatchesCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindMatchesCases, FindsExactlyTheseMatches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Describe(Find(c.Text, c.Pattern, c.Flags)), Describe(c.Expected)) << c;
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FindMatchesCases, ::testing::Values(
    MatchCase{u"cat", u"Concat cat", kNone, {{4, 6}, {8, 10}}},
    MatchCase{u"Cat", u"Concat cat", sfCaseSensitive, {}},
    MatchCase{u"b?d", u"bad bid bd", kNone, {{1, 3}, {5, 7}}},
    MatchCase{u"a*c", u"abcabc", kNone, {{1, 3}, {4, 6}}},
    MatchCase{u"b*", u"abcabc", kNone, {{2, 6}}},
    MatchCase{u"*c", u"abcabc", kNone, {{1, 3}, {4, 6}}},
    MatchCase{u"aa", u"aaaa", kNone, {{1, 2}, {3, 4}}},
    MatchCase{u"~?", u"why? why?", kNone, {{4, 4}, {9, 9}}},
    MatchCase{u"a~*", u"xa*y", kNone, {{2, 3}}},
    MatchCase{u"a~*b", u"axxb", kNone, {}},
    MatchCase{u"ab~", u"abc", kNone, {{1, 3}}},
    MatchCase{u"cat", u"cat, concat; cat", sfWholeWord, {{1, 3}, {14, 16}}},
    MatchCase{u"cat", u"x_cat cat", sfWholeWord, {{7, 9}}},
    MatchCase{u"ab*", u"abcd abx", sfWholeWord, {{1, 4}, {6, 8}}},
    MatchCase{u"*", u"abc def", sfWholeWord, {{1, 3}, {5, 7}}},
    MatchCase{u"a b", u"x a b", sfWholeWord, {{3, 5}}},
    MatchCase{u"a*b", u"abab", sfWholeCell, {}},
    MatchCase{u"a*", u"abc", sfWholeCell, {{1, 3}}}));

INSTANTIATE_TEST_SUITE_P(EdgeCases, FindMatchesCases, ::testing::Values(
    MatchCase{u"*", u"abc def", kNone, {{1, 7}}},
    MatchCase{u"***", u"abc", kNone, {{1, 3}}},
    MatchCase{u"?", u"abc", kNone, {{1, 1}, {2, 2}, {3, 3}}},
    MatchCase{u"?", u"abc def", sfWholeWord, {}},
    MatchCase{u"?", u"a bc d", sfWholeWord, {{1, 1}, {6, 6}}},
    MatchCase{u"~", u"ab", kNone, {{1, 1}, {2, 2}}},
    MatchCase{u"cAt", u"Cat CAT cat", kNone, {{1, 3}, {5, 7}, {9, 11}}},
    MatchCase{u"cAt", u"Cat CAT cAt", sfCaseSensitive, {{9, 11}}},
    // Only the pattern is case-mapped: the long s has the upper-case form S
    // but no lower-case form of its own, so it finds S and itself, never s.
    MatchCase{u"\u017F", u"s S \u017F", kNone, {{3, 3}, {5, 5}}},
    MatchCase{u"\u00E4\u00F6", u"\u00C4\u00D6 \u00E4\u00F6", kNone, {{1, 2}, {4, 5}}},
    MatchCase{u"\u00E4\u00F6", u"\u00C4\u00D6 \u00E4\u00F6", sfCaseSensitive, {{4, 5}}},
    MatchCase{u"cat", u"cat\tdog", sfWholeWord, {}},
    MatchCase{u"cat", u"cat\u00A0dog", sfWholeWord, {}},
    MatchCase{u"cat", u"(cat)~cat", sfWholeWord, {{2, 4}, {7, 9}}},
    MatchCase{u"?*", u"-a", sfWholeWord, {{1, 2}}},
    MatchCase{u"b", u"abc", sfWholeCell, {}},
    MatchCase{u"abc", u"abc", sfWholeCell | sfWholeWord, {{1, 3}}},
    MatchCase{u"a*", u"ab ab", kNone, {{1, 5}}},
    MatchCase{u"a~*", u"a*b a*", kNone, {{1, 2}, {5, 6}}},
    // The second "~" is escaped, so the "*" after it is an ordinary star.
    MatchCase{u"~~*", u"x~*~y", kNone, {{2, 5}}},
    MatchCase{u"~~", u"~~~", kNone, {{1, 1}, {2, 2}, {3, 3}}},
    MatchCase{u"~a", u"bAa", kNone, {{2, 2}, {3, 3}}},
    MatchCase{u"a?", u"a", kNone, {}},
    MatchCase{u"abc", u"ab", kNone, {}}));

TEST(FindMatches, EmptyPatternOrTextLeavesTheListAlone) {
  TMatchList matches{{7, 9}};
  FindMatches(u"abc", u"", kNone, matches);
  FindMatches(u"", u"a", kNone, matches);
  FindMatches(u"", u"*", kNone, matches);
  EXPECT_EQ(matches, (TMatchList{{7, 9}}));
}

TEST(FindMatches, AppendsAfterEntriesAlreadyInTheList) {
  TMatchList matches{{7, 9}};
  FindMatches(u"a a", u"a", kNone, matches);
  EXPECT_EQ(matches, (TMatchList{{7, 9}, {1, 1}, {3, 3}}));
}

TEST(FindMatches, IgnoresOtherBitsOfTheSearchControlWord) {
  const std::uint32_t others = sfSaveByMask | sfNoBackup | sfHyperlinks | sfFormulas | sfJustFind;
  EXPECT_EQ(Find(u"Concat cat", u"cat", others), (TMatchList{{4, 6}, {8, 10}}));
}

TEST(FindMatches, LeavesTheCallersStringsAlone) {
  const std::u16string text = u"Concat";
  const std::u16string pattern = u"cAT";
  TMatchList matches;
  FindMatches(text, pattern, kNone, matches);
  EXPECT_EQ(text, u"Concat");
  EXPECT_EQ(pattern, u"cAT");
}

TEST(IsWordBoundary, OutsideTheTextAndAtEachDelimiter) {
  EXPECT_TRUE(IsWordBoundary(u"ab", 0));
  EXPECT_TRUE(IsWordBoundary(u"ab", 3));
  EXPECT_FALSE(IsWordBoundary(u"ab", 1));
  for (const char delimiter : WordDelimiters) {
    const std::u16string text(1, static_cast<char16_t>(delimiter));
    EXPECT_TRUE(IsWordBoundary(text, 1)) << "code " << static_cast<int>(delimiter);
  }
  for (const char16_t other : {u'\t', u'_', u'0', u'z', u'\u00A0', u'\u2013'}) {
    EXPECT_FALSE(IsWordBoundary(std::u16string(1, other), 1)) << "code " << int{other};
  }
}

// Without whole word the matcher amounts to: from the search position, the
// leftmost start that has a match, the shortest match from there (up to the
// text's end when the pattern ends with an unescaped "*"), and the search
// going on after it.  This oracle spells that out by brute force.
class LeftmostShortest {
 public:
  LeftmostShortest(std::u16string_view pattern, std::uint32_t flags) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
      Token token;
      char16_t ch = pattern[k];
      if (ch == u'~') {
        if (k + 1 == pattern.size()) {
          token.Kind = Token::One;
          tokens_.push_back(token);
          break;
        }
        ch = pattern[++k];
      } else if (ch == u'*' || ch == u'?') {
        token.Kind = ch == u'*' ? Token::Run : Token::One;
        tokens_.push_back(token);
        continue;
      }
      token.Upper = (flags & sfCaseSensitive) ? ch : win::CharUpper(ch);
      token.Lower = (flags & sfCaseSensitive) ? ch : win::CharLower(ch);
      tokens_.push_back(token);
    }
    toEnd_ = !tokens_.empty() && tokens_.back().Kind == Token::Run;
  }

  TMatchList FindAll(std::u16string_view text, bool wholeCell) const {
    TMatchList matches;
    const auto n = static_cast<std::int32_t>(text.size());
    for (std::int32_t pos = 1; pos <= n;) {
      const TMatchPos found = FindFrom(text, pos);
      if (found.Start == 0) break;
      if (!wholeCell || (found.Start == 1 && found.End == n)) matches.push_back(found);
      pos = found.End + 1;
    }
    return matches;
  }

 private:
  struct Token {
    enum { Literal, One, Run } Kind = Literal;
    char16_t Upper = 0;
    char16_t Lower = 0;
  };

  TMatchPos FindFrom(std::u16string_view text, std::int32_t from) const {
    const auto n = static_cast<std::int32_t>(text.size());
    for (std::int32_t start = from; start <= n; ++start) {
      for (std::int32_t end = toEnd_ ? n : start; end <= n; ++end) {
        const auto s = static_cast<std::size_t>(start - 1);
        if (Matches(text.substr(s, static_cast<std::size_t>(end - start + 1)), 0)) {
          return {start, end};
        }
      }
    }
    return {0, 0};
  }

  bool Matches(std::u16string_view rest, std::size_t token) const {
    if (token == tokens_.size()) return rest.empty();
    const Token& t = tokens_[token];
    if (t.Kind == Token::Run) {
      for (std::size_t take = 0; take <= rest.size(); ++take) {
        if (Matches(rest.substr(take), token + 1)) return true;
      }
      return false;
    }
    if (rest.empty()) return false;
    if (t.Kind == Token::Literal && rest[0] != t.Upper && rest[0] != t.Lower) return false;
    return Matches(rest.substr(1), token + 1);
  }

  std::vector<Token> tokens_;
  bool toEnd_ = false;
};

TEST(FindMatches, AgreesWithLeftmostShortestOnRandomInputs) {
  std::mt19937 random(20101020);
  const std::u16string patternAlphabet = u"aAb*?~ ";
  const std::u16string textAlphabet = u"aAbB*?~ ";
  auto draw = [&random](const std::u16string& alphabet, std::size_t maxLength) {
    return RandomText(random, alphabet, maxLength);
  };
  const std::uint32_t flagSets[] = {kNone, sfCaseSensitive, sfWholeCell,
                                    sfCaseSensitive | sfWholeCell};
  for (int round = 0; round < 4000; ++round) {
    const std::u16string pattern = draw(patternAlphabet, 5);
    const std::u16string text = draw(textAlphabet, 12);
    for (const std::uint32_t flags : flagSets) {
      const TMatchList expected =
          LeftmostShortest(pattern, flags).FindAll(text, (flags & sfWholeCell) != 0);
      ASSERT_EQ(Describe(Find(text, pattern, flags)), Describe(expected))
          << MatchCase{pattern, text, flags, {}};
    }
  }
}

// A find text without wildcards takes a faster way than the state machine;
// it must give exactly the same matches, also where case pairs are odd
// (the Kelvin sign and "k", the long s and "s") and words end at delimiters.
TEST(FindMatches, FixedTextsGiveWhatTheStateMachineGives) {
  std::mt19937 random(24);
  const std::u16string alphabet = u"aAbkKs~ -.\u212A\u017F\u00DF";
  auto draw = [&random, &alphabet](std::size_t maxLength) { return RandomText(random, alphabet, maxLength); };
  for (int round = 0; round < 20000; ++round) {
    const std::u16string pattern = draw(6);
    const std::u16string text = draw(24);
    for (std::uint32_t flags = 0; flags < 16; ++flags) {
      TMatchList fast{{-1, -1}};
      TMatchList stepwise{{-1, -1}};
      FindMatches(text, pattern, flags, fast);
      FindMatchesStepwise(text, pattern, flags, stepwise);
      ASSERT_EQ(Describe(fast), Describe(stepwise)) << MatchCase{pattern, text, flags, {}};
    }
  }
}

// Outside a match the text is skipped up to the next unit that can begin
// one: the find text's first letter in either case, at every place of
// texts of every length, alone and twice, must be found as the state
// machine finds it.
TEST(FindMatches, EveryPlaceOfAFixedTextsFirstLetterIsSeen) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t first : {u't', u'T'}) {
        for (const std::size_t again : {length, at + 9, at + 17}) {
          std::u16string text(length, u'x');
          text[at] = first;
          if (at + 1 < length) text[at + 1] = u'o';
          if (again < length) text[again] = u't';
          for (const std::u16string pattern : {u"to", u"t", u"T"}) {
            for (const std::uint32_t flags : {kNone, sfCaseSensitive}) {
              TMatchList fast{{-1, -1}};
              TMatchList stepwise{{-1, -1}};
              FindMatches(text, pattern, flags, fast);
              FindMatchesStepwise(text, pattern, flags, stepwise);
              ASSERT_EQ(Describe(fast), Describe(stepwise)) << MatchCase{pattern, text, flags, {}};
            }
          }
        }
      }
    }
  }
}

// A search reads its find text once and runs it over every cell: each
// text must get what a pattern read for it alone gives, whatever the
// texts before it were, with and without wildcards.
TEST(FindMatches, APatternReadOnceServesEveryText) {
  std::mt19937 random(1020);
  const std::u16string alphabet = u"aAbkK*?~ -\u212A\u00E4\u00C4";
  auto draw = [&random, &alphabet](std::size_t maxLength) { return RandomText(random, alphabet, maxLength); };
  for (int round = 0; round < 2000; ++round) {
    const std::u16string pattern = draw(4);
    const std::uint32_t flags = static_cast<std::uint32_t>(round % 16);
    const TFindPattern once(pattern, flags);
    for (int cell = 0; cell < 8; ++cell) {
      const std::u16string text = draw(20);
      TMatchList reused{{-1, -1}};
      TMatchList alone{{-1, -1}};
      once.Run(text, reused);
      FindMatchesStepwise(text, pattern, flags, alone);
      ASSERT_EQ(Describe(reused), Describe(alone)) << MatchCase{pattern, text, flags, {}};
    }
  }
}

// A row's find text as long as a cell, over a cell of one repeated
// character: the text is read once, whatever the lengths.
TEST(FindMatches, LongFixedTextInALongCell) {
  const std::u16string cell(32766, u'a');
  struct Case {
    std::u16string pattern;
    std::uint32_t flags;
    TMatchList expected;
  };
  for (const Case& c : {
           Case{std::u16string(30001, u'a'), kNone, {{1, 30001}}},
           Case{std::u16string(30001, u'A'), sfWholeWord, {}},
           Case{std::u16string(30000, u'a') + u"b", kNone, {}},
           Case{std::u16string(32766, u'a'), sfWholeCell | sfWholeWord, {{1, 32766}}},
           Case{std::u16string(16383, u'a'), sfCaseSensitive, {{1, 16383}, {16384, 32766}}},
       }) {
    TMatchList matches;
    FindMatches(cell, c.pattern, c.flags, matches);
    EXPECT_EQ(matches, c.expected) << c.pattern.size() << " flags " << c.flags;
  }
}

}  // namespace
