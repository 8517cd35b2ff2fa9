// Lists (Excel's tables): a write into a header cell names its column by
// Excel's rules and writes that name into the cell, and the structured
// references to a renamed column follow it in every formula of the
// workbook.  Read back with openpyxl and calculated by LibreOffice.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "OtherReaders.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

using Lines = std::vector<std::string>;

using test::Path;

std::string SavedCopy(ole::Variant& workbook, const fixtures::TempFolder& folder, const std::string& name) {
  const std::string saved = folder / name;
  workbook.Call("SaveCopyAs", {Path(saved)});
  return saved;
}

// The <tableColumn> names of a list part, in order.
Lines ColumnNames(const std::string& path, const std::string& part) {
  const std::string table = test::PackagePart(path, part);
  Lines names;
  for (std::size_t at = table.find("<tableColumn "); at != std::string::npos; at = table.find("<tableColumn ", at + 1)) {
    const std::size_t name = table.find(" name=\"", at) + 7;
    names.push_back(table.substr(name, table.find('"', name) - name));
  }
  return names;
}

struct HeaderCase {
  const char* name;
  int column;           // the header written, in AlphaTable (Key, Old Name, Amount, Note, Double)
  const char16_t* text;
  const char* header;   // what the cell and the column then are
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.name; }

class HeaderWrites : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderWrites, NameTheColumnAndTheCellAlike) {
  const HeaderCase& c = GetParam();
  fixtures::TempFolder folder;
  for (const char* member : {"Formula", "FormulaR1C1"}) {
    ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
    ole::Variant cell = CellAt(workbook, 1, 1, c.column);
    cell.Put(member, ole::Variant(std::u16string(c.text)));
    EXPECT_TRUE(cell.Get("Value") == ole::Variant(test::U(c.header))) << member << ": " << test::Utf8(cell.Get("Value").ToString());
    const std::string saved = SavedCopy(workbook, folder, std::string(member) + ".xlsx");
    Lines expected = {"Key", "Old Name", "Amount", "Note", "Double"};
    expected[static_cast<std::size_t>(c.column - 1)] = c.header;
    EXPECT_EQ(ColumnNames(saved, "xl/tables/table1.xml"), expected) << member;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HeaderWrites,
    ::testing::Values(HeaderCase{"New", 2, u"Fresh", "Fresh"},
                      HeaderCase{"Unchanged", 2, u"Old Name", "Old Name"},
                      HeaderCase{"OwnNameInAnotherCase", 2, u"OLD NAME", "OLD NAME"},
                      HeaderCase{"AnotherColumnsName", 2, u"Key", "Key2"},
                      HeaderCase{"AnotherColumnsNameInAnotherCase", 2, u"amount", "amount2"},
                      HeaderCase{"ALaterColumnsName", 1, u"Double", "Double2"},
                      HeaderCase{"Empty", 4, u"", "Column4"},
                      HeaderCase{"Number", 3, u"42", "42"},
                      HeaderCase{"NumberInExcelsForm", 3, u"1e3", "1e3"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ListTest, NumberedNamesGoOnUntilOneIsFree) {
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  CellAt(workbook, 1, 1, 2).Put("FormulaR1C1", ole::Variant(u"Key"));
  CellAt(workbook, 1, 1, 3).Put("FormulaR1C1", ole::Variant(u"Key"));
  CellAt(workbook, 1, 1, 4).Put("FormulaR1C1", ole::Variant(u"key2"));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 2).Get("Value") == ole::Variant(u"Key2"));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 3).Get("Value") == ole::Variant(u"Key3"));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 4).Get("Value") == ole::Variant(u"key22"));
  // The cells below the header are data, written as in any other cell.
  CellAt(workbook, 1, 2, 2).Put("FormulaR1C1", ole::Variant(u"Key"));
  EXPECT_TRUE(CellAt(workbook, 1, 2, 2).Get("Value") == ole::Variant(u"Key"));
  CellAt(workbook, 1, 3, 2).Put("FormulaR1C1", ole::Variant(u"5"));
  EXPECT_TRUE(CellAt(workbook, 1, 3, 2).Get("Value") == ole::Variant(5.0));
}

TEST(ListTest, AHeaderCellTakesNoFormula) {
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  ole::Variant header = CellAt(workbook, 1, 1, 2);
  EXPECT_THROW(header.Put("Formula", ole::Variant(u"=1+1")), ole::AutomationError);
  EXPECT_TRUE(header.Get("Value") == ole::Variant(u"Old Name"));
  EXPECT_EQ(CellAt(workbook, 1, 1, 7).Get("Formula").ToString(), u"=SUM(AlphaTable[Old Name])");
}

// Every formula that names a renamed column names it anew: in cells inside
// and outside the lists, in the lists' calculated columns, in defined
// names; another list's, and the references in another case.
TEST(ListTest, RenamedColumnsAreRenamedInEveryFormula) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  CellAt(workbook, 1, 1, 2).Put("FormulaR1C1", ole::Variant(u"Key"));    // Old Name: Key2
  CellAt(workbook, 1, 1, 3).Put("FormulaR1C1", ole::Variant(u"Sum $"));  // Amount
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u"Id'#"));   // Key
  CellAt(workbook, 2, 1, 2).Put("FormulaR1C1", ole::Variant(u"Year"));   // the number 2024
  CellAt(workbook, 2, 1, 1).Put("FormulaR1C1", ole::Variant(u"Ref No"));
  EXPECT_EQ(CellAt(workbook, 1, 1, 7).Get("Formula").ToString(), u"=SUM(AlphaTable[Key2])")
      << "the workbook's formulas change at once";
  // The formula bar's form inside the list is kept in the file's.
  CellAt(workbook, 1, 4, 5).Put("Formula", ole::Variant(u"=[@[Sum $]]*2"));
  EXPECT_EQ(CellAt(workbook, 1, 4, 5).Get("Formula").ToString(), u"=AlphaTable[[#This Row],[Sum $]]*2");

  const std::string saved = SavedCopy(workbook, folder, "renamed.xlsx");
  EXPECT_EQ(fixtures::OutputProblems(saved), Lines{});
  const Lines facts = test::OpenpyxlFacts(saved);
  for (const char* fact : {"cell Data!G1 f '=SUM(AlphaTable[Key2])'",
                           "cell Data!G2 f '=SUM(AlphaTable[[Key2]:[Sum $]])'",
                           "cell Data!G3 f '=MAX(AlphaTable[[Sum $]])'",
                           "cell Data!G4 f \"=COUNTA(alphatable[[Id'''#]])\"",
                           "cell Data!G6 f '=SUM(AlphaTable[[#Data],[Key2]])'",
                           "cell Data!E3 f '=AlphaTable[[#This Row],[Key2]]*2'",
                           "cell Other!C2 f '=SUM(AlphaTable[Key2])+BetaTable[[#This Row],[Ref No]]'",
                           "cell Other!E1 f '=BetaTable[[#Headers],[Year]]'", "cell Other!B1 s 'Year'"}) {
    EXPECT_TRUE(test::HasLine(facts, fact)) << fact;
  }
  EXPECT_NE(test::PackagePart(saved, "xl/tables/table1.xml")
                .find("<calculatedColumnFormula>AlphaTable[[#This Row],[Key2]]*2</calculatedColumnFormula>"),
            std::string::npos);
  EXPECT_NE(test::PackagePart(saved, "xl/tables/table2.xml")
                .find("SUM(AlphaTable[Key2])+BetaTable[[#This Row],[Ref No]]</calculatedColumnFormula>"),
            std::string::npos);
  EXPECT_NE(test::PackagePart(saved, "xl/workbook.xml").find(">SUM(AlphaTable[Key2])</definedName>"),
            std::string::npos);

  const Lines calculated = test::LibreOfficeFacts(saved);
  EXPECT_EQ(fixtures::FormulaErrors(calculated), Lines{});
  for (const char* fact : {"text Data!G1 6", "text Data!G2 66", "text Data!G3 30", "text Data!G4 3",
                           "text Data!G5 6", "text Data!G6 6", "text Data!E4 60", "text Other!C3 12",
                           "text Other!E1 Year"}) {
    EXPECT_TRUE(test::HasLine(calculated, fact)) << fact;
  }
}

// The list in Excel's own shape: the totals row's formula in the list part
// and in its cell, a defined name, escapes in the new name.
TEST(ListTest, ExcelsTotalsRowAndDefinedNamesFollowTheColumns) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_lists.xlsx"));
  CellAt(workbook, 1, 1, 2).Put("FormulaR1C1", ole::Variant(u"Price"));
  CellAt(workbook, 1, 1, 3).Put("FormulaR1C1", ole::Variant(u"Qty#"));
  const std::string saved = SavedCopy(workbook, folder, "totals.xlsx");
  EXPECT_EQ(ColumnNames(saved, "xl/tables/table1.xml"), (Lines{"Item", "Price", "Qty#"}));
  EXPECT_NE(test::PackagePart(saved, "xl/tables/table1.xml")
                .find("<totalsRowFormula>SUBTOTAL(101,Sales[Price])</totalsRowFormula>"),
            std::string::npos);
  EXPECT_NE(test::PackagePart(saved, "xl/workbook.xml").find(">Sales[Price]</definedName>"), std::string::npos);
  const Lines facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "cell Sales!C5 f \"=SUBTOTAL(109,Sales[[Qty'#]])\""));
  EXPECT_TRUE(test::HasLine(facts, "cell Sales!F1 f '=SUM(Sales[Price])'"));
  EXPECT_EQ(fixtures::OutputProblems(saved), Lines{});
  const Lines calculated = test::LibreOfficeFacts(saved);
  EXPECT_EQ(fixtures::FormulaErrors(calculated), Lines{});
  for (const char* fact : {"text Sales!B5 3", "text Sales!C5 60", "text Sales!F1 9", "text Sales!F2 2"}) {
    EXPECT_TRUE(test::HasLine(calculated, fact)) << fact;
  }
}

// A file whose column names differ from its header cells is saved with
// names that follow the cells, and the formulas follow the names.
TEST(ListTest, AFilesMismatchedNamesAreMendedWithTheirReferences) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("mismatched_list.xlsx"));
  CellAt(workbook, 1, 2, 3).Put("FormulaR1C1", ole::Variant(u"11"));
  const std::string saved = SavedCopy(workbook, folder, "mended.xlsx");
  EXPECT_EQ(ColumnNames(saved, "xl/tables/table1.xml"), (Lines{"Item", "Unit Price", "Qty"}));
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(saved), "cell Sales!F1 f '=SUM(Sales[Unit Price])'"));
  const Lines calculated = test::LibreOfficeFacts(saved);
  EXPECT_EQ(fixtures::FormulaErrors(calculated), Lines{});
  EXPECT_TRUE(test::HasLine(calculated, "text Sales!F1 9"));
}

}  // namespace
}  // namespace sheet
