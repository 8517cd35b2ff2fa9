#include "WildcardPattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ExcelWildcard.h"
#include "TextTestSupport.h"
#include "UnitSignature.h"

namespace sheet {
namespace {

using testing::U16;
using testing::U8;

// The wildcard rules taken literally, by a table of which pattern prefix
// matches which text prefix: slow, but with nothing in common with the
// matcher under test beyond the rules themselves.
bool ReferenceMatch(std::u16string_view text, std::u16string_view what, bool matchCase, bool anywhere) {
  enum class Kind { Literal, AnyOne, AnyRun };
  struct Token {
    Kind kind;
    char16_t ch = 0;
  };
  std::vector<Token> tokens;
  if (anywhere) tokens.push_back({Kind::AnyRun});
  for (std::size_t i = 0; i < what.size(); ++i) {
    if (what[i] == u'~' && i + 1 < what.size()) {
      tokens.push_back({Kind::Literal, what[++i]});
    } else if (what[i] == u'*') {
      tokens.push_back({Kind::AnyRun});
    } else if (what[i] == u'?') {
      tokens.push_back({Kind::AnyOne});
    } else {
      tokens.push_back({Kind::Literal, what[i]});
    }
  }
  if (anywhere) tokens.push_back({Kind::AnyRun});
  const auto same = [&](char16_t a, char16_t b) {
    return a == b || (!matchCase && win::CharUpper(a) == win::CharUpper(b));
  };
  // matched[i][j]: the first j tokens match the first i units.
  std::vector<std::vector<bool>> matched(text.size() + 1, std::vector<bool>(tokens.size() + 1, false));
  matched[0][0] = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    for (std::size_t j = 1; j <= tokens.size(); ++j) {
      const Token& token = tokens[j - 1];
      if (token.kind == Kind::AnyRun) {
        matched[i][j] = matched[i][j - 1] || (i > 0 && matched[i - 1][j]);
      } else if (i > 0) {
        matched[i][j] = matched[i - 1][j - 1] && (token.kind == Kind::AnyOne || same(text[i - 1], token.ch));
      }
    }
  }
  return matched[text.size()][tokens.size()];
}

// A text that matches has every bit of the pattern's signature: the search
// passes over texts that lack one without asking the pattern.
bool HoldsSignature(std::u16string_view text, const WildcardPattern& pattern) {
  return (UnitSignature(text) & pattern.Signature()) == pattern.Signature();
}

struct Expected {
  const char* text;
  bool contains;
  bool equals;
};

struct PatternCase {
  const char* what;
  bool matchCase;
  std::vector<Expected> texts;
};

std::ostream& operator<<(std::ostream& out, const PatternCase& c) {
  return out << "\"" << c.what << "\"" << (c.matchCase ? " (case)" : "");
}

class CompiledPattern : public ::testing::TestWithParam<PatternCase> {};

// One pattern, read once, against texts one after the other: no answer may
// depend on the texts matched before it.
TEST_P(CompiledPattern, AnswersEveryTextAsTheRulesSay) {
  const PatternCase& c = GetParam();
  const WildcardPattern pattern(U16(c.what), c.matchCase);
  for (const Expected& expected : c.texts) {
    const std::u16string text = U16(expected.text);
    EXPECT_EQ(pattern.Contains(text), expected.contains) << "part: \"" << expected.text << "\"";
    EXPECT_EQ(pattern.Equals(text), expected.equals) << "whole: \"" << expected.text << "\"";
    EXPECT_EQ(pattern.Contains(text), ReferenceMatch(text, U16(c.what), c.matchCase, true)) << expected.text;
    EXPECT_EQ(pattern.Equals(text), ReferenceMatch(text, U16(c.what), c.matchCase, false)) << expected.text;
    EXPECT_TRUE(!expected.contains || HoldsSignature(text, pattern)) << expected.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PlainTexts, CompiledPattern,
    ::testing::Values(
        // A partial match of the first units must not hide the real one.
        PatternCase{"aab", false, {{"aaab", true, false}, {"aab", true, true}, {"aa", false, false},
                                   {"xaabx", true, false}, {"AAB", true, true}, {"", false, false}}},
        PatternCase{"North", true, {{"kaka North 12", true, false}, {"kaka north 12", false, false},
                                    {"North", true, true}, {"Nort", false, false}, {"xNorth", true, false}}},
        // Escapes that leave no wildcard make a plain text too.
        PatternCase{"a~*b", false, {{"xa*bx", true, false}, {"axb", false, false}, {"A*B", true, true}}},
        PatternCase{"50~", false, {{"50~", true, true}, {"150~0", true, false}, {"50", false, false}}},
        PatternCase{"", false, {{"", true, true}, {"abc", true, false}}},
        // Every unit whose upper case is that of the pattern's unit matches,
        // also where that is more than two ("s", "S" and the long s).
        PatternCase{"s", false, {{"\u017F", true, true}, {"S", true, true}, {"x", false, false}}},
        PatternCase{"\u00B5m", false, {{"\u03BCM", true, true}, {"\u039Cm", true, true}, {"um", false, false}}},
        PatternCase{"\u00B5m", true, {{"\u03BCm", false, false}, {"\u00B5m", true, true}}},
        PatternCase{"stra\u00DFe", false, {{"STRASSE", false, false}, {"Stra\u00DFe", true, true}}}));

INSTANTIATE_TEST_SUITE_P(
    Wildcards, CompiledPattern,
    ::testing::Values(
        PatternCase{"kaka*North", false, {{"kakalo north 5", true, false}, {"kaka North", true, true},
                                          {"Northkaka", false, false}, {"kak North", false, false}}},
        PatternCase{"c?t", true, {{"cat", true, true}, {"Cat", false, false}, {"scatter", true, false},
                                  {"ct", false, false}}},
        PatternCase{"*", false, {{"", true, true}, {"anything", true, true}}},
        PatternCase{"?*", false, {{"", false, false}, {"a", true, true}}}));

// Random patterns and texts over a small alphabet that holds every
// wildcard, the escape, case pairs and units whose upper case they share.
TEST(CompiledPattern, AgreesWithTheRulesOnRandomTexts) {
  const std::u16string alphabet = u"aAbB*?~s\u017FS\u00B5\u03BC\u039C\xD83D";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  const auto randomText = [&](std::size_t maxLength, bool wildcards) {
    std::u16string text(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), u' ');
    for (char16_t& unit : text) {
      do unit = alphabet[pick(random)];
      while (!wildcards && (unit == u'*' || unit == u'?' || unit == u'~'));
    }
    return text;
  };
  int contained = 0;
  int equal = 0;
  for (int round = 0; round < 3000; ++round) {
    const bool matchCase = round % 2 == 1;
    // Every third pattern without wildcards, so the plain-text search is
    // tried as often as the general one.
    const std::u16string what = randomText(5, round % 3 != 0);
    const WildcardPattern pattern(what, matchCase);
    for (int t = 0; t < 8; ++t) {
      // Long texts too, so that the search goes through whole blocks of
      // units and ends in a part of one.
      const std::u16string text = randomText(t % 2 == 0 ? 9 : 40, true);
      const bool contains = ReferenceMatch(text, what, matchCase, true);
      const bool equals = ReferenceMatch(text, what, matchCase, false);
      ASSERT_EQ(pattern.Contains(text), contains) << "\"" << U8(what) << "\" in \"" << U8(text) << "\" " << matchCase;
      ASSERT_EQ(pattern.Equals(text), equals) << "\"" << U8(what) << "\" is \"" << U8(text) << "\" " << matchCase;
      ASSERT_EQ(WildcardContains(text, what, matchCase), contains);
      ASSERT_EQ(WildcardEquals(text, what, matchCase), equals);
      ASSERT_TRUE(!contains || HoldsSignature(text, pattern)) << "\"" << U8(what) << "\" in \"" << U8(text) << "\"";
      contained += contains;
      equal += equals;
    }
  }
  // The comparison means something only when both answers come up often.
  EXPECT_GT(contained, 2000);
  EXPECT_GT(equal, 200);
}

}  // namespace
}  // namespace sheet
