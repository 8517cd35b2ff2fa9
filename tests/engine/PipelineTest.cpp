// The engine end to end: translation tables applied to real workbooks
// through TMSExcelFennick and the spreadsheet application, the results read
// back with openpyxl and LibreOffice.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PipelineTestSupport.h"

namespace {

using engine_testing::Fact;
using engine_testing::FactsAbout;
using engine_testing::Fixture;
using engine_testing::LibreOfficeFacts;
using engine_testing::OpenpyxlFacts;
using fixtures::Exists;
using fixtures::ReadBytes;

using engine_testing::ffAll;
using engine_testing::PipelineTest;

// ---- rows that find nothing ------------------------------------------------

// Each part of a package with a digest of its bytes, one a line.
std::vector<std::string> PartDigests(const std::string& path) {
  // Runs a short Python script that prints each zip member's name followed by the SHA-256 of its
  // uncompressed bytes. Comparing two such lists compares packages part by part and in entry
  // order, not as archive bytes.
  return fixtures::RunLines(
      "/usr/bin/python3 -c 'import hashlib, sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in z.namelist(): print(n, hashlib.sha256(z.read(n)).hexdigest())' " +
      fixtures::ShellQuoted(path));
}

// A translation table and search flags under which a checked engine and an unchecked engine must
// produce the same file.
struct LeftOutCase {
  const char* Name;
  const char* Table;
  std::uint32_t Flags;
};

std::ostream& operator<<(std::ostream& out, const LeftOutCase& c) { return out << c.Name; }

class RowsFindingNothing : public PipelineTest, public ::testing::WithParamInterface<LeftOutCase> {};

// A run whose table CheckTable kept leaves out the rows that find no cell;
// one that reads the table for each file applies every row.  The files
// they save must be the same to the byte, views of every sheet included.
TEST_P(RowsFindingNothing, AreLeftOutWithTheSameFileSaved) {
  const LeftOutCase& c = GetParam();
  const std::string kept = Copy("doc_rows_view.xlsx", "kept.xlsx");
  const std::string read = Copy("doc_rows_view.xlsx", "read.xlsx");
  // Engine runs CheckTable, so rows that find nothing can be dropped; sfNoBackup keeps .bak files
  // out of the folder.
  auto checked = Engine(c.Table, c.Flags | sfNoBackup);
  ASSERT_TRUE(checked);
  // Built by hand, with backup off, and never given CheckTable, so every row of the table is
  // applied to each file.
  TMSExcelFennick unchecked(nullptr, false, "[N].[E]", c.Flags | sfNoBackup, 0);
  ASSERT_TRUE(unchecked.OpenTable(Fixture(c.Table)));
  ASSERT_TRUE(unchecked.StartExcel());
  const Outcome left = Process(*checked, kept);
  const Outcome every = Process(unchecked, read);
  EXPECT_EQ(left.Result, rcSuccess);
  EXPECT_EQ(left.Result, every.Result);
  EXPECT_EQ(left.Count, every.Count);
  // Equal digests for every part show that dropping rows changed nothing in the saved package,
  // sheet views included.
  EXPECT_EQ(PartDigests(kept), PartDigests(read));
}

// The table's last row either finds a cell or finds none, tried plainly and with the formula and
// case flags.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, RowsFindingNothing,
    ::testing::Values(LeftOutCase{"LastRowFindsNone", "table_rows_end_finding_none.xlsx", 0},
                      LeftOutCase{"LastRowFinds", "table_rows_end_finding.xlsx", 0},
                      LeftOutCase{"Formulas", "table_rows_end_finding_none.xlsx", sfFormulas},
                      LeftOutCase{"MatchCase", "table_rows_end_finding.xlsx", sfCaseSensitive}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- matching modes -------------------------------------------------------

struct ModeCase {
  const char* Name;
  std::uint32_t Flags;
  // Total replacements expected for doc_words.xlsx with table_basic.xlsx under these flags.
  std::int32_t Count;
  std::vector<std::pair<std::string, std::string>> Cells;  // openpyxl's cell facts
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.Name; }

class MatchingModes : public PipelineTest, public ::testing::WithParamInterface<ModeCase> {};

// The same document and table in every mode; only the flags decide the count and which cells
// change.
TEST_P(MatchingModes, ChangeExactlyTheMatchingText) {
  const ModeCase& c = GetParam();
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const Outcome outcome = Run("table_basic.xlsx", path, c.Flags);
  EXPECT_EQ(outcome.Result, rcSuccess);
  // A run that changed something ends at the saving step.
  EXPECT_EQ(outcome.Step, psSaving);
  EXPECT_EQ(outcome.Count, c.Count);
  const auto facts = OpenpyxlFacts(path);
  // Only the listed cells are checked; cells not listed may differ between modes.
  for (const auto& [cell, expected] : c.Cells) {
    EXPECT_EQ(Fact(facts, "cell " + cell + " "), expected) << cell;
  }
  // Numbers and logical values keep their types.
  EXPECT_EQ(Fact(facts, "cell Words!A6 "), "n 42");
  EXPECT_EQ(Fact(facts, "cell Words!C5 "), "b True");
  EXPECT_EQ(Fact(facts, "cell Words!A5 "), "s 'dog'");
}

// Plain replaces inside words and ignores case (12); CaseSensitive leaves "CAT and Cat" (10);
// WholeWord keeps "Concat", "category" and "x_cat", so an underscore counts as part of a word (8);
// WholeCell changes only the cell that is exactly the find text (1).
INSTANTIATE_TEST_SUITE_P(
    Pipeline, MatchingModes,
    ::testing::Values(
        ModeCase{"Plain", 0, 12,
                 {{"Words!A1", "s 'dog'"}, {"Words!A2", "s 'Condog dog'"},
                  {"Words!A3", "s 'dogegory'"}, {"Words!A4", "s 'dog and dog'"},
                  {"Words!B1", "s 'x_dog dog'"}, {"Words!B2", "s 'dog, condog; dog'"},
                  {"More!B3", "s 'one dog'"}}},
        ModeCase{"CaseSensitive", sfCaseSensitive, 10,
                 {{"Words!A4", "s 'CAT and Cat'"}, {"Words!A2", "s 'Condog dog'"}}},
        ModeCase{"WholeWord", sfWholeWord, 8,
                 {{"Words!A1", "s 'dog'"}, {"Words!A2", "s 'Concat dog'"},
                  {"Words!A3", "s 'category'"}, {"Words!A4", "s 'dog and dog'"},
                  {"Words!B1", "s 'x_cat dog'"}, {"Words!B2", "s 'dog, concat; dog'"}}},
        ModeCase{"WholeWordCaseSensitive", sfWholeWord | sfCaseSensitive, 6,
                 {{"Words!A4", "s 'CAT and Cat'"}, {"Words!B2", "s 'dog, concat; dog'"}}},
        ModeCase{"WholeCell", sfWholeCell, 1,
                 {{"Words!A1", "s 'dog'"}, {"Words!A2", "s 'Concat cat'"},
                  {"More!B3", "s 'one cat'"}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(PipelineTest, FindOnlyCountsAndWritesNothing) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string before = ReadBytes(path);
  // sfJustFind finds the same 12 matches as the plain run but stops at psReadingRow: no byte of
  // the file changes and no backup is made.
  const Outcome outcome = Run("table_basic.xlsx", path, sfJustFind);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Step, psReadingRow);
  EXPECT_EQ(outcome.Count, 12);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(Exists(path + ".bak"));
}

TEST_F(PipelineTest, NoMatchLeavesTheFileAlone) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string before = ReadBytes(path);
  // With no match the result is rcUnchanged, the run never gets past reading rows, and nothing is
  // written or backed up.
  const Outcome outcome = Run("table_zebra.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcUnchanged);
  EXPECT_EQ(outcome.Step, psReadingRow);
  EXPECT_EQ(outcome.Count, 0);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(Exists(path + ".bak"));
}

TEST_F(PipelineTest, CellA1AsTheOnlyCandidateIsReplacedOnce) {
  const std::string path = Copy("doc_a1.xlsx", "a1.xlsx");
  // A1 is the only cell holding the find text, so exactly one replacement is counted.
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 1);
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Sheet!A1 "), "s 'dog'");
}

TEST_F(PipelineTest, ReplacementHoldingTheFindTextIsAppliedOncePerCell) {
  const std::string path = Copy("doc_grow.xlsx", "grow.xlsx");
  // The replacement contains the find text, yet the count stays at 4: replaced text is not
  // searched again, so cells stop at one replacement per occurrence.
  const Outcome outcome = Run("table_grow.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 4);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Sheet!A1 "), "s 'aa'");
  EXPECT_EQ(Fact(facts, "cell Sheet!B1 "), "s 'aa b aa'");
  EXPECT_EQ(Fact(facts, "cell Sheet!A2 "), "s 'xaa'");
  EXPECT_EQ(Fact(facts, "cell Sheet!C3 "), "s 'none'");
}

TEST_F(PipelineTest, NumbersAndDatesOfTheTableAreTakenAsTheSheetShowsThem) {
  const std::string path = Copy("doc_values.xlsx", "values.xlsx");
  // Dates and percentages in the table are matched and written as the sheet displays them, e.g.
  // "2010-10-20" and "25%", not as their stored numbers.
  const Outcome outcome = Run("table_values.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 3);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Sheet!A1 "), "s 'total 2010-10-20'");
  EXPECT_EQ(Fact(facts, "cell Sheet!A2 "), "s ' now'");  // an empty replacement deletes
  EXPECT_EQ(Fact(facts, "cell Sheet!A3 "), "s '25% days'");
}

TEST_F(PipelineTest, FindTextLongerThanTheSearchTakesStillDecidesByTheWholeText) {
  // 150 two-byte characters: the search gets the first 127 of them.
  const std::string path = Copy("doc_long_find.xlsx", "long.xlsx");
  // A2 shares only the first 127 characters with the 150-character find text; the search finds it,
  // but the whole text decides, so only A1 is replaced (count 1).
  const Outcome outcome = Run("table_long_find.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 1);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Sheet!A1 "), "s '<short>'");
  std::string accents;
  // Expected A2: 127 copies of the two-byte character, then "x", unchanged.
  for (int k = 0; k < 127; ++k) accents += "\xC3\xA9";
  EXPECT_EQ(Fact(facts, "cell Sheet!A2 "), "s '" + accents + "x'");
}

// ---- values, formulas, hyperlinks -----------------------------------------

TEST_F(PipelineTest, ValuesModeWritesTheNewValueInPlaceOfAFormula) {
  const std::string path = Copy("doc_formulas.xlsx", "formulas.xlsx");
  // Without sfFormulas the value a formula shows is matched, and the result is written as a plain
  // string in place of the formula; A2's formula shows no match and stays a formula.
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 2);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Formulas!A1 "), "s 'dogs'");
  EXPECT_EQ(Fact(facts, "cell Formulas!B1 "), "s 'plain dog'");
  EXPECT_EQ(Fact(facts, "cell Formulas!A2 "), "f '=\"b\"&\"ird\"'");
}

TEST_F(PipelineTest, FormulasModeRewritesTheFormulaText) {
  const std::string path = Copy("doc_formulas.xlsx", "formulas.xlsx");
  // sfFormulas searches the formula text itself, so A1 stays a formula with the replacement inside
  // its string literal.
  const Outcome outcome = Run("table_basic.xlsx", path, sfFormulas);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 2);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Formulas!A1 "), "f '=\"dog\"&\"s\"'");
  EXPECT_EQ(Fact(facts, "cell Formulas!B1 "), "s 'plain dog'");
}

// Flags, expected count and the hyperlink targets expected afterwards on the open and on the
// protected sheet.
struct LinkCase {
  const char* Name;
  std::uint32_t Flags;
  std::int32_t Count;
  const char* OpenLink;
  const char* LockedLink;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.Name; }

class HyperlinkModes : public PipelineTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(HyperlinkModes, RewriteAddressesOnlyInTheHyperlinkMode) {
  const LinkCase& c = GetParam();
  const std::string path = Copy("doc_protected.xlsx", "links.xlsx");
  const Outcome outcome = Run("table_basic.xlsx", path, c.Flags);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, c.Count);
  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Open!A1 "), "s 'dog'");
  // The protected sheet's cells are never touched.
  EXPECT_EQ(Fact(facts, "cell Locked!A1 "), "s 'cat'");
  // openpyxl reports both target and location; these external links have no location.
  EXPECT_EQ(Fact(facts, "link Open!A2 "), std::string("target=") + c.OpenLink + " location=None");
  EXPECT_EQ(Fact(facts, "link Locked!B1 "), std::string("target=") + c.LockedLink + " location=None");
}

// With both the hyperlink and the formula bit set, the run behaves as value mode: same count and
// the same untouched addresses as Values.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, HyperlinkModes,
    ::testing::Values(
        LinkCase{"Values", 0, 1, "http://www.CAT.example/cat.html", "http://cat.example/"},
        // Addresses ignore case, also in a case-sensitive run; protected
        // sheets' addresses are rewritten too.
        LinkCase{"Hyperlinks", sfHyperlinks | sfCaseSensitive, 4,
                 "http://www.dog.example/dog.html", "http://dog.example/"},
        LinkCase{"BothBitsMeanValues", sfHyperlinks | sfFormulas, 1,
                 "http://www.CAT.example/cat.html", "http://cat.example/"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- formats --------------------------------------------------------------

// The LibreOffice properties of the replaced text, for each formatting bit.
struct FormatCase {
  const char* Name;
  // One ff* format bit, run on its own.
  std::uint32_t Bit;
  const char* Key;    // the property the bit copies
  const char* Value;  // its value in the replace-with cell
};

// The replaced text carries a full font of its own: the cell's, with what
// the bits copied.
std::string RunProperties(const std::string& key, const std::string& value) {
  // The cell's own font as LibreOffice reports it; only the property named by key takes the copied
  // value. E.g. ("weight", "bold") gives "color=#000000 font=Calibri size=11pt style=normal
  // underline=none weight=bold".
  std::vector<std::pair<std::string, std::string>> properties = {
      {"color", "#000000"}, {"font", "Calibri"},   {"size", "11pt"},
      {"style", "normal"},  {"underline", "none"}, {"weight", "normal"}};
  std::string text;
  for (auto& [name, setting] : properties) {
    if (name == key) setting = value;
    text += (text.empty() ? "" : " ") + name + "=" + setting;
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.Name; }

class FormatBits : public PipelineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatBits, EachBitCopiesItsOwnFormatOntoTheReplacedTextOnly) {
  const FormatCase& c = GetParam();
  const std::string path = Copy("doc_formats.xlsx", "formats.xlsx");
  // No search flags; only c.Bit is passed as the format flags.
  const Outcome outcome = Run("table_formats.xlsx", path, 0, c.Bit);
  ASSERT_EQ(outcome.Result, rcSuccess);
  const auto facts = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(facts, "text Sheet!A2 "), "the LION sat");
  const std::vector<std::string> runs = FactsAbout(facts, "run Sheet!A2 ");
  // The cell splits into the text before the match, the replaced word and the text after; "|-"
  // marks a run with no properties of its own.
  ASSERT_EQ(runs.size(), 3u) << ::testing::PrintToString(runs);
  EXPECT_EQ(runs[0], "0 the |-");
  EXPECT_EQ(runs[1], "1 LION|" + RunProperties(c.Key, c.Value));
  EXPECT_EQ(runs[2], "2  sat|-");
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, FormatBits,
    ::testing::Values(FormatCase{"Bold", ffBold, "weight", "bold"},
                      FormatCase{"Italic", ffItalic, "style", "italic"},
                      FormatCase{"FontColor", ffFontColor, "color", "#ff0000"},
                      FormatCase{"FontSize", ffFontSize, "size", "14pt"},
                      FormatCase{"FontName", ffFontName, "font", "Courier New"},
                      FormatCase{"Underline", ffUnderline, "underline", "solid"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(PipelineTest, EveryReplacedOccurrenceTakesAllTheFormats) {
  const std::string path = Copy("doc_formats.xlsx", "formats.xlsx");
  // Every format bit but the highlight, which shows as a cell background and not among run
  // properties.
  const Outcome outcome = Run("table_formats.xlsx", path, 0, ffAll & ~ffHighlight);
  ASSERT_EQ(outcome.Result, rcSuccess);
  // All four matches in the sheet are counted, two of them in A3.
  EXPECT_EQ(outcome.Count, 4);
  const auto facts = LibreOfficeFacts(path);
  const std::string formatted =
      "LION|color=#ff0000 font=Courier New size=14pt style=italic underline=solid weight=bold";
  EXPECT_EQ(Fact(facts, "text Sheet!A3 "), "LION and LION");
  const std::vector<std::string> runs = FactsAbout(facts, "run Sheet!A3 ");
  ASSERT_EQ(runs.size(), 3u) << ::testing::PrintToString(runs);
  EXPECT_EQ(runs[0], "0 " + formatted);
  EXPECT_EQ(runs[1], "1  and |-");
  EXPECT_EQ(runs[2], "2 " + formatted);
  // A4 holds no match and keeps a single run with no properties.
  EXPECT_EQ(Fact(facts, "text Sheet!A4 "), "dog");
  EXPECT_EQ(FactsAbout(facts, "run Sheet!A4 "), (std::vector<std::string>{"0 dog|-"}));
  // The workbook's font is the theme's: Excel draws the chosen typeface
  // only when the runs no longer say they take the theme's.
  EXPECT_EQ(fixtures::OutputProblems(path), std::vector<std::string>{});
}

// A cell of hundreds or thousands of matches: each takes every format, the
// blanks between them none, and the next cell's match is formatted too.
// The runs are read as the XML states them; LibreOffice, which keeps apart
// only the first few thousand runs of a text, reads the smaller cell.
class ManyMatches : public PipelineTest, public ::testing::WithParamInterface<int> {};

TEST_P(ManyMatches, EveryMatchTakesEveryFormatAndTheRestStaysPlain) {
  const int matches = GetParam();
  const std::string path = Copy("doc_cats_" + std::to_string(matches) + ".xlsx", "cats.xlsx");
  const Outcome outcome = Run("table_formats.xlsx", path, 0, ffAll);
  ASSERT_EQ(outcome.Result, rcSuccess);
  // One replacement per match in A1 plus one in A2.
  EXPECT_EQ(outcome.Count, matches + 1);

  std::string text;
  // Expected A1 text: "LION " repeated once per match, e.g. 400 times.
  for (int k = 0; k < matches; ++k) text += "LION ";
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Sheet!A1 "), "s '" + text + "'");
  // The run properties as written in the XML for each replaced word, read by fixtures::ListedRuns
  // without LibreOffice.
  const std::string stated = "LION|b color=FFFF0000 family=2 i rFont=Courier New sz=14 u";
  const auto listed = fixtures::ListedRuns(path);
  const std::vector<std::string> runs = FactsAbout(listed, "run Sheet!A1 ");
  // Each match becomes a formatted run followed by a plain blank run, so there are 2 × matches
  // runs: even indexes are matches, odd ones are the blanks.
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(2 * matches));
  for (std::size_t k = 0; k < runs.size(); k += 2) {
    ASSERT_EQ(runs[k], std::to_string(k) + " " + stated) << "match " << k / 2;
    ASSERT_EQ(runs[k + 1], std::to_string(k + 1) + "  |-") << "after match " << k / 2;
  }
  EXPECT_EQ(FactsAbout(listed, "run Sheet!A2 "), (std::vector<std::string>{"0 " + stated}));
  // Only the 400-match workbook is also checked through LibreOffice.
  if (matches > 1000) return;

  const auto facts = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(facts, "text Sheet!A1 "), text);
  const std::string shown =
      "LION|color=#ff0000 font=Courier New size=14pt style=italic underline=solid weight=bold";
  const std::vector<std::string> shownRuns = FactsAbout(facts, "run Sheet!A1 ");
  ASSERT_EQ(shownRuns.size(), static_cast<std::size_t>(2 * matches));
  for (std::size_t k = 0; k < shownRuns.size(); k += 2) {
    ASSERT_EQ(shownRuns[k], std::to_string(k) + " " + shown) << "match " << k / 2;
    ASSERT_EQ(shownRuns[k + 1], std::to_string(k + 1) + "  |-") << "after match " << k / 2;
  }
  EXPECT_NE(Fact(facts, "cellstyle Sheet!A1 ").find("background=#ffff00"), std::string::npos);
  EXPECT_EQ(FactsAbout(facts, "run Sheet!A2 "), (std::vector<std::string>{"0 " + shown}));
}

// Cells with 400 and with 4000 matches.
INSTANTIATE_TEST_SUITE_P(Pipeline, ManyMatches, ::testing::Values(400, 4000));

TEST_F(PipelineTest, WholeCellTakesTheFontAndTheHighlight) {
  const std::string path = Copy("doc_formats.xlsx", "formats.xlsx");
  // Whole-cell mode with only the highlight and bold bits: the one cell that is exactly the find
  // text is replaced.
  const Outcome outcome = Run("table_formats.xlsx", path, sfWholeCell, ffHighlight | ffBold);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 1);
  const auto facts = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(facts, "text Sheet!A1 "), "LION");
  const std::string style = Fact(facts, "cellstyle Sheet!A1 ");
  EXPECT_NE(style.find("background=#ffff00"), std::string::npos) << style;
  // Bold may be reported on the run or on the cell style, so both are searched.
  const std::string bold = Fact(facts, "run Sheet!A1 ") + " " + style;
  EXPECT_NE(bold.find("weight=bold"), std::string::npos) << bold;
  // Cells that are not the whole find text keep their text and get no colour.
  EXPECT_EQ(Fact(facts, "text Sheet!A2 "), "the cat sat");
  // No background at all, not just no yellow one.
  EXPECT_EQ(Fact(facts, "cellstyle Sheet!A2 ").find("background"), std::string::npos);
}

TEST_F(PipelineTest, EmptyReplacementDeletesAndFormatsNothing) {
  const std::string path = Copy("doc_formats.xlsx", "formats.xlsx");
  // Every format bit, with a table whose replacements are empty.
  const Outcome outcome = Run("table_empty_replacement.xlsx", path, 0, ffAll);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 4);
  const auto facts = LibreOfficeFacts(path);
  // The match is removed, leaving its two neighbouring spaces: "the cat sat" becomes "the  sat".
  EXPECT_EQ(Fact(facts, "text Sheet!A2 "), "the  sat");
  // Every run in the workbook, not just A2, ends in "|-", and no cell style gained a background or
  // a weight: there is no replaced text to carry a format.
  for (const std::string& run : FactsAbout(facts, "run ")) {
    EXPECT_EQ(run.substr(run.find('|')), "|-") << run;
  }
  for (const std::string& style : FactsAbout(facts, "cellstyle ")) {
    EXPECT_EQ(style.find("background"), std::string::npos) << style;
    EXPECT_EQ(style.find("weight"), std::string::npos) << style;
  }
}

// ---- where the results go ---------------------------------------------------

TEST_F(PipelineTest, BackupHoldsTheOriginalBeforeItIsReplaced) {
  // Default flags keep a backup, so report.xlsx.bak holds the original bytes and the file itself
  // holds the result.
  const std::string path = Copy("doc_words.xlsx", "report.xlsx");
  const std::string before = ReadBytes(path);
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(ReadBytes(path + ".bak"), before);
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Words!A1 "), "s 'dog'");
}

TEST_F(PipelineTest, NoBackupWhenSwitchedOff) {
  const std::string path = Copy("doc_words.xlsx", "report.xlsx");
  const Outcome outcome = Run("table_basic.xlsx", path, sfNoBackup);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_FALSE(Exists(path + ".bak"));
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Words!A1 "), "s 'dog'");
}

TEST_F(PipelineTest, SaveByMaskCountsTheFilesItSaves) {
  const std::string first = Copy("doc_words.xlsx", "first.xlsx");
  const std::string untouched = Copy("doc_grow.xlsx", "untouched.xlsx");
  const std::string second = Copy("doc_a1.xlsx", "second.xlsx");
  const std::string firstBytes = ReadBytes(first);
  // Arguments: table, search flags, format flags, backup off, mask; [C] is a counter. first.xlsx
  // becomes first_new00000.xlsx, and second.xlsx, after an unchanged file, gets 00001, so the
  // counter advances only on a save.
  auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "[N]_new[C].[E]");
  ASSERT_TRUE(engine);
  EXPECT_EQ(Process(*engine, first).Result, rcSuccess);
  EXPECT_EQ(Process(*engine, untouched).Result, rcUnchanged);  // saves nothing, counts nothing
  EXPECT_EQ(Process(*engine, second).Result, rcSuccess);
  EXPECT_EQ(ReadBytes(first), firstBytes);
  EXPECT_FALSE(Exists(first + ".bak"));
  EXPECT_EQ(Fact(OpenpyxlFacts(folder_ / "first_new00000.xlsx"), "cell Words!A1 "), "s 'dog'");
  EXPECT_EQ(Fact(OpenpyxlFacts(folder_ / "second_new00001.xlsx"), "cell Sheet!A1 "), "s 'dog'");
  // The unchanged file produced no output under any number.
  EXPECT_FALSE(Exists(folder_ / "untouched_new00001.xlsx"));
}

TEST_F(PipelineTest, MaskGivingTheOwnNameOverwritesTheOriginal) {
  const std::string path = Copy("doc_words.xlsx", "own.xlsx");
  // The mask rebuilds the file's own name, so the result is written over the original and no .bak
  // appears.
  auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "[N].[E]");
  ASSERT_TRUE(engine);
  EXPECT_EQ(Process(*engine, path).Result, rcSuccess);
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Words!A1 "), "s 'dog'");
  EXPECT_FALSE(Exists(path + ".bak"));
}

// A name from the mask that another file has: that file is kept under a
// backup name by the rule of backups, and only then replaced.
TEST_F(PipelineTest, MaskLandingOnAnotherFileKeepsThatFileUnderABackupName) {
  const std::string a = Copy("doc_words.xlsx", "a.xlsx");
  const std::string b = Copy("doc_grow.xlsx", "b.xlsx");
  const std::string aBytes = ReadBytes(a);
  const std::string bBytes = ReadBytes(b);
  // "b.[E]" turns a.xlsx into b.xlsx, an existing file.
  auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "b.[E]");
  ASSERT_TRUE(engine);
  const Outcome outcome = Process(*engine, a);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Step, psSaving);
  EXPECT_EQ(outcome.Count, 12);
  EXPECT_EQ(ReadBytes(b + ".bak"), bBytes) << "b's own data is kept";
  EXPECT_EQ(Fact(OpenpyxlFacts(b), "cell Words!A1 "), "s 'dog'") << "b holds a's result";
  EXPECT_EQ(ReadBytes(a), aBytes);
  // Afterwards the folder holds only the two workbooks, b's backup and the fixture's registry
  // folder: no temporary files remain.
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()),
            (std::vector<std::string>{"a.xlsx", "b.xlsx", "b.xlsx.bak", "registry"}));
}

// The counter starts again in every run, so a second and a third run name
// their outputs as the first did: each earlier output is kept.
TEST_F(PipelineTest, TheSameMaskRunAgainKeepsTheEarlierOutputs) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string output = folder_ / "words_new00000.xlsx";
  std::vector<std::string> outputs;
  for (int run = 0; run < 3; ++run) {
    // A new engine each time, so the counter restarts and every run writes to words_new00000.xlsx.
    auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "[N]_new[C].[E]");
    ASSERT_TRUE(engine);
    EXPECT_EQ(Process(*engine, path).Result, rcSuccess) << "run " << run;
    outputs.push_back(ReadBytes(output));
  }
  // The second run moved the first output to .bak; the third, finding .bak taken, moved the second
  // output to .bak0; the file itself holds the third output.
  EXPECT_EQ(ReadBytes(output + ".bak"), outputs[0]);
  EXPECT_EQ(ReadBytes(output + ".bak0"), outputs[1]);
  EXPECT_EQ(Fact(OpenpyxlFacts(output), "cell Words!A1 "), "s 'dog'");
  EXPECT_EQ(Fact(OpenpyxlFacts(output + ".bak"), "cell Words!A1 "), "s 'dog'");
  // The processed file itself is never backed up.
  EXPECT_FALSE(Exists(path + ".bak"));
}

// What lies under the built name decides nothing of the processed file: the
// processed file itself through a link under that name is replaced as a
// save in place would replace it, with no backup of it.
TEST_F(PipelineTest, MaskNameLinkedToTheProcessedFileReplacesItWithoutABackup) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string link = folder_ / "words_out.xlsx";
  // A relative link under the name the mask will build, pointing back at words.xlsx.
  ASSERT_EQ(::symlink("words.xlsx", link.c_str()), 0);
  auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "[N]_out.[E]");
  ASSERT_TRUE(engine);
  EXPECT_EQ(Process(*engine, path).Result, rcSuccess);
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Words!A1 "), "s 'dog'");
  // Neither the link name nor the original gets a backup.
  EXPECT_FALSE(Exists(link + ".bak"));
}

// Names from the mask under which nothing may be saved: one that leaves
// the processed file's folder or names a folder, and entries that cannot
// be replaced.  The file fails at the save and nothing anywhere changes.
struct RefusedMask {
  const char* What;
  const char* Mask;
  // Left empty where the mask alone is refused.
  std::function<void(const std::string& folder)> Prepare;  // in the processed file's folder
};

std::ostream& operator<<(std::ostream& out, const RefusedMask& c) { return out << c.What; }

class RefusedMaskNames : public PipelineTest, public ::testing::WithParamInterface<RefusedMask> {};

TEST_P(RefusedMaskNames, FailTheFileAtTheSaveWithNothingChanged) {
  const RefusedMask& c = GetParam();
  // The processed file lives in a subfolder, so a "../" mask still lands inside folder_, where the
  // snapshot sees it.
  const std::string docs = folder_ / "docs";
  ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
  const std::string path = docs + "/words.xlsx";
  std::filesystem::copy_file(Fixture("doc_words.xlsx"), path);
  if (c.Prepare) c.Prepare(docs);
  // Lists every entry under the folder, recursively, with the contents appended for regular files;
  // lstat does not follow links, so links and pipes are listed by name only. Sorting makes the
  // order of iteration irrelevant.
  const auto snapshot = [](const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      const bool file = S_ISREG(st.st_mode);
      entries.push_back(entry.path().string() + (file ? " " + ReadBytes(entry.path()) : ""));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const auto before = snapshot(folder_.Path());
  {
    // For the read.xlsx case another process holds the target open for reading with no lock during
    // the save; the scope ends the hold before the final snapshot.
    std::optional<fixtures::ForeignHolder> reader;
    if (Exists(docs + "/read.xlsx")) {
      reader.emplace(docs + "/read.xlsx",
                     fixtures::ForeignHold{"reader", false, fixtures::RecordLock::None, F_UNLCK});
      ASSERT_TRUE(reader->Holding());
    }
    auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, c.Mask);
    ASSERT_TRUE(engine);
    const Outcome outcome = Process(*engine, path);
    EXPECT_EQ(outcome.Result, rcFailed);
    EXPECT_EQ(outcome.Step, psSaving);
    // All 12 replacements were made before the save was refused.
    EXPECT_EQ(outcome.Count, 12);
    // The refused save still closes the workbook.
    EXPECT_EQ(engine->FDocuments->WorkbookCount(), 0);
  }
  EXPECT_EQ(snapshot(folder_.Path()), before);
}

// Names that leave the folder, name a folder, or end empty or as dots ("..." loses its last dot
// and becomes ".."), and existing entries that cannot be replaced.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, RefusedMaskNames,
    ::testing::Values(
        RefusedMask{"SeparatorUp", "../escaped_[N].[E]", {}},
        RefusedMask{"SeparatorIntoAFolder", "sub/[N].[E]",
                    [](const std::string& folder) { std::filesystem::create_directory(folder + "/sub"); }},
        RefusedMask{"SeparatorAlone", "[N]/", {}},
        RefusedMask{"DotDot", "...", {}},  // the last dot goes: ".."
        RefusedMask{"Dot", "..", {}},
        RefusedMask{"Empty", "", {}},
        RefusedMask{"Folder", "[N]_out.[E]",
                    [](const std::string& folder) { std::filesystem::create_directory(folder + "/words_out.xlsx"); }},
        RefusedMask{"DanglingLink", "[N]_out.[E]",
                    [](const std::string& folder) {
                      // A dangling link under the output name is refused here, while the same
                      // under a backup name only moves the backup on.
                      ASSERT_EQ(::symlink("nowhere.xlsx", (folder + "/words_out.xlsx").c_str()), 0);
                    }},
        RefusedMask{"NamedPipe", "[N]_out.[E]",
                    [](const std::string& folder) {
                      // A named pipe under the output name.
                      ASSERT_EQ(::mkfifo((folder + "/words_out.xlsx").c_str(), 0644), 0);
                    }},
        RefusedMask{"ReadOnlyFile", "[N]_out.[E]",
                    [](const std::string& folder) {
                      fixtures::WriteBytes(folder + "/words_out.xlsx", "kept");
                      // A read-only file under the output name; the snapshot shows its "kept"
                      // contents unchanged.
                      ASSERT_EQ(::chmod((folder + "/words_out.xlsx").c_str(), 0444), 0);
                    }},
        RefusedMask{"FileAnotherProgramReads", "read.[E]",
                    [](const std::string& folder) { fixtures::WriteBytes(folder + "/read.xlsx", "in use"); }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.What); });

// A dangling link under the plain backup name is something there: the
// backup takes the next name and the link stays as it was.
TEST_F(PipelineTest, DanglingLinkUnderTheBackupNameMovesTheBackupOn) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string before = ReadBytes(path);
  const std::string nowhere = folder_ / "nowhere";
  // A link under words.xlsx.bak to a path that does not exist.
  ASSERT_EQ(::symlink(nowhere.c_str(), (path + ".bak").c_str()), 0);
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Step, psSaving);
  // The backup took the next free name, .bak0.
  EXPECT_EQ(ReadBytes(path + ".bak0"), before);
  EXPECT_EQ(std::filesystem::read_symlink(path + ".bak"), nowhere);
  // Nothing was written through the link.
  EXPECT_FALSE(Exists(nowhere));
  EXPECT_EQ(Fact(OpenpyxlFacts(path), "cell Words!A1 "), "s 'dog'");
}

// Another program that only reads the workbook, with no lock, holds it:
// the file is protected and stays as it was.
TEST_F(PipelineTest, WorkbookThatAnotherProgramReadsIsProtectedAndUntouched) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string before = ReadBytes(path);
  // Another process opens the workbook for reading and takes no lock.
  const fixtures::ForeignHolder reader(
      path, fixtures::ForeignHold{"reader", false, fixtures::RecordLock::None, F_UNLCK});
  ASSERT_TRUE(reader.Holding());
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcProtected);
  // Refused before any step: nothing counted, and the folder holds only the workbook and the
  // registry folder.
  EXPECT_EQ(outcome.Step, psStart);
  EXPECT_EQ(outcome.Count, 0);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (std::vector<std::string>{"registry", "words.xlsx"}));
}

// The folder refuses the save's temporary file to an ordinary user who may
// write the workbook itself: the save fails and the original stays whole.
TEST_F(PipelineTest, SaveRefusedByTheFolderLeavesTheOriginalWhole) {
  // A subfolder the child cannot create entries in; the workbook itself is handed to another owner
  // so the child can still write it.
  const std::string folder = folder_ / "closed";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/report.xlsx";
  std::filesystem::copy_file(Fixture("doc_words.xlsx"), path);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  const std::string before = ReadBytes(path);
  // First without a backup, then with one: the backup run fails at psBackup and the no-backup run
  // at psSaving, and in both cases no .bak remains and the original is intact.
  for (const std::uint32_t flags : {sfNoBackup, std::uint32_t{0}}) {
    const int code = fixtures::RunAsNobody([&] {
      // The child process sets up automation for itself.
      ole::ComScope automation;
      TMSExcelFennick engine(nullptr, flags == 0, "[N].[E]", flags, 0);
      if (!engine.OpenTable(Fixture("table_basic.xlsx")) || !engine.CheckTable() ||
          !engine.StartExcel()) {
        // 10 marks a failed setup; 20 + FStep reports the step an unexpected result was reached
        // at.
        return 10;
      }
      const std::int32_t result = engine.ProcessFile(path);
      const std::int32_t expectedStep = flags == 0 ? psBackup : psSaving;
      return result == rcFailed && engine.FStep == expectedStep ? 0 : 20 + engine.FStep;
    });
    EXPECT_EQ(code, 0) << "flags " << flags;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(Exists(path + ".bak"));
  }
}

TEST_F(PipelineTest, FailedSaveAfterTheBackupKeepsBoth) {
  // The fault proxy makes the workbook's SaveCopyAs fail, which happens after the backup has been
  // made.
  InstallFaultProxy("fail:Add.SaveCopyAs");
  const std::string path = Copy("doc_words.xlsx", "report.xlsx");
  const std::string before = ReadBytes(path);
  const Outcome outcome = Run("table_basic.xlsx", path, 0);
  EXPECT_EQ(outcome.Result, rcFailed);
  EXPECT_EQ(outcome.Step, psSaving);
  EXPECT_EQ(ReadBytes(path), before);
  // Both the original and the backup still hold the original bytes.
  EXPECT_EQ(ReadBytes(path + ".bak"), before);
}

// ---- the run around the file ------------------------------------------------

// An owner thread that is never started: only its terminate request counts.
class IdleOwner : public vcl::TThread {
 public:
  // Created suspended and never started.
  IdleOwner() : vcl::TThread(true) {}

 protected:
  void Execute() override {}
};

TEST_F(PipelineTest, CancelBetweenRowsFailsTheFileAndSavesNothing) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  const std::string before = ReadBytes(path);
  IdleOwner owner;
  // The engine is given the owner and checks its terminate request between rows.
  auto engine = Engine("table_two_rows.xlsx", 0, 0, true, "[N].[E]", &owner);
  ASSERT_TRUE(engine);
  std::vector<std::int32_t> progress;
  engine->OnProgress = [&](TMSExcelFennick&, std::int32_t percent) {
    progress.push_back(percent);
    owner.Terminate();  // the row being read is still applied
  };
  const Outcome outcome = Process(*engine, path);
  EXPECT_EQ(outcome.Result, rcFailed);
  EXPECT_EQ(outcome.Step, psApplyingRow);
  // The first row's 12 replacements remain counted, but the file fails and nothing is saved.
  EXPECT_EQ(outcome.Count, 12);
  // One progress call, 50% after the first of two rows; the terminate request then stops the run
  // before the second row.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{50}));
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(Exists(path + ".bak"));
}

TEST_F(PipelineTest, ProgressCountsEveryRowAndEmptyFindTextsAreNotApplied) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  auto engine = Engine("table_four_rows.xlsx", 0);
  ASSERT_TRUE(engine);
  // All four rows count, including those whose find text is empty.
  EXPECT_EQ(engine->FRowCount, 4);
  std::vector<std::int32_t> progress;
  engine->OnProgress = [&](TMSExcelFennick&, std::int32_t percent) { progress.push_back(percent); };
  EXPECT_EQ(Process(*engine, path).Result, rcSuccess);
  // Progress advances per row, 25% each, even for rows that are not applied.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{25, 50, 75, 100}));
  const auto facts = OpenpyxlFacts(path);
  EXPECT_TRUE(FactsAbout(facts, "cell Words!A1 s 'dog'").size() == 1);
  // No cell took the text of a row that was skipped.
  for (const std::string& fact : facts) EXPECT_EQ(fact.find("never applied"), std::string::npos);
}

TEST_F(PipelineTest, ATableWithoutRowsLeavesEveryFileUnchanged) {
  const std::string path = Copy("doc_words.xlsx", "words.xlsx");
  auto engine = Engine("table_first_empty.xlsx", 0);
  ASSERT_TRUE(engine);
  // The table yields no rows, so no progress is reported and the file stays unchanged.
  EXPECT_EQ(engine->FRowCount, 0);
  std::vector<std::int32_t> progress;
  engine->OnProgress = [&](TMSExcelFennick&, std::int32_t percent) { progress.push_back(percent); };
  EXPECT_EQ(Process(*engine, path).Result, rcUnchanged);
  EXPECT_TRUE(progress.empty());
}

TEST_F(PipelineTest, SeveralFilesInOneRun) {
  const std::string a = Copy("doc_words.xlsx", "a.xlsx");
  const std::string b = Copy("doc_a1.xlsx", "b.xlsx");
  auto engine = Engine("table_basic.xlsx", 0);
  ASSERT_TRUE(engine);
  const Outcome first = Process(*engine, a);
  const Outcome second = Process(*engine, b);
  EXPECT_EQ(first.Count, 12);
  EXPECT_EQ(second.Count, 1);
  // The engine carries the last file's size; b's backup holds its original bytes, so its length is
  // that size.
  EXPECT_EQ(engine->FFileSize, static_cast<std::int64_t>(ReadBytes(b + ".bak").size()));
  // Each workbook is closed after its file.
  EXPECT_EQ(engine->FDocuments->WorkbookCount(), 0);
}

TEST_F(PipelineTest, WorkbookThatWouldNotCloseIsLeftToItsInstance) {
  // The fault proxy makes the workbook's Close fail.
  InstallFaultProxy("fail:Add.Close");
  const std::string unchanged = Copy("doc_grow.xlsx", "unchanged.xlsx");
  const std::string words = Copy("doc_words.xlsx", "words.xlsx");
  auto engine = Engine("table_basic.xlsx", sfSaveByMask, 0, false, "[N]_out.[E]");
  ASSERT_TRUE(engine);
  // The close at the end of a file passes its failure to the caller.
  EXPECT_THROW(engine->ProcessFile(unchanged), ole::AutomationError);
  // The workbook that failed to close stays open in its instance.
  ASSERT_EQ(engine->FDocuments->WorkbookCount(), 1);
  const ole::Variant oldInstance = engine->FDocuments->FApplication;
  ::unsetenv("FENNICK_FAULTS");
  EXPECT_EQ(Process(*engine, words).Result, rcSuccess);
  // The next file runs in a new instance, not in the one still holding the old workbook.
  EXPECT_FALSE(engine->FDocuments->FApplication == oldInstance);
  EXPECT_EQ(Fact(OpenpyxlFacts(folder_ / "words_out.xlsx"), "cell Words!A1 "), "s 'dog'");
}

TEST_F(PipelineTest, DocumentsInstanceThatWillNotStart) {
  // The documents instance cannot start, while OpenTable and CheckTable still succeed.
  InstallFaultProxy("refuse-instance:2");
  TMSExcelFennick engine(nullptr, true, "[N].[E]", 0, 0);
  ASSERT_TRUE(engine.OpenTable(Fixture("table_basic.xlsx")));
  ASSERT_TRUE(engine.CheckTable());
  EXPECT_FALSE(engine.StartExcel());
  EXPECT_EQ(engine.FDocuments, nullptr);
}

TEST_F(PipelineTest, TableThatIsNoWorkbookDoesNotOpen) {
  const std::string path = folder_ / "table.xlsx";
  // Bytes that are no zip archive, so OpenTable fails and FTable stays null.
  fixtures::WriteBytes(path, "this is no zip archive");
  TMSExcelFennick engine(nullptr, true, "[N].[E]", 0, 0);
  EXPECT_FALSE(engine.OpenTable(path));
  EXPECT_EQ(engine.FTable, nullptr);
}

}  // namespace
