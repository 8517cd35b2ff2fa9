// Runs whose writes Excel itself treats in its own way: a formula it would
// refuse, part of an array formula, a list's header cells and the formulas
// that name its columns, formats over the theme's font, and texts that a
// replacement removed.  Each output is held against what Excel would leave
// (openpyxl and LibreOffice read it back; check_output.py says what Excel
// would repair or what stays behind in the package).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "MSExcelFennick.h"

namespace {

using engine_testing::Fact;
using engine_testing::Fixture;
using engine_testing::LibreOfficeFacts;
using engine_testing::OpenpyxlFacts;
using fixtures::FormulaErrors;
using fixtures::OutputProblems;

using Lines = std::vector<std::string>;

class ExcelWritesTest : public engine_testing::SpreadsheetTest {
 protected:
  struct Outcome {
    std::int32_t Result = 0;
    std::int32_t Count = 0;
  };

  Outcome Run(const std::string& table, const std::string& path, std::uint32_t flags,
              std::uint32_t formats = 0) {
    TMSExcelFennick engine(nullptr, false, "[N].[E]", flags | sfNoBackup, formats);
    if (!engine.OpenTable(Fixture(table)) || !engine.CheckTable() || !engine.StartExcel()) {
      ADD_FAILURE() << "the engine did not start with " << table;
      return {};
    }
    const std::int32_t result = engine.ProcessFile(path);
    return Outcome{result, engine.FReplaceCount};
  }
};

// The write into the array fails as Excel's does, which ends the search of
// that sheet only: the cell after it keeps the find text, the next sheet is
// searched as usual.
TEST_F(ExcelWritesTest, PartOfAnArrayFormulaIsRefusedAndEndsTheSheetsSearch) {
  const std::string path = Copy("doc_array.xlsx", "array.xlsx");
  const Outcome outcome = Run("table_ten.xlsx", path, sfFormulas);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 3) << "B1, the array's C2 and Second!B1 matched";
  const Lines facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell First!B1 "), "f '=A1*20'");
  EXPECT_EQ(Fact(facts, "cell First!C2 "), "f '=A1:A2*10'");
  EXPECT_EQ(Fact(facts, "cell First!D5 "), "f '=A1*10'") << "after the refused write, on the same sheet";
  EXPECT_EQ(Fact(facts, "cell Second!B1 "), "f '=First!A2*20'");
  const Lines calculated = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(calculated, "text First!C3 "), "20") << "the array still fills both its cells";
}

// Headers that a run makes equal, empty or a number: the header cells take
// the names Excel gives the columns, and every formula that names a renamed
// column follows it, so that LibreOffice calculates them all.
TEST_F(ExcelWritesTest, HeaderCellsAndColumnsStayEqualAndFormulasFollowTheNames) {
  const std::string path = Copy("doc_lists.xlsx", "lists.xlsx");
  const Outcome outcome = Run("table_headers.xlsx", path, 0);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 5);
  EXPECT_EQ(OutputProblems(path), Lines{});
  const Lines facts = OpenpyxlFacts(path);
  for (const auto& [cell, value] : std::vector<std::pair<std::string, std::string>>{
           {"Data!A1", "s 'Key'"}, {"Data!B1", "s 'Key2'"}, {"Data!C1", "s 'Sum $'"},
           {"Data!D1", "s 'Column4'"}, {"Other!A1", "s 'Year'"}, {"Other!B1", "s '7'"},
           {"Data!G1", "f '=SUM(AlphaTable[Key2])'"}, {"Data!G2", "f '=SUM(AlphaTable[[Key2]:[Sum $]])'"},
           {"Data!G3", "f '=MAX(AlphaTable[[Sum $]])'"}, {"Data!E2", "f '=AlphaTable[[#This Row],[Key2]]*2'"},
           {"Other!C2", "f '=SUM(AlphaTable[Key2])+BetaTable[[#This Row],[Year]]'"},
           {"Other!E1", "f '=BetaTable[[#Headers],[7]]'"}}) {
    EXPECT_EQ(Fact(facts, "cell " + cell + " "), value) << cell;
  }
  const Lines calculated = LibreOfficeFacts(path);
  EXPECT_EQ(FormulaErrors(calculated), Lines{});
  for (const auto& [cell, text] : std::vector<std::pair<std::string, std::string>>{
           {"Data!G1", "6"}, {"Data!G2", "66"}, {"Data!G3", "30"}, {"Data!G5", "6"}, {"Data!E3", "4"},
           {"Other!C2", "11"}, {"Other!E1", "7"}}) {
    EXPECT_EQ(Fact(calculated, "text " + cell + " "), text) << cell;
  }
}

// A replacement that would name a list the workbook lacks is refused, as
// Excel refuses the formula, and ends that sheet's search; a header written
// in the formulas' mode still renames the references to its column.
TEST_F(ExcelWritesTest, FormulasNamingMissingListsAreRefusedAndTheCellsKeepThem) {
  const std::string path = Copy("doc_lists.xlsx", "lists.xlsx");
  const Outcome outcome = Run("table_lists_broken.xlsx", path, sfFormulas);
  EXPECT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 3);
  const Lines facts = OpenpyxlFacts(path);
  EXPECT_EQ(Fact(facts, "cell Data!G1 "), "f '=SUM(AlphaTable[Old Name])'");
  EXPECT_EQ(Fact(facts, "cell Other!C2 "), "f '=SUM(AlphaTable[Old Name])+BetaTable[[#This Row],[Ref]]'");
  EXPECT_EQ(Fact(facts, "cell Data!C1 "), "s 'Sum'");
  EXPECT_EQ(Fact(facts, "cell Data!G3 "), "f '=MAX(AlphaTable[Sum])'");
  EXPECT_EQ(FormulaErrors(LibreOfficeFacts(path)), Lines{});
}

// The texts a run replaced are nowhere in the package afterwards (neither
// among the shared strings nor in the chart's copies), and the strings
// still in use (rich, phonetic, one a macro sheet refers to) are there as
// they were.
TEST_F(ExcelWritesTest, ReplacedTextsLeaveNothingBehindInThePackage) {
  const std::string path = Copy("doc_excel_lists.xlsx", "confidential.xlsx");
  const Outcome outcome = Run("table_confidential.xlsx", path, 0);
  ASSERT_EQ(outcome.Result, rcSuccess);
  EXPECT_EQ(outcome.Count, 5) << "four texts and a formula's result";
  EXPECT_EQ(OutputProblems(path, {"Zanzibar"}), Lines{});
  const Lines calculated = LibreOfficeFacts(path);
  EXPECT_EQ(Fact(calculated, "text Sales!A2 "), "Atlantis crates");
  EXPECT_EQ(Fact(calculated, "text Sales!E3 "), "Atlantis");
  EXPECT_EQ(Fact(calculated, "text Sales!G2 "), "Atlantis Ltd");
  EXPECT_EQ(Fact(calculated, "text Sales!E1 "), "plain bold");
  EXPECT_EQ(Fact(calculated, "text Macro1!A1 "), "macro text");
  EXPECT_EQ(FormulaErrors(calculated), Lines{});
}

}  // namespace
