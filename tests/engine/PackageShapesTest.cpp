// Workbooks in the shapes other writers give them, and damaged ones, through
// the whole replace run (cat -> LION with every format): what is saved opens
// in openpyxl and LibreOffice with the replaced text and its formats, and a
// workbook that cannot be written back sound is refused and left as it was.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PipelineTestSupport.h"

namespace {

using engine_testing::ffAll;
using engine_testing::Fact;
using engine_testing::FactsAbout;
using engine_testing::LibreOfficeFacts;
using engine_testing::OpenpyxlFacts;
using engine_testing::PipelineTest;
using fixtures::Exists;
using fixtures::PackagePart;
using fixtures::ReadBytes;

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// What LibreOffice shows of a replaced text.
constexpr const char* kFormattedLion =
    "LION|color=#ff0000 font=Courier New size=14pt style=italic underline=solid weight=bold";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The workbook part writes SpreadsheetML with a prefix, its relationships
// and content types too: the new shared strings part declares the
// namespace as its default, and the entries added to the prefixed parts
// take their prefixes.
TEST_F(PipelineTest, PrefixedWorkbookPartGetsASoundSharedStringsPart) {
  const std::string path = Copy("pkg_prefixed_workbook.xlsx", "prefixed.xlsx");
  const Outcome outcome = Run("table_formats.xlsx", path, 0, ffAll);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 3);

  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Sheet!A1 "), "s 'the LION sat'");
  EXPECT_EQ(Fact(facts, "cell Sheet!A2 "), "s 'LION and LION'");
  EXPECT_EQ(Fact(facts, "cell Sheet!A3 "), "n 5");
  const auto office = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(office, "text Sheet!A1 "), "the LION sat");
  EXPECT_EQ(FactsAbout(office, "run Sheet!A2 "),
            (std::vector<std::string>{std::string("0 ") + kFormattedLion, "1  and |-", std::string("2 ") + kFormattedLion}));

  const std::string strings = PackagePart(path, "xl/sharedStrings.xml");
  EXPECT_TRUE(Contains(strings, std::string("<sst xmlns=\"") + kMain + "\"")) << strings;
  EXPECT_FALSE(Contains(strings, "xmlns=\"\"")) << strings;
  EXPECT_TRUE(Contains(PackagePart(path, "[Content_Types].xml"), "<ct:Override PartName=\"/xl/sharedStrings.xml\""));
  EXPECT_TRUE(Contains(PackagePart(path, "xl/_rels/workbook.xml.rels"), "<pr:Relationship Id=\"rId3\""));
}

// A styles relationship to the workbook part itself, and the stylesheet
// reached by a relationship of another type: a save would write styles
// into the workbook part, or a fresh stylesheet over the file's own.
class RefusedPackage : public PipelineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedPackage, FailsAtOpenAndLeavesTheFileAlone) {
  const std::string path = Copy(GetParam(), "refused.xlsx");
  const std::string before = ReadBytes(path);
  const Outcome outcome = Run("table_formats.xlsx", path, 0, ffAll);
  EXPECT_EQ(outcome.Result, rcFailed);
  EXPECT_EQ(outcome.Step, psOpening);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(Exists(path + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(Pipeline, RefusedPackage,
                         ::testing::Values("pkg_styles_target_main.xlsx", "pkg_styles_wrong_type.xlsx"),
                         [](const auto& caseInfo) {
                           std::string name = caseInfo.param;
                           return name.substr(4, name.size() - 9);
                         });

// An element of another namespace among the cell formats (and the number
// formats, and the shared strings): it stays, and the new cell formats are
// numbered after the formats alone, so each cell shows its own.
TEST_F(PipelineTest, ForeignElementAmongCellFormatsIsKeptAndNotCounted) {
  const std::string path = Copy("pkg_foreign_in_cell_formats.xlsx", "foreign.xlsx");
  const Outcome outcome = Run("table_formats.xlsx", path, 0, ffAll);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 5);

  const auto facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Sheet1!A1 "), "s 'the LION sat'");
  EXPECT_EQ(Fact(facts, "fill Sheet1!A1 "), "rgb:FFFFFF00");
  EXPECT_EQ(Fact(facts, "fill Sheet1!A2 "), "rgb:FFFFFF00");
  // A3 had the file's own orange fill; it now has the highlight over its
  // other formats.
  EXPECT_EQ(Fact(facts, "cell Sheet1!A3 "), "s '\xE6\xBC\xA2\xE5\xAD\x97 LION'");
  EXPECT_EQ(Fact(facts, "fill Sheet1!A3 "), "rgb:FFFFFF00");
  EXPECT_EQ(Fact(facts, "cell Sheet1!A4 "), "s '\xE6\xBC\xA2\xE5\xAD\x97 LION'");
  const auto office = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(office, "run Sheet1!A1 "), "(several)");
  EXPECT_EQ(FactsAbout(office, "run Sheet1!A1 ")[1], std::string("1 ") + kFormattedLion);
  for (const char* cell : {"A1", "A2", "A3"}) {
    EXPECT_TRUE(Contains(Fact(office, std::string("cellstyle Sheet1!") + cell + " "), "background=#ffff00")) << cell;
  }

  const std::string styles = PackagePart(path, "xl/styles.xml");
  const std::size_t formats = styles.find("<cellXfs");
  ASSERT_NE(formats, std::string::npos);
  const std::string cellFormats = styles.substr(formats, styles.find("</cellXfs>") - formats);
  std::size_t entries = 0;
  for (std::size_t at = cellFormats.find("<xf "); at != std::string::npos; at = cellFormats.find("<xf ", at + 1)) {
    ++entries;
  }
  EXPECT_TRUE(Contains(cellFormats, "<cellXfs count=\"" + std::to_string(entries) + "\"")) << cellFormats;
  EXPECT_TRUE(Contains(cellFormats, "<ext:note")) << "the foreign element stays";
  EXPECT_TRUE(Contains(PackagePart(path, "xl/sharedStrings.xml"), "<ext:note"));
}

// ---- a workbook as the Open XML SDK writes it, run with every flag ---------

struct FlagCase {
  const char* Name;
  std::uint32_t Flags;
  std::int32_t Result;
  std::int32_t Count;
  std::vector<std::pair<std::string, std::string>> Cells;  // openpyxl's cell facts
  const char* Link;                                        // the hyperlink's target
  bool ListRenamed;                                        // the list column named after D1
};

const std::vector<std::pair<std::string, std::string>> kAllReplaced = {
    {"Data!A1", "s 'the LION sat'"}, {"Data!A2", "s 'ConLION LION'"}, {"Data!A3", "s 'LION and LION'"},
    {"Data!A4", "s 'LION'"},         {"Data!A5", "s 'LIONs'"},        {"Data!A7", "s 'LION link'"},
    {"Data!B1", "s 'big LION'"},     {"Data!D1", "s 'LION'"},         {"Locked!A1", "s 'locked cat'"}};

std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> cells,
                                                      const std::map<std::string, std::string>& changes) {
  for (auto& [cell, fact] : cells) {
    if (const auto changed = changes.find(cell); changed != changes.end()) fact = changed->second;
  }
  return cells;
}

const std::map<std::string, std::string> kNothingReplaced = {
    {"Data!A1", "s 'the cat sat'"}, {"Data!A2", "s 'Concat cat'"}, {"Data!A3", "s 'CAT and cat'"},
    {"Data!A4", "s 'cat'"},         {"Data!A5", "f '=A4&\"s\"'"},  {"Data!A7", "s 'cat link'"},
    {"Data!B1", "s 'big cat'"},     {"Data!D1", "s 'cat'"}};

std::map<std::string, std::string> NothingBut(const std::map<std::string, std::string>& replaced) {
  std::map<std::string, std::string> cells = kNothingReplaced;
  for (const auto& [cell, fact] : replaced) cells[cell] = fact;
  return cells;
}

const char* const kOriginalLink = "http://cat.example/cat";

std::vector<FlagCase> FlagCases() {
  const std::uint32_t everything = sfCaseSensitive | sfWholeWord | sfWholeCell | sfHyperlinks | sfFormulas | sfNoBackup;
  return {
      {"Default", 0, rcSuccess, 10, kAllReplaced, kOriginalLink, true},
      {"CaseSensitive", sfCaseSensitive, rcSuccess, 9, With(kAllReplaced, {{"Data!A3", "s 'CAT and LION'"}}),
       kOriginalLink, true},
      {"WholeWord", sfWholeWord, rcSuccess, 8,
       With(kAllReplaced, {{"Data!A2", "s 'Concat LION'"}, {"Data!A5", "f '=A4&\"s\"'"}}), kOriginalLink, true},
      {"WholeCell", sfWholeCell, rcSuccess, 2,
       With(kAllReplaced, NothingBut({{"Data!A4", "s 'LION'"}, {"Data!D1", "s 'LION'"}})), kOriginalLink, true},
      {"Hyperlinks", sfHyperlinks, rcSuccess, 12, kAllReplaced, "http://LION.example/LION", true},
      {"Formulas", sfFormulas, rcSuccess, 9, With(kAllReplaced, {{"Data!A5", "f '=A4&\"s\"'"}}), kOriginalLink, true},
      {"JustFind", sfJustFind, rcSuccess, 10, With(kAllReplaced, kNothingReplaced), kOriginalLink, false},
      {"SaveByMask", sfSaveByMask, rcSuccess, 10, kAllReplaced, kOriginalLink, true},
      {"NoBackup", sfNoBackup, rcSuccess, 10, kAllReplaced, kOriginalLink, true},
      {"Everything", everything, rcSuccess, 2,
       With(kAllReplaced, NothingBut({{"Data!A4", "s 'LION'"}, {"Data!D1", "s 'LION'"}})), kOriginalLink, true},
  };
}

// Every case on a copy of its own; LibreOffice reads all the results at once.
TEST_F(PipelineTest, WorkbookWrittenByTheSdkTakesEveryFlag) {
  const std::vector<FlagCase> cases = FlagCases();
  std::vector<std::string> results;
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Copy("pkg_sdk_shape.xlsx", std::string("sdk") + c.Name + ".xlsx");
    const std::string before = ReadBytes(path);
    auto engine = Engine("table_formats.xlsx", c.Flags, ffAll, (c.Flags & (sfNoBackup | sfSaveByMask)) == 0,
                         "[N]_out.[E]");
    ASSERT_TRUE(engine);
    const Outcome outcome = Process(*engine, path);
    EXPECT_EQ(outcome.Result, c.Result);
    EXPECT_EQ(outcome.Count, c.Count);
    const bool changes = (c.Flags & sfJustFind) == 0;
    const bool masked = (c.Flags & sfSaveByMask) != 0;
    const std::string result = masked ? folder_ / (std::string("sdk") + c.Name + "_out.xlsx") : path;
    if (!changes || masked) {
      EXPECT_EQ(ReadBytes(path), before) << "the original stays as it was";
    }
    EXPECT_EQ(Exists(path + ".bak"), changes && (c.Flags & (sfNoBackup | sfSaveByMask)) == 0);
    if (changes && Exists(path + ".bak")) {
      EXPECT_EQ(ReadBytes(path + ".bak"), before);
    }

    const auto facts = OpenpyxlFacts(result);
    for (const auto& [cell, expected] : c.Cells) EXPECT_EQ(Fact(facts, "cell " + cell + " "), expected) << cell;
    EXPECT_EQ(Fact(facts, "link Data!A7 "), std::string("target=") + c.Link + " location=None");
    EXPECT_EQ(Contains(PackagePart(result, "xl/tables/table1.xml"), "<x:tableColumn id=\"1\" name=\"LION\"/>"),
              c.ListRenamed);
    results.push_back(result);
  }

  const auto office = fixtures::LibreOfficeFactsOfEach(results);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const FlagCase& c = cases[k];
    SCOPED_TRACE(c.Name);
    const auto found = office.find(results[k]);
    ASSERT_NE(found, office.end());
    const std::vector<std::string>& facts = found->second;
    EXPECT_EQ(Fact(facts, "text Locked!A1 "), "locked cat");
    if ((c.Flags & sfJustFind) != 0) {
      EXPECT_EQ(Fact(facts, "text Data!A4 "), "cat");
      continue;
    }
    EXPECT_EQ(Fact(facts, "text Data!A4 "), "LION");
    EXPECT_EQ(Fact(facts, "run Data!A4 "), std::string("0 ") + kFormattedLion);
    EXPECT_TRUE(Contains(Fact(facts, "cellstyle Data!A4 "), "background=#ffff00"));
    EXPECT_EQ(Fact(facts, "text Data!B1 "), c.Count > 2 ? "big LION" : "big cat");
  }
}

}  // namespace
