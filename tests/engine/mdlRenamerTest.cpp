/*
 * Tests how a new file name is built from a mask of bracketed tokens, using the file's folder, its
 * name and a time point. The mask and the counter values live in the global RenamerSettings, which
 * Build and RenameByMask write before each name is built. The fixture resets those settings and
 * pins the local time zone, so every expected name is the same on any machine. It also tests the
 * helpers CopyRange and PadNumber, as well as IsNameInItsFolder.
 */
#include "mdlRenamer.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "BaseReplacer.h"

namespace {

// Local time three hours ahead of UTC, without needing the zone database:
// a name that showed UTC would show 05 for the hour.
void UseFixedTimeZone() {
  ::setenv("TZ", "XST-3", 1);
  ::tzset();
}

// 20 October 2010, 08:05:09 in the zone above.
std::chrono::system_clock::time_point SampleTime() {
  // timegm reads the fields as UTC, with the year counted from 1900 and the month from 0; 05:05:09
  // UTC becomes 08:05:09 in the zone set above.
  std::tm utc{};
  utc.tm_year = 2010 - 1900;
  utc.tm_mon = 10 - 1;
  utc.tm_mday = 20;
  utc.tm_hour = 5;
  utc.tm_min = 5;
  utc.tm_sec = 9;
  return std::chrono::system_clock::from_time_t(::timegm(&utc));
}

// Writes the mask into the global settings, because BuildNameByMask takes it from there and not
// from an argument.
std::string Build(const std::string& mask, const std::string& folder = "/Data/Reports/",
                  const std::string& name = "Book.final.xlsx") {
  RenamerSettings.Mask = mask;
  return BuildNameByMask(folder, name, SampleTime());
}

class NameByMask : public ::testing::Test {
 protected:
  // RenamerSettings is global and some tests change it, so each test starts from these values;
  // with them "[C]" gives "00000".
  void SetUp() override {
    UseFixedTimeZone();
    RenamerSettings = TRenamerFileStructure{1, 0, 5, 1, ""};
  }
};

struct MaskCase {
  const char* Mask;
  const char* Expected;
};

std::ostream& operator<<(std::ostream& out, const MaskCase& c) {
  return out << '"' << c.Mask << '"';
}

class MaskTable : public NameByMask, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTable, BuildsTheName) {
  EXPECT_EQ(Build(GetParam().Mask), GetParam().Expected) << GetParam().Mask;
}

// With the name "Book.final.xlsx", [N] gives "Book.final", [E] gives "xlsx" and [F] gives the last
// folder, "Reports". [N2,3] takes three characters from the second one, and [N-3,] takes the last
// three. After [U], all later text is upper case, including literals, until [n]. An unclosed group
// at the end is dropped, and so is the dot before it.
INSTANTIATE_TEST_SUITE_P(Examples, MaskTable, ::testing::Values(
    MaskCase{"[N].[E]", "Book.final.xlsx"},
    MaskCase{"[N]_[Y]-[M]-[D].[E]", "Book.final_2010-10-20.xlsx"},
    MaskCase{"[YMD]_[N].[E]", "20101020_Book.final.xlsx"},
    MaskCase{"[Y-M-D]", "20101020"},
    MaskCase{"[F]_[N].[E]", "Reports_Book.final.xlsx"},
    MaskCase{"[N1-3].[E]", "Boo.xlsx"},
    MaskCase{"[N2,3].[E]", "ook.xlsx"},
    MaskCase{"[N-3,]", "nal"},
    MaskCase{"[N3-]", "ok.final"},
    MaskCase{"[N-3]", "Book.final"},
    MaskCase{"[UN].[E]", "BOOK.FINAL.XLSX"},
    MaskCase{"[UN].[nE]", "BOOK.FINAL.xlsx"},
    MaskCase{"[UN]_[nN]", "BOOK.FINAL_Book.final"},
    MaskCase{"[h][m][s]", "080509"},
    MaskCase{"copy of [N].[E]", "copy of Book.final.xlsx"},
    MaskCase{"[N].[E", "Book.final"}));

// Ranges outside the name clamp or give nothing: [N9-] keeps characters 9 and 10 of "Book.final"
// ("al"), [N-20,3] starts at the first character, and an overflowing number gives "". A range with
// no letter takes its characters from the full file name, as [-4,] shows.
INSTANTIATE_TEST_SUITE_P(EdgeCases, MaskTable, ::testing::Values(
    MaskCase{"[N5-3]", ""},
    MaskCase{"[N0-2]", ""},
    MaskCase{"[N9-]", "al"},
    MaskCase{"[N-20,3]", "Boo"},
    MaskCase{"[N-3-1]", "nal"},
    MaskCase{"[N-3,2]", "na"},
    MaskCase{"[N3]", "Book.final"},
    MaskCase{"[1-4]", "Book"},
    MaskCase{"[-4,]", "xlsx"},
    MaskCase{"[[N]]", "Book.final]"},
    MaskCase{"a]b", "a]b"},
    MaskCase{"[UY]x", "2010X"},
    MaskCase{"[U]abc[L]DEF", "ABCdef"},
    MaskCase{"[LN]", "book.final"},
    MaskCase{"[FNE]", "Reports"},
    MaskCase{"[EN]", "Book.final"},
    MaskCase{"[sN]", "09Book.final"},
    MaskCase{"[Dq!]", "20"},
    MaskCase{"[N99999999999-]", ""},
    MaskCase{"", ""},
    MaskCase{"[N].", "Book.final"},
    MaskCase{"[N]..", "Book.final."}));

TEST_F(NameByMask, FileWithoutExtensionLosesTheTrailingDot) {
  // The name has no extension, so [E] is empty, and the dot before it is dropped, not kept as
  // "README.".
  EXPECT_EQ(Build("[N].[E]", "/Data/", "README"), "README");
}

TEST_F(NameByMask, NameThatBeginsWithItsOnlyDot) {
  // The only dot is the first character, so the name part is empty and the extension is "hidden".
  EXPECT_EQ(Build("<[N]>[E]", "/Data/", ".hidden"), "<>hidden");
}

TEST_F(NameByMask, FileInTheRootFolderHasNoFolderPart) {
  // A file in "/" has an empty [F], so only the literal underscore comes before the name.
  EXPECT_EQ(Build("[F]_[N]", "/", "a.b"), "_a");
  EXPECT_EQ(Build("[F]", "/home/", "a.b"), "home");
}

TEST_F(NameByMask, CaseOfCharactersBeyondAscii) {
  EXPECT_EQ(Build("[UN]", "/d/", "\xC3\xA4pfel.xls"), "\xC3\x84PFEL");
}

TEST_F(NameByMask, RangesCountCharactersNotBytes) {
  // "äpfel" starts with a two-byte character, so [N1-2] gives three bytes, and [N-2,] takes the
  // last two characters, four bytes in all.
  EXPECT_EQ(Build("[N1-2]", "/d/", "\xC3\xA4pfel.xls"), "\xC3\xA4p");
  EXPECT_EQ(Build("[N-2,]", "/d/", "ab\xC3\xA4\xC3\xB6.xls"), "\xC3\xA4\xC3\xB6");
}

// The counter is StartValue + (Counter − 1) × Step, padded to Digits: 10 + 2 × 5 = 20 in two
// digits, and 0 + (−1) × 1 = −1 in five digits gives "000-1".
TEST_F(NameByMask, CounterFollowsItsFormula) {
  EXPECT_EQ(Build("[C]"), "00000");
  RenamerSettings.Counter = 3;
  EXPECT_EQ(Build("[C]"), "00002");
  RenamerSettings.StartValue = 10;
  RenamerSettings.Step = 5;
  RenamerSettings.Digits = 2;
  EXPECT_EQ(Build("[C]"), "20");
  RenamerSettings.Counter = 0;
  RenamerSettings.Step = 1;
  RenamerSettings.StartValue = 0;
  RenamerSettings.Digits = 5;
  EXPECT_EQ(Build("[C]"), "000-1");
}

TEST_F(NameByMask, StopsBeforeTheTokenThatWouldPass260Bytes) {
  const std::string a255(255, 'a');
  // The output stops at the first token that would go past 260 bytes, and nothing after it is
  // kept. 255 + 10 bytes for [N] exceeds the limit. 255 + 1 + 4 is exactly 260, so only "c" is
  // lost. 259 + 2 bytes for "ä" is 261, while 258 + 2 still fits.
  EXPECT_EQ(Build(std::string(300, 'x')), std::string(260, 'x'));
  // The group's ten characters do not fit whole, so it goes, and the
  // literal after it although it alone would fit.
  EXPECT_EQ(Build(a255 + "[N]b"), a255);
  // Exactly 260 bytes still fit.
  EXPECT_EQ(Build(a255 + "b[N1-4]c"), a255 + "bBook");
  // A two-byte character at byte 260 is dropped, not cut in half.
  EXPECT_EQ(Build(std::string(259, 'a') + "\xC3\xA4z"), std::string(259, 'a'));
  EXPECT_EQ(Build(std::string(258, 'a') + "\xC3\xA4z"), std::string(258, 'a') + "\xC3\xA4");
}

TEST(CopyRange, Ranges) {
  // Positions count from 1, and a negative start counts from the end, so (−2, 0) gives "ef". A
  // zero second argument reads to the end. A start of 0 or past the end gives "". A start before
  // the beginning, or a length past the end, is clamped: (−10, 2) gives "ab" and (3, 100) gives
  // "cdef".
  EXPECT_EQ(CopyRange("", 1, 3), "");
  EXPECT_EQ(CopyRange("abcdef", 2, -4), "bcd");
  EXPECT_EQ(CopyRange("abcdef", 2, 3), "bcd");
  EXPECT_EQ(CopyRange("abcdef", 5, 0), "ef");
  EXPECT_EQ(CopyRange("abcdef", 7, 0), "");
  EXPECT_EQ(CopyRange("abcdef", 0, 3), "");
  EXPECT_EQ(CopyRange("abcdef", -2, 0), "ef");
  EXPECT_EQ(CopyRange("abcdef", -4, -2), "cde");
  EXPECT_EQ(CopyRange("abcdef", -10, 2), "ab");
  EXPECT_EQ(CopyRange("abcdef", 4, -2), "");
  EXPECT_EQ(CopyRange("abcdef", 3, 100), "cdef");
}

TEST(PadNumber, PadsInFrontOfTheSignToo) {
  // The zeros go in front of the whole text, minus sign included, and a number wider than the
  // width is never cut: −2147483648 has 11 characters and gets one zero to reach 12.
  EXPECT_EQ(PadNumber(7, 2), "07");
  EXPECT_EQ(PadNumber(2010, 2), "2010");
  EXPECT_EQ(PadNumber(-1, 5), "000-1");
  EXPECT_EQ(PadNumber(42, 0), "42");
  EXPECT_EQ(PadNumber(-2147483647 - 1, 12), "0-2147483648");
}

TEST(RenameByMask, NamesTheFileInItsOwnFolderWithTheRunsCounter) {
  // The built name is joined to the file's own folder, and the third argument becomes
  // RenamerSettings.Counter, so 2 gives "00001". This test has no fixture, so the fields checked
  // below are the ones RenameByMask leaves behind.
  EXPECT_EQ(RenameByMask("/data/Reports/Book.xlsx", "[N]_[C].[E]", 1),
            "/data/Reports/Book_00000.xlsx");
  EXPECT_EQ(RenameByMask("/data/Reports/Book.xlsx", "[F]-[N]_[C].[E]", 2),
            "/data/Reports/Reports-Book_00001.xlsx");
  EXPECT_EQ(RenamerSettings.Counter, 2);
  EXPECT_EQ(RenamerSettings.StartValue, 0);
  EXPECT_EQ(RenamerSettings.Digits, 5);
  EXPECT_EQ(RenamerSettings.Step, 1);
  EXPECT_EQ(RenamerSettings.Mask, "[F]-[N]_[C].[E]");
}

TEST(RenameByMask, EmptyMaskGivesTheFolderAlone) {
  // An empty mask builds an empty name, so only the folder with its trailing slash is left.
  EXPECT_EQ(RenameByMask("/data/Book.xlsx", "", 1), "/data/");
}

TEST(IsNameInItsFolder, OnlyOneEntryOfTheFolderIsAName) {
  // Names made only of dots, or with inner dots or blanks, still count as one entry. An empty
  // name, "." and "..", and any text holding a "/" do not.
  for (const char* name : {"Book.xlsx", "a", "...", ".hidden", "x..y", "name with blanks"}) {
    EXPECT_TRUE(IsNameInItsFolder(name)) << name;
  }
  for (const char* name : {"", ".", "..", "../Book.xlsx", "sub/Book.xlsx", "Book/", "/"}) {
    EXPECT_FALSE(IsNameInItsFolder(name)) << name;
  }
}

TEST(RenameByMask, TakesTheCurrentLocalTime) {
  UseFixedTimeZone();
  // The clock the mask reads: time() reads a coarser one that can lag it
  // across a second's boundary.
  const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  // The call happens at some second between before and after, so each second in that span is
  // formatted in the same zone and one of them has to equal the built name.
  const std::time_t before = now();
  const std::string name = RenameByMask("/d/Book.xlsx", "[YMDhms]", 1);
  const std::time_t after = now();
  auto format = [](std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "/d/%Y%m%d%H%M%S", &local);
    return std::string(text);
  };
  bool taken = false;
  for (std::time_t t = before; t <= after; ++t) taken = taken || name == format(t);
  EXPECT_TRUE(taken) << name;
}

}  // namespace
