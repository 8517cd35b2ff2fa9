/*
 * Tests how a filter text is split into masks and how masks are matched against file names.
 * ParseFilterList turns a semicolon-separated text into items, each holding the mask in upper and
 * lower case and its length in characters, and appends them to the list it is given. MatchFilter
 * tests one item against a name, with "*" and "?" wildcards and matching that ignores case.
 * MatchFilterList tries each item of a list and gives back its default argument only when the list
 * is empty. The Mask helper parses one mask into one item for the single-mask cases.
 */
#include "mdFiltres.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Expects exactly one item; on an empty list it returns a default item, so a failed expectation
// does not also end the test by reading past the list.
TPartFilterItem Mask(const std::string& mask) {
  TPartFilterList list;
  ParseFilterList(mask, list);
  EXPECT_EQ(list.size(), 1u) << mask;
  return list.empty() ? TPartFilterItem{} : list.front();
}

TEST(ParseFilterList, SplitsTrimsAndSkipsEmptyParts) {
  TPartFilterList list;
  // The tab and blanks around each part are trimmed, and the empty parts between ";;", after the
  // blanks and at the end are skipped, leaving two items; "*.xls" has MaskLength 5.
  ParseFilterList(" *.xls ;;\t*.XLSX;  ;", list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].UpperMask, "*.XLS");
  EXPECT_EQ(list[0].LowerMask, "*.xls");
  EXPECT_EQ(list[0].MaskLength, 5);
  EXPECT_EQ(list[1].UpperMask, "*.XLSX");
  EXPECT_EQ(list[1].LowerMask, "*.xlsx");
  EXPECT_EQ(list[1].MaskLength, 6);
}

TEST(ParseFilterList, AppendsToWhatTheListHolds) {
  TPartFilterList list;
  ParseFilterList("a", list);
  // Parsing an empty text adds nothing, and a later call appends: 1 + 0 + 2 gives three items,
  // with "c" last.
  ParseFilterList("", list);
  ParseFilterList("b;c", list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].LowerMask, "c");
}

TEST(ParseFilterList, CountsCharactersNotBytes) {
  // "ä" is two bytes in UTF-8, so the mask is four bytes long but three characters, and MaskLength
  // counts 3.
  const TPartFilterItem item = Mask("\xC3\xA4?*");  // ä?*
  EXPECT_EQ(item.MaskLength, 3);
  EXPECT_EQ(item.UpperMask, "\xC3\x84?*");
  EXPECT_EQ(item.LowerMask, "\xC3\xA4?*");
}

TEST(FreeFilterList, EmptiesTheList) {
  TPartFilterList list;
  ParseFilterList("*.xls;*.xlsx", list);
  FreeFilterList(list);
  EXPECT_TRUE(list.empty());
}

struct NameCase {
  const char* Name;
  bool Fits;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << '"' << c.Name << '"';
}

class WorkbookMasks : public ::testing::TestWithParam<NameCase> {};

TEST_P(WorkbookMasks, FitWhatTheWorkerSendsOn) {
  TPartFilterList list;
  ParseFilterList("*.xls;*.xlsx", list);
  // The list is not empty, so the true default plays no part and each answer comes from the two
  // masks alone.
  EXPECT_EQ(MatchFilterList(GetParam().Name, list, true), GetParam().Fits) << GetParam().Name;
}

// The mask is matched against the whole text given, so "*" also covers folder separators in both
// path styles; ".xls" fits because "*" may be empty, and "a.xls.bak" fails because the text must
// end where the mask does.
INSTANTIATE_TEST_SUITE_P(MatchFilterList, WorkbookMasks, ::testing::Values(
    NameCase{"Book.xls", true},
    NameCase{"book.XLSX", true},
    NameCase{"x.xls.xls", true},
    NameCase{".xls", true},
    NameCase{"C:\\dir\\b.XLS", true},
    NameCase{"/home/user/Reports/b.Xlsx", true},
    NameCase{"a.xlsm", false},
    NameCase{"a.xls.bak", false},
    NameCase{"a.xl", false},
    NameCase{"xls", false},
    NameCase{"", false}));

struct MaskCase {
  const char* Mask;
  const char* Name;
  bool Fits;
};

std::ostream& operator<<(std::ostream& out, const MaskCase& c) {
  return out << '"' << c.Mask << "\" on \"" << c.Name << '"';
}

class SingleMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SingleMasks, Fit) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(MatchFilter(c.Name, Mask(c.Mask)), c.Fits) << c.Mask << " / " << c.Name;
}

// These cases pin outcomes that ordinary wildcard rules would not predict: "*.*" fits a name with
// no dot at all, and "..." fits "..", while "a.*" does not fit "a".
INSTANTIATE_TEST_SUITE_P(MatchFilter, SingleMasks, ::testing::Values(
    MaskCase{"*.*", "README", true},
    MaskCase{"*.*", "", true},
    MaskCase{"*.*", "a.b", true},
    MaskCase{"*", "anything at all.txt", true},
    MaskCase{"*", "", true},
    MaskCase{"a?c", "abc", true},
    MaskCase{"a?c", "ac", false},
    MaskCase{"a", "a", true},
    MaskCase{"a", "A", true},
    MaskCase{"a", "aa", false},
    MaskCase{"?", "x", true},
    MaskCase{"?", "ab", false},
    MaskCase{"...", "..", true},
    MaskCase{"..", "", true},
    MaskCase{"..", "...", false},
    MaskCase{"a.*", "a", false},
    MaskCase{"a.*", "a.txt", true},
    MaskCase{"abc*", "abc", true},
    MaskCase{"abc*", "abcdef", true},
    MaskCase{"abc*", "xabc", false},
    MaskCase{"a*b*c", "aXbYc", true},
    MaskCase{"a*b*c", "aXcYb", false},
    MaskCase{"*b*c", "abbc", true},
    MaskCase{"a**c", "abc", true},
    // A part that has been settled is not taken again by the next one.
    MaskCase{"ab*b", "ab", false},
    MaskCase{"ab*b", "abb", true},
    // Case forms of characters beyond ASCII match too; "?" takes a whole
    // character, not one byte of it.
    MaskCase{"*.\xC3\xA4", "x.\xC3\x84", true},
    MaskCase{"\xC3\x84*", "\xC3\xA4pfel.xls", true},
    MaskCase{"a?c", "a\xC3\xA4" "c", true},
    MaskCase{"a??c", "a\xC3\xA4" "c", false},
    MaskCase{"\xC3\xA4", "\xC3\xA5", false}));

TEST(MatchFilterList, EmptyListAnswersTheDefault) {
  const TPartFilterList empty;
  // An empty list has no mask to try, so the result is whatever default is passed in.
  EXPECT_TRUE(MatchFilterList("a.doc", empty, true));
  EXPECT_FALSE(MatchFilterList("a.doc", empty, false));
}

TEST(MatchFilterList, TriesEveryMaskAndIgnoresTheDefault) {
  TPartFilterList list;
  ParseFilterList("*.doc;*.txt", list);
  // "a.txt" fits the second mask even with a false default, and "a.xls" fits neither mask even
  // with a true default.
  EXPECT_TRUE(MatchFilterList("a.txt", list, false));
  EXPECT_FALSE(MatchFilterList("a.xls", list, true));
}

}  // namespace
