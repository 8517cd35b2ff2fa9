// Reading translation tables made by openpyxl and LibreOffice: the rows,
// the formats of their cells, where a table ends, and the step and cell
// named when a row cannot be read.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ExcelModule.h"
#include "MSExcelFennick.h"
#include "system/TextCodec.h"

namespace {

using engine_testing::Fixture;

using Row = std::pair<std::string, std::string>;

class TableReaderTest : public engine_testing::SpreadsheetTest {
 protected:
  // The table open in an instance of its own, or a failure.
  bool Open(const std::string& table) {
    if (!object_.FConnected) return false;
    object_.OpenFile(Fixture(table));
    return true;
  }

  std::vector<Row> ReadAll() {
    std::vector<Row> rows;
    std::u16string find;
    std::u16string replace;
    TFormating findFormat;
    TFormating replaceFormat;
    while (object_.ReadRow(find, replace, findFormat, replaceFormat)) {
      rows.emplace_back(win::Utf16ToUtf8(find), win::Utf16ToUtf8(replace));
    }
    return rows;
  }

  TExcelObject object_;
};

struct EndCase {
  const char* Name;
  const char* Table;
  std::vector<Row> Rows;
  std::int32_t EndStep;  // the table's step after the end
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.Name; }

class TableEnds : public TableReaderTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TableEnds, AtTheFirstRowThatIsNoRow) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(Open(c.Table));
  EXPECT_EQ(ReadAll(), c.Rows);
  EXPECT_EQ(object_.FStep, c.EndStep);
  EXPECT_EQ(object_.FRow, static_cast<std::int32_t>(c.Rows.size()) + 1);
  // Reading on gives the end again; after First the same rows come back.
  std::u16string find;
  std::u16string replace;
  TFormating a;
  TFormating b;
  EXPECT_FALSE(object_.ReadRow(find, replace, a, b));
  object_.First();
  EXPECT_EQ(ReadAll(), c.Rows);
}

INSTANTIATE_TEST_SUITE_P(
    TableReader, TableEnds,
    ::testing::Values(
        // Numbers and dates as displayed, an empty column 2, then a logical
        // value in column 1.
        EndCase{"ValuesAndLogicalEnd", "table_values.xlsx",
                {{"1,234.50", "2010-10-20"}, {"drop me", ""}, {"7", "25%"}}, 61},
        EndCase{"ErrorInColumnTwo", "table_col2_error.xlsx", {{"cat", "dog"}}, 62},
        EndCase{"EmptyFirstRow", "table_first_empty.xlsx", {}, 61},
        // Formula results are taken, the empty one too.
        EndCase{"FormulaResults", "table_four_rows.xlsx",
                {{"cat", "dog"}, {"", "never applied"}, {"bird", "fish"}, {"cow", "ox"}}, 61}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(TableReaderTest, FormatsOfBothCellsAreRead) {
  ASSERT_TRUE(Open("table_formats.xlsx"));
  std::u16string find;
  std::u16string replace;
  TFormating findFormat;
  TFormating replaceFormat;
  ASSERT_TRUE(object_.ReadRow(find, replace, findFormat, replaceFormat));
  EXPECT_EQ(object_.FStep, 68);
  EXPECT_EQ(replaceFormat.InteriorColor, 0x00FFFF);  // yellow: red + green * 256
  EXPECT_EQ(replaceFormat.Bold, -1);
  EXPECT_EQ(replaceFormat.Italic, -1);
  EXPECT_EQ(replaceFormat.FontColor, 0x0000FF);  // red
  EXPECT_DOUBLE_EQ(replaceFormat.FontSize, 14);
  EXPECT_EQ(win::Utf16ToUtf8(replaceFormat.FontName), "Courier New");
  EXPECT_EQ(replaceFormat.Underline, 2);  // single
  EXPECT_EQ(findFormat.Bold, 0);
  EXPECT_EQ(findFormat.Underline, -4142);  // none
}

// A text table reads as a workbook table does: a row a line, numbers as
// the sheet displays them, and the default formats in every cell.
TEST_F(TableReaderTest, ATextTableReadsWithTheDefaultFormats) {
  const std::string table = folder_ / "table.TXT";
  fixtures::WriteBytes(table, "cat\tdog\r\n007\t1.50\r\nbird\t\r\n\tnever read\r\n");
  ASSERT_TRUE(object_.FConnected);
  object_.OpenFile(table);
  EXPECT_EQ(ReadAll(), (std::vector<Row>{{"cat", "dog"}, {"7", "1.5"}, {"bird", ""}}));
  EXPECT_EQ(object_.FStep, 61);
  object_.First();
  std::u16string find;
  std::u16string replace;
  TFormating findFormat;
  TFormating replaceFormat;
  ASSERT_TRUE(object_.ReadRow(find, replace, findFormat, replaceFormat));
  for (const TFormating* format : {&findFormat, &replaceFormat}) {
    EXPECT_EQ(format->InteriorColor, 0xFFFFFF);
    EXPECT_EQ(format->Bold, 0);
    EXPECT_EQ(format->Italic, 0);
    EXPECT_EQ(format->FontColor, 0);
    EXPECT_DOUBLE_EQ(format->FontSize, 11);
    EXPECT_EQ(format->FontName, u"Calibri");
    EXPECT_EQ(format->Underline, -4142);
  }
}

TEST_F(TableReaderTest, InstalledVersionIsTheSpreadsheetsOwn) { EXPECT_EQ(GetExcelVersion(), 16); }

TEST_F(TableReaderTest, MixedBoldAndFontsReadAsZeroAndNoName) {
  ASSERT_TRUE(Open("table_mixed_bold_font.xlsx"));
  std::u16string find;
  std::u16string replace;
  TFormating findFormat;
  TFormating replaceFormat;
  ASSERT_TRUE(object_.ReadRow(find, replace, findFormat, replaceFormat));
  EXPECT_EQ(win::Utf16ToUtf8(replace), "bold mono sans");
  EXPECT_EQ(replaceFormat.Bold, 0);
  EXPECT_EQ(replaceFormat.FontName, u"");
  EXPECT_FALSE(findFormat.FontName.empty());
}

// ---- failed checks ----------------------------------------------------------

struct FaultCase {
  const char* Name;
  const char* Table;
  const char* Faults;  // fault proxy rules, or null for the real application alone
  std::int32_t Rows;   // rows read before the failure
  std::int32_t Step;
  std::int32_t Row;
  std::int32_t Col;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.Name; }

class FaultyTables : public engine_testing::SpreadsheetTest,
                     public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyTables, FailTheCheckWithTheStepAndTheCell) {
  const FaultCase& c = GetParam();
  if (c.Faults != nullptr) InstallFaultProxy(c.Faults);
  TMSExcelFennick engine(nullptr, true, "[N].[E]", 0, 0);
  ASSERT_TRUE(engine.OpenTable(Fixture(c.Table)));
  EXPECT_FALSE(engine.CheckTable());
  EXPECT_EQ(engine.FRowCount, c.Rows);
  EXPECT_EQ(engine.FStep, c.Step);
  EXPECT_EQ(engine.FErrorRow, c.Row);
  EXPECT_EQ(engine.FErrorCol, c.Col);
}

INSTANTIATE_TEST_SUITE_P(
    TableReader, FaultyTables,
    ::testing::Values(
        FaultCase{"InteriorOfColumnTwo", "table_two_rows.xlsx", "fail:Interior.Color@2,2", 1, 63, 2, 2},
        FaultCase{"InteriorOfColumnOne", "table_two_rows.xlsx", "fail:Interior.Color@1,1", 0, 63, 1, 1},
        FaultCase{"TwoColoursInColumnOne", "table_mixed_color.xlsx", nullptr, 1, 64, 2, 1},
        FaultCase{"TwoSizesInColumnTwo", "table_mixed_size.xlsx", nullptr, 0, 65, 1, 2},
        FaultCase{"PartlyUnderlinedColumnTwo", "table_mixed_underline.xlsx", nullptr, 2, 66, 3, 2}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(TableReaderTest, FailedRowLeavesTheCursorOnIt) {
  ASSERT_TRUE(Open("table_mixed_size.xlsx"));
  std::u16string find;
  std::u16string replace;
  TFormating a;
  TFormating b;
  EXPECT_THROW(object_.ReadRow(find, replace, a, b), ole::AutomationError);
  EXPECT_EQ(object_.FRow, 1);
  EXPECT_EQ(object_.FStep, 65);
  EXPECT_TRUE(find.empty());
  TCellPos cell;
  object_.GetErrorCell(cell);
  EXPECT_EQ(cell.Row, 1);
  EXPECT_EQ(cell.Col, 2);
  EXPECT_EQ(object_.FStep, 67);  // column 1 read well
}

// ---- the view of a document ---------------------------------------------------

TEST_F(TableReaderTest, ReplaceAllKeepsTheActiveSheetAndCell) {
  ASSERT_TRUE(Open("doc_view.xlsx"));
  TFormating format;
  object_.ReplaceAll(u"cat", u"dog", &format, 0);
  EXPECT_EQ(object_.FReplaceCount, 2);
  EXPECT_EQ(object_.FWorkbook.Get("ActiveSheet").Get("Index").ToInt32(), 2);
  const ole::Variant cell = object_.FWorkbook.Get("Application").Get("ActiveCell");
  EXPECT_EQ(cell.Get("Row").ToInt32(), 3);
  EXPECT_EQ(cell.Get("Column").ToInt32(), 3);
  const ole::Variant changed = object_.FWorkbook.Get("Worksheets").Get("Item", {std::int32_t{1}})
                                   .Get("Cells").Get("Item", {std::int32_t{2}, std::int32_t{2}});
  EXPECT_EQ(changed.Get("Value").ToString(), u"dog");
}

}  // namespace
