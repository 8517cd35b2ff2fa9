#include "FindPatterns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::U16;

// What a held pattern answers must be what the text and case rule it was
// asked for answer, whichever was asked before it.
TEST(FindPatternsTest, EachTextAndCaseRuleKeepsItsOwnPattern) {
  struct Case {
    const char* what;
    bool matchCase;
    const char* text;
    bool contains;
  };
  const Case cases[] = {
      {"abc", false, "xxABCxx", true}, {"abc", true, "xxABCxx", false}, {"abc", true, "xxabcxx", true},
      {"a*c", false, "A--C", true},    {"a*c", true, "A--C", false},    {"a~*c", false, "a*c", true},
      {"a~*c", false, "a-c", false},   {"a?c", false, "abd", false},
  };
  FindPatterns patterns;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      const auto compiled = patterns.For(U16(c.what), c.matchCase);
      EXPECT_EQ(compiled->what, U16(c.what));
      EXPECT_EQ(compiled->matchCase, c.matchCase);
      EXPECT_EQ(compiled->pattern.Contains(U16(c.text)), c.contains) << c.what << " in " << c.text;
      EXPECT_EQ(compiled->upperRuns, WildcardPattern(U16(c.what), c.matchCase).UpperLiteralRuns()) << c.what;
    }
  }
}

TEST(FindPatternsTest, AskedAgainGivesTheHeldPattern) {
  FindPatterns patterns;
  const auto first = patterns.For(u"Rowan", false);
  patterns.For(u"Rowan", true);
  patterns.For(u"Alder", false);
  EXPECT_EQ(patterns.For(u"Rowan", false), first);
  EXPECT_NE(patterns.For(u"Rowan", true), first);
}

// A run asks for a table's texts in its order, each once or twice, workbook
// after workbook, and now and then out of order: every ask gives the
// pattern first made for that text and case rule.
TEST(FindPatternsTest, TextsAskedInATablesOrderOrOutOfItGiveTheirHeldPatterns) {
  const std::u16string texts[] = {u"Rowan", u"Alder", u"Rowan", u"Maple", u"Elm"};  // one twice
  FindPatterns patterns;
  std::vector<std::shared_ptr<const CompiledFind>> first;
  for (const std::u16string& text : texts) first.push_back(patterns.For(text, false));
  EXPECT_EQ(first[2], first[0]);
  for (int workbook = 0; workbook < 2; ++workbook) {
    for (std::size_t row = 0; row < std::size(texts); ++row) {
      EXPECT_EQ(patterns.For(texts[row], false), first[row]) << workbook << ", row " << row;
      EXPECT_EQ(patterns.For(texts[row], false), first[row]) << workbook << ", row " << row << " again";
      const auto otherCase = patterns.For(texts[row], true);
      EXPECT_TRUE(otherCase->matchCase);
      EXPECT_EQ(otherCase->what, texts[row]);
    }
  }
  for (const std::size_t row : {std::size_t{4}, std::size_t{0}, std::size_t{3}, std::size_t{1}, std::size_t{1}, std::size_t{4}}) {
    EXPECT_EQ(patterns.For(texts[row], false), first[row]) << "out of order, row " << row;
  }
}

// Past the budget the held patterns go, while one still in use stays whole.
TEST(FindPatternsTest, PastTheBudgetPatternsAreReadAgain) {
  const std::size_t each = 5 + FindPatterns::kShareOfEach;
  FindPatterns patterns(2 * each);
  const auto first = patterns.For(u"Rowan", false);
  EXPECT_EQ(patterns.For(u"Alder", false), patterns.For(u"Alder", false));
  const auto third = patterns.For(u"Maple", false);
  EXPECT_EQ(patterns.For(u"Maple", false), third);
  const auto again = patterns.For(u"Rowan", false);
  EXPECT_NE(again, first);
  EXPECT_TRUE(first->pattern.Contains(u"a rowan tree"));
  EXPECT_TRUE(again->pattern.Contains(u"a rowan tree"));
}

TEST(FindPatternsTest, TextBeyondTheWholeBudgetIsReadButNotHeld) {
  FindPatterns patterns(FindPatterns::kShareOfEach + 3);
  const auto held = patterns.For(u"elm", false);
  const auto longer = patterns.For(u"hawthorn", false);
  EXPECT_TRUE(longer->pattern.Contains(u"HAWTHORN"));
  EXPECT_NE(patterns.For(u"hawthorn", false), longer);
}

}  // namespace
}  // namespace sheet
