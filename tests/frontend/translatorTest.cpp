/*
 * Checks a text table that keeps every text in one growing pool of zero-terminated bytes and finds
 * texts by id through two banks: ids below the bank size hold default texts, and the same id plus
 * the bank size holds a language text that wins whenever it is set. SetText only appends to the
 * pool and repoints the slot, so Used() counts every text ever stored plus the empty text at
 * offset 0. LoadFromFile parses id=text lines into the language bank. The fixture stores three
 * English defaults first, so each case can tell a loaded text from an untouched one.
 */
#include "translator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "FileFixtures.h"
#include "TestNames.h"

namespace {

using namespace std::string_literals;

class TranslatorTest : public ::testing::Test {
 protected:
  // Defaults go to ids 208, 209 and 215 of the default bank; the cases compare against these exact
  // strings.
  void SetUp() override {
    ASSERT_TRUE(folder.Valid());
    table.SetText(208, "Name");
    table.SetText(209, "unchanged");
    table.SetText(215, "Operation completed!");
  }

  // Loads the bytes as a language file.
  bool Load(std::string_view bytes, const std::string& name = "fennick_excel_test.lnm") {
    // The bytes are written unchanged, so zero bytes and mixed CR/LF reach the parser as given;
    // the result is LoadFromFile's own.
    fixtures::WriteBytes(folder / name, std::string(bytes));
    return table.LoadFromFile(folder / name);
  }

  fixtures::TempFolder folder;
  // A capacity of 9500 bytes and a bank size of 3000, the same sizes the shared table is checked
  // for.
  TClassTranslator table{9500, 3000};
};

TEST(TranslatorFresh, EveryIdYieldsTheEmptyText) {
  const TClassTranslator table(9500, 3000);
  // Both bank edges and ids outside them fall back to the empty text.
  for (const std::int32_t id : {0, 1, 208, 2999, -1, 3000, 5999, 6000}) {
    EXPECT_STREQ(table.GetText(id), "") << "id " << id;
  }
  EXPECT_EQ(table.Used(), 1);  // the empty text at offset 0
  EXPECT_EQ(table.Capacity(), 9500);
  EXPECT_EQ(table.BankSize(), 3000);
}

TEST(TranslatorFresh, TextsLieBackToBackAfterTheEmptyText) {
  TClassTranslator table(9500, 3000);
  table.SetText(5, "abc");
  table.SetText(6, "");
  table.SetText(7, "de");
  // Index -1 yields the pool's start, the empty text at offset 0, so offsets can be measured:
  // "abc" takes 1 to 4, "" takes 5, "de" takes 6 to 8, and Used is 9.
  const char* pool = table.GetText(-1);
  EXPECT_EQ(table.GetText(5) - pool, 1);
  EXPECT_EQ(table.GetText(6) - pool, 5);
  EXPECT_EQ(table.GetText(7) - pool, 6);
  EXPECT_EQ(table.Used(), 9);
}

TEST_F(TranslatorTest, LanguageBankWinsOverTheDefault) {
  // 3000 + 209 is the language slot of id 209.
  table.SetText(3000 + 209, "inchangé");
  EXPECT_STREQ(table.GetText(209), "inchangé");
  EXPECT_STREQ(table.GetText(208), "Name");
  // The language slot is no id of its own.
  EXPECT_STREQ(table.GetText(3209), "");
}

TEST_F(TranslatorTest, EmptyLanguageTextStillHidesTheDefault) {
  table.SetText(3000 + 215, "");
  EXPECT_STREQ(table.GetText(215), "");
}

TEST_F(TranslatorTest, IndexOutsideBothBanksChangesNothing) {
  const std::int32_t used = table.Used();
  // -1, 6000 and the largest int32 lie outside both banks, so nothing is appended.
  table.SetText(-1, "x");
  table.SetText(6000, "x");
  table.SetText(2147483647, "x");
  EXPECT_EQ(table.Used(), used);
  EXPECT_STREQ(table.GetText(0), "");
}

TEST_F(TranslatorTest, StoringAgainAppendsAndRepoints) {
  const std::int32_t used = table.Used();
  table.SetText(209, "first");
  table.SetText(209, "second");
  EXPECT_STREQ(table.GetText(209), "second");
  // Both texts stay in the pool: 6 bytes for "first" and its zero, 7 for "second" and its zero.
  EXPECT_EQ(table.Used(), used + 6 + 7);
}

TEST_F(TranslatorTest, NullTextIsStoredAsEmpty) {
  table.SetText(209, nullptr);
  EXPECT_STREQ(table.GetText(209), "");
}

TEST(TranslatorGrowth, PoolGrowsByLengthPlus6000AndKeepsItsTexts) {
  TClassTranslator table(9500, 3000);
  table.SetText(1, "kept");
  // The filler brings the pool to exactly 3000 used bytes, counting its zero.
  const std::string filler(static_cast<std::size_t>(3000 - table.Used() - 1), 'f');
  table.SetText(2, filler.c_str());
  ASSERT_EQ(table.Used(), 3000);
  const std::string large(7000, 'g');
  // 3000 + 7001 exceeds 9500, so the pool grows by the text's length plus 6000: 9500 + 7000 + 6000
  // = 22500; the older texts must survive the move.
  table.SetText(3, large.c_str());
  EXPECT_EQ(table.Capacity(), 22500);
  EXPECT_EQ(table.Used(), 10001);
  EXPECT_STREQ(table.GetText(1), "kept");
  EXPECT_TRUE(table.GetText(2) == filler);
  EXPECT_TRUE(table.GetText(3) == large);
}

TEST(TranslatorGrowth, TextThatFillsThePoolExactlyDoesNotGrowIt) {
  TClassTranslator table(10, 3000);
  table.SetText(1, "12345678");  // 1 + 8 + 1 = 10
  EXPECT_EQ(table.Capacity(), 10);
  // The empty text still needs one byte and 10 + 1 > 10, so even it grows the pool, by 0 + 6000.
  table.SetText(2, "");
  EXPECT_EQ(table.Capacity(), 10 + 0 + 6000);
  EXPECT_STREQ(table.GetText(1), "12345678");
}

// One language file and what one id shows after it was loaded over the
// defaults 208 "Name", 209 "unchanged" and 215 "Operation completed!".
struct ParseCase {
  // Describes the case in failure output and in the generated test name.
  const char* what;
  std::string file;
  std::int32_t id;
  std::string expected;
};

// Lets gtest print a case by its description instead of its bytes.
void PrintTo(const ParseCase& parseCase, std::ostream* out) { *out << parseCase.what; }

class TranslatorParse : public TranslatorTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(TranslatorParse, YieldsTheExpectedText) {
  const ParseCase& c = GetParam();
  // The load succeeds in every case; only the text found for the id differs.
  ASSERT_TRUE(Load(c.file));
  EXPECT_EQ(std::string(table.GetText(c.id)), c.expected) << c.what;
}

// Rules these cases pin down: digits before the first '=' form the id and every other byte there
// is skipped; the text runs to CR, LF or a zero byte; a backslash before a lowercase n becomes CR
// LF, read left to right so "\\n" keeps one backslash; ids that overflow or reach 3000 store
// nothing.
INSTANTIATE_TEST_SUITE_P(
    LanguageFiles, TranslatorParse,
    ::testing::Values(
        ParseCase{"plain line", "215=Fertig!\r\n", 215, "Fertig!"},
        ParseCase{"id and = only", "215=\r\n", 215, ""},
        ParseCase{"blanks around id and =", "  215  = text \r\n", 215, " text "},
        ParseCase{"letters between digits", "2a0b8=Nom\r\n", 208, "Nom"},
        ParseCase{"minus sign skipped", "-208=Nom\r\n", 208, "Nom"},
        ParseCase{"leading zero", "0208=Nom\r\n", 208, "Nom"},
        ParseCase{"further = in text", "209=a=b 7\r\n", 209, "a=b 7"},
        ParseCase{"no digit names id 0", "x=zero\r\n", 0, "zero"},
        ParseCase{"line without =", "209 nothing\r\n", 209, "unchanged"},
        ParseCase{"backslash-n", "209=one\\ntwo\r\n", 209, "one\r\ntwo"},
        ParseCase{"two backslashes and n", "209=a\\\\nb\r\n", 209, "a\\\r\nb"},
        ParseCase{"capital N stays", "209=a\\Nb\r\n", 209, "a\\Nb"},
        ParseCase{"lone backslash at the end", "209=tail\\", 209, "tail\\"},
        ParseCase{"backslash-n twice", "209=\\n\\n", 209, "\r\n\r\n"},
        ParseCase{"last line without line end", "208=x\r\n209=last", 209, "last"},
        ParseCase{"last line of one byte", "209=", 209, ""},
        ParseCase{"last id wins", "209=x\r\n209=y\r\n", 209, "y"},
        ParseCase{"CR alone ends a line", "209=a\rb=c", 209, "a"},
        ParseCase{"LF alone ends a line", "209=a\nb=c", 0, "c"},
        ParseCase{"id broken by a line end", "2\n09=x", 9, "x"},
        ParseCase{"id broken: 209 untouched", "2\n09=x", 209, "unchanged"},
        ParseCase{"zero byte ends the text", "209=ab\0cd\r\n"s, 209, "ab"},
        ParseCase{"zero byte before = skipped", "2\0"s "09=z", 209, "z"},
        ParseCase{"byte-order mark skipped", "\xEF\xBB\xBF" "209=bom", 209, "bom"},
        ParseCase{"separator lines", "*****\r\n209=x\r\n*****\r\n", 209, "x"},
        ParseCase{"bytes kept unconverted", "209=\xE9t\xE9\r\n", 209, "\xE9t\xE9"},
        ParseCase{"id 2999 is the last", "2999=end", 2999, "end"},
        ParseCase{"line after id 3000", "3000=out\r\n209=in", 209, "in"},
        ParseCase{"overflowing id stores nothing", "4294967504=wrapped\r\n", 208, "Name"},
        ParseCase{"very long id stores nothing", "99999999999999999999208=x", 208, "Name"}),
    [](const ::testing::TestParamInfo<ParseCase>& item) { return TestCaseName(item.param.what); });

// 4294967504 would wrap to 208 in 32 bits, so a wrapped id would overwrite "Name"; Used grows by
// 2, for "d" and its zero.
TEST_F(TranslatorTest, IdsOutsideTheBankStoreNothingAndSpareTheirNeighbours) {
  const std::int32_t used = table.Used();
  ASSERT_TRUE(Load("3000=a\r\n5999=b\r\n4294967504=c\r\n-1=d\r\n"));
  // "-1" names id 1, the only line that is stored.
  EXPECT_EQ(table.Used(), used + 2);
  EXPECT_STREQ(table.GetText(1), "d");
  EXPECT_STREQ(table.GetText(208), "Name");
}

TEST_F(TranslatorTest, EmptyFileAndSeparatorsOnlyLoadAndStoreNothing) {
  const std::int32_t used = table.Used();
  // Both loads succeed even though nothing is stored.
  EXPECT_TRUE(Load(""));
  EXPECT_TRUE(Load("**********\r\n*****\r\n"));
  EXPECT_EQ(table.Used(), used);
}

TEST_F(TranslatorTest, MissingFileYieldsFalseAndKeepsTheTexts) {
  ASSERT_TRUE(Load("209=first\r\n"));
  const std::int32_t used = table.Used();
  // A missing name and a directory both fail, and the earlier text must stay.
  EXPECT_FALSE(table.LoadFromFile(folder / "fennick_excel_none.lnm"));
  EXPECT_FALSE(table.LoadFromFile(folder.Path()));
  EXPECT_EQ(table.Used(), used);
  EXPECT_STREQ(table.GetText(209), "first");
}

TEST_F(TranslatorTest, SecondFileReplacesOnlyTheIdsItHolds) {
  // Loaded texts land in language slots, so the second file covers only the ids it names.
  ASSERT_TRUE(Load("208=Nom\r\n209=inchangé\r\n", "one.lnm"));
  ASSERT_TRUE(Load("209=unverändert\r\n", "two.lnm"));
  EXPECT_STREQ(table.GetText(208), "Nom");
  EXPECT_STREQ(table.GetText(209), "unverändert");
  EXPECT_STREQ(table.GetText(215), "Operation completed!");
}

TEST_F(TranslatorTest, FileThatAnotherProcessSharesStillLoads) {
  const std::string path = folder / "shared.lnm";
  fixtures::WriteBytes(path, "209=shared\r\n");
  // Another process holds the file open while sharing read and write; loading must still read it.
  const ChildHoldingFile holder(path, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
  ASSERT_TRUE(holder.Holding());
  EXPECT_TRUE(table.LoadFromFile(path));
  EXPECT_STREQ(table.GetText(209), "shared");
}

TEST_F(TranslatorTest, FileThatAnotherProcessHoldsExclusivelyDoesNotLoad) {
  const std::string path = folder / "locked.lnm";
  fixtures::WriteBytes(path, "209=locked\r\n");
  // With share mode 0 the file cannot be read, LoadFromFile returns false and 209 keeps its
  // default.
  const ChildHoldingFile holder(path, 0);
  ASSERT_TRUE(holder.Holding());
  EXPECT_FALSE(table.LoadFromFile(path));
  EXPECT_STREQ(table.GetText(209), "unchanged");
}

// A big file of many lines loads whole; the texts land in the pool once.
TEST_F(TranslatorTest, BigFileOfManyLinesLoadsWhole) {
  std::string text;
  // Ids cycle through 300 to 349, so id 349 last gets i = 799999 and id 300 gets 799950; the whole
  // text stays below 16 MiB.
  for (int i = 0; i < 800000; ++i) text += std::to_string(300 + i % 50) + "=line " + std::to_string(i) + "\r\n";
  ASSERT_LT(text.size(), 16u << 20);
  const std::int32_t used = table.Used();
  EXPECT_TRUE(Load(text));
  EXPECT_STREQ(table.GetText(349), "line 799999");
  EXPECT_STREQ(table.GetText(300), "line 799950");
  EXPECT_STREQ(table.GetText(209), "unchanged");
  // Each stored text costs its own bytes and a zero, no more.
  std::int64_t stored = 0;
  // Every line appends, so Used grows by all 800000 texts and their zeros, not only the 50 that
  // stay visible.
  for (int i = 0; i < 800000; ++i) stored += static_cast<std::int64_t>(("line " + std::to_string(i)).size()) + 1;
  EXPECT_EQ(table.Used() - used, stored);
}

// What no language file is does not get read: the English texts stay.
TEST_F(TranslatorTest, OversizedOrSpecialFileIsNotLoaded) {
  const std::string big = folder / "big.lnm";
  fixtures::WriteBytes(big, "209=too big\r\n");
  // Sizes of 16 MiB plus one byte and 1 GiB, reached by truncate without writing data.
  for (const off_t size : {off_t{(16 << 20) + 1}, off_t{1} << 30}) {
    ASSERT_EQ(::truncate(big.c_str(), size), 0);  // sparse
    EXPECT_FALSE(table.LoadFromFile(big)) << size;
  }
  const std::string fifo = folder / "fifo.lnm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A FIFO and a link to /dev/zero are no regular files of known size and must be refused as well.
  EXPECT_FALSE(table.LoadFromFile(fifo));
  const std::string zero = folder / "zero.lnm";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_FALSE(table.LoadFromFile(zero));
  EXPECT_STREQ(table.GetText(209), "unchanged");
  // Right at the limit a file still loads.
  ASSERT_EQ(::truncate(big.c_str(), off_t{16} << 20), 0);
  // The file is now its text bytes followed by zero bytes up to 16 MiB; those bytes form no line
  // with '=', so only 209 is stored.
  EXPECT_TRUE(table.LoadFromFile(big));
  EXPECT_STREQ(table.GetText(209), "too big");
}

TEST_F(TranslatorTest, LanguageLoadedBeforeTheDefaultsStillWins) {
  TClassTranslator fresh(9500, 3000);
  fixtures::WriteBytes(folder / "early.lnm", "215=Terminé !\r\n");
  ASSERT_TRUE(fresh.LoadFromFile(folder / "early.lnm"));
  // The file's text sits in language slot 3215, so setting the default afterwards cannot hide it.
  fresh.SetText(215, "Operation completed!");
  EXPECT_STREQ(fresh.GetText(215), "Terminé !");
}

TEST(TranslatorGlobal, OneTableOfTheLibrarysSize) {
  // Translator() hands out the same table on each call; its capacity may already exceed 9500 if
  // earlier stores grew it.
  TClassTranslator& table = Translator();
  EXPECT_EQ(&table, &Translator());
  EXPECT_EQ(table.BankSize(), 3000);
  EXPECT_GE(table.Capacity(), 9500);
}

}  // namespace
