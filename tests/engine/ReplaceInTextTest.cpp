// Replacing in one text: the new text, the count, and the match records a
// caller formats by.  An object without an application serves, since
// nothing here calls the spreadsheet.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ExcelModule.h"
#include "EngineTestSupport.h"
#include "system/TextCodec.h"

namespace {

// One row of the table test: a text, what to find in it, what to put in its place and the search
// flags, with the text and match records that should come back.
struct ReplaceCase {
  const char* Name;
  std::u16string Text;
  std::u16string Find;
  std::u16string Replace;
  std::uint32_t Flags;
  std::u16string Expected;
  // Records are 1-based and inclusive, so "XYZ" put in at the start is recorded as 1-3.
  TMatchList ExpectedList;  // positions in the new text
};

// Lets the test framework print a case by its name.
std::ostream& operator<<(std::ostream& out, const ReplaceCase& c) { return out << c.Name; }

// Flattens a list to "start-end " pairs, or "none" when it is empty, so a failure shows both lists
// in full.
std::string Describe(const TMatchList& list) {
  std::string text;
  for (const TMatchPos& m : list) text += std::to_string(m.Start) + "-" + std::to_string(m.End) + " ";
  return text.empty() ? "none" : text;
}

class ReplaceInTextCases : public engine_testing::IsolatedRegistryTest,
                           public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceInTextCases, BuildsTheTextAndMovesTheRecordsToIt) {
  const ReplaceCase& c = GetParam();
  TExcelObject object;
  ASSERT_FALSE(object.FConnected);
  // The expectation below adds to 3, so the call must add to the count it finds rather than reset
  // it.
  object.FReplaceCount = 3;  // earlier matches of the workbook stay counted
  TMatchList list;
  std::u16string result;
  object.ReplaceInText(c.Text, c.Find, c.Replace, c.Flags, &list, result);

  EXPECT_EQ(win::Utf16ToUtf8(result), win::Utf16ToUtf8(c.Expected));
  EXPECT_EQ(Describe(list), Describe(c.ExpectedList));
  EXPECT_EQ(object.FReplaceCount, 3 + static_cast<std::int32_t>(c.ExpectedList.size()));
  // Every record names a replacement in the new text, which is what the
  // formats are copied onto.
  for (const TMatchPos& m : list) {
    // Start is 1-based, so one is taken off before indexing the new text.
    EXPECT_EQ(result.substr(static_cast<std::size_t>(m.Start - 1), c.Replace.size()), c.Replace);
  }
}

// The wildcard case keeps "bd" because "?" must match exactly one character. The whole-word case
// skips the "cat" inside "concat".
INSTANTIATE_TEST_SUITE_P(
    ReplaceInText, ReplaceInTextCases,
    ::testing::Values(
        ReplaceCase{"TwoMatchesNoOverlap", u"aaaa", u"aa", u"b", 0, u"bb", {{1, 1}, {2, 2}}},
        ReplaceCase{"LongerReplacementShiftsLaterRecords", u"abcabx", u"ab", u"XYZ", 0,
                    u"XYZcXYZx", {{1, 3}, {5, 7}}},
        ReplaceCase{"ShorterReplacementShiftsBack", u"long x long y", u"long", u"s", 0,
                    u"s x s y", {{1, 1}, {5, 5}}},
        ReplaceCase{"MatchBeforeTheEnd", u"cat dog", u"cat", u"bird", 0, u"bird dog", {{1, 4}}},
        ReplaceCase{"WholeCell", u"abc", u"abc", u"Z", sfWholeCell, u"Z", {{1, 1}}},
        ReplaceCase{"WholeCellMissKeepsText", u"abcd", u"abc", u"Z", sfWholeCell, u"abcd", {}},
        ReplaceCase{"ReplacementHoldsTheFindText", u"a a", u"a", u"aa", 0, u"aa aa",
                    {{1, 2}, {4, 5}}},
        ReplaceCase{"CaseIgnoredByDefault", u"Cat CAT", u"cat", u"dog", 0, u"dog dog",
                    {{1, 3}, {5, 7}}},
        ReplaceCase{"CaseSensitive", u"Cat cat", u"cat", u"dog", sfCaseSensitive, u"Cat dog",
                    {{5, 7}}},
        ReplaceCase{"Wildcards", u"bad bid bd", u"b?d", u"X", 0, u"X X bd", {{1, 1}, {3, 3}}},
        ReplaceCase{"WholeWord", u"cat concat cat", u"cat", u"dog", sfWholeWord,
                    u"dog concat dog", {{1, 3}, {12, 14}}},
        ReplaceCase{"NoMatch", u"hello", u"xyz", u"Q", 0, u"hello", {}},
        ReplaceCase{"EmptyFind", u"hello", u"", u"Q", 0, u"hello", {}},
        ReplaceCase{"EmptyText", u"", u"a", u"Q", 0, u"", {}},
        ReplaceCase{"OutsideTheBasicPlane", u"x\U0001F600y\U0001F600", u"\U0001F600", u"ab", 0,
                    u"xabyab", {{2, 3}, {5, 6}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

class ReplaceInTextTest : public engine_testing::IsolatedRegistryTest {
 protected:
  // A fresh object for each test, so each count starts at zero.
  TExcelObject object_;
};

TEST_F(ReplaceInTextTest, EmptyReplacementDeletesEveryMatch) {
  TMatchList list;
  std::u16string result;
  // "a-b-c" becomes "abc". The first dash sits at 2, and the second moves from 4 back to 3 once
  // the first is gone, so each record is where its empty replacement would be.
  object_.ReplaceInText(u"a-b-c", u"-", u"", 0, &list, result);
  EXPECT_EQ(win::Utf16ToUtf8(result), "abc");
  EXPECT_EQ(object_.FReplaceCount, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Start, 2);
  EXPECT_EQ(list[1].Start, 3);
}

TEST_F(ReplaceInTextTest, FindOnlyCountsAndKeepsTheMatchesAtTheirOldPlaces) {
  // In find-only mode the text is left as it is and the records keep the old positions: the two
  // "o"s are at 5 and 8.
  object_.FMode = fmJustFind;
  TMatchList list;
  std::u16string result;
  object_.ReplaceInText(u"hello world", u"o", u"0000", 0, &list, result);
  EXPECT_EQ(win::Utf16ToUtf8(result), "hello world");
  EXPECT_EQ(object_.FReplaceCount, 2);
  EXPECT_EQ(Describe(list), "5-5 8-8 ");
}

TEST_F(ReplaceInTextTest, WithoutAListStillCountsAndReplaces) {
  std::u16string result;
  // With lowercase "x", uppercase "X" still matches because case is ignored by default.
  object_.ReplaceInText(u"aXbXc", u"x", u"--", 0, nullptr, result);
  EXPECT_EQ(win::Utf16ToUtf8(result), "a--b--c");
  EXPECT_EQ(object_.FReplaceCount, 2);
}

TEST_F(ReplaceInTextTest, ResultMayBeTheTextItself) {
  std::u16string text = u"one two one";
  // Passing the same string as both text and result must work whether or not anything matched.
  object_.ReplaceInText(text, u"one", u"three", 0, nullptr, text);
  EXPECT_EQ(win::Utf16ToUtf8(text), "three two three");
  text = u"unchanged";
  object_.ReplaceInText(text, u"zzz", u"x", 0, nullptr, text);
  EXPECT_EQ(win::Utf16ToUtf8(text), "unchanged");
}

TEST(DigitsToInt, TakesTheDigitsAndSkipsEverythingElse) {
  // The digits are joined in order, so a name with no digits gives 0.
  EXPECT_EQ(DigitsToInt("Excel.Application.16"), 16);
  EXPECT_EQ(DigitsToInt("1abc2"), 12);
  EXPECT_EQ(DigitsToInt(""), 0);
  EXPECT_EQ(DigitsToInt("Excel.Application"), 0);
  // The minus sign is skipped like any other non-digit, so "-7" gives 7 and not a negative number.
  EXPECT_EQ(DigitsToInt("-7"), 7);
}

TEST(DigitsToInt, WrapsAtThirtyTwoBits) {
  // 4294967296 + 5 wraps to 5; 2147483648 wraps to the lowest signed value.
  EXPECT_EQ(DigitsToInt("4294967301"), 5);
  EXPECT_EQ(DigitsToInt("2147483648"), -2147483647 - 1);
}

}  // namespace
