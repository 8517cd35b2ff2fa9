// Formulas written through Formula and FormulaR1C1 are checked as Excel
// checks a formula that is entered: what it refuses raises Excel's error
// and leaves the cell as it was; what it takes (unknown names and
// functions among them, which show #NAME?) is written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

struct EntryCase {
  const char* member;
  const char16_t* formula;
  int row = 10;  // on the sheet Data of lists.xlsx; row 3 column 5 is inside AlphaTable
  int column = 8;
  const char16_t* stored = nullptr;  // as the file keeps it, when it differs
};

std::ostream& operator<<(std::ostream& out, const EntryCase& c) {
  return out << c.member << " " << test::Utf8(c.formula) << " at R" << c.row << "C" << c.column;
}

class AcceptedEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(AcceptedEntries, AreWritten) {
  const EntryCase& c = GetParam();
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, c.row, c.column);
  cell.Put(c.member, ole::Variant(std::u16string(c.formula)));
  EXPECT_EQ(cell.Get(c.member).ToString(), c.stored ? c.stored : c.formula);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AcceptedEntries,
    ::testing::Values(
        EntryCase{"Formula", u"=SUM(AlphaTable[Amount])"}, EntryCase{"Formula", u"=MAX(alphatable[AMOUNT])"},
        EntryCase{"Formula", u"=SUM(AlphaTable[[Key]:[Note]])"}, EntryCase{"Formula", u"=BetaTable[[#Headers],[2024]]"},
        EntryCase{"Formula", u"=[@Amount]*2", 3, 5, u"=AlphaTable[[#This Row],[Amount]]*2"},
        EntryCase{"Formula", u"=SUM([Amount])+AlphaTable[@Key]", 3, 5,
                  u"=SUM(AlphaTable[Amount])+AlphaTable[[#This Row],[Key]]"},
        EntryCase{"Formula", u"=AlphaTable[[#This Row],[Note]]", 3, 5},
        EntryCase{"FormulaR1C1", u"=RC[-1]+SUM(AlphaTable[Amount])"}));

INSTANTIATE_TEST_SUITE_P(
    NamesExcelLeavesToCalculation, AcceptedEntries,
    ::testing::Values(EntryCase{"Formula", u"=UNKNOWNFUNCTION(1)"}, EntryCase{"Formula", u"=NoSuchName+1"},
                      EntryCase{"Formula", u"=Total*2"}, EntryCase{"Formula", u"=Other!A1+'Other'!B2"},
                      EntryCase{"Formula", u"=DATA!A1"}, EntryCase{"Formula", u"=SUM(Data:Other!A1)"},
                      EntryCase{"Formula", u"=[1]Elsewhere!A1"}, EntryCase{"Formula", u"='[Book.xlsx]Gone'!A1"},
                      EntryCase{"FormulaR1C1", u"=Other!R1C1"}));

class RefusedEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(RefusedEntries, RaiseExcelsErrorAndLeaveTheCell) {
  const EntryCase& c = GetParam();
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, c.row, c.column);
  const std::u16string before = cell.Get("Formula").ToString();
  try {
    cell.Put(c.member, ole::Variant(std::u16string(c.formula)));
    ADD_FAILURE() << "the formula was taken";
  } catch (const ole::AutomationError& error) {
    EXPECT_EQ(error.Code(), ole::Hr(0x800A03ECu));
  }
  EXPECT_EQ(cell.Get("Formula").ToString(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, RefusedEntries,
    ::testing::Values(EntryCase{"Formula", u"=SUM(("}, EntryCase{"Formula", u"=\"abc"},
                      EntryCase{"Formula", u"=SUM(1,2))"}, EntryCase{"Formula", u"={1,2;3}"},
                      EntryCase{"Formula", u"=1+"}, EntryCase{"FormulaR1C1", u"=SUM(R[1]C"},
                      EntryCase{"FormulaR1C1", u"=R[99999999]C"}, EntryCase{"Formula", u"=A1:B2,C3"},
                      EntryCase{"Formula", u"=SUM((", 3, 5}));

INSTANTIATE_TEST_SUITE_P(
    NamesExcelResolves, RefusedEntries,
    ::testing::Values(EntryCase{"Formula", u"=MAX(OmegaTable[Amount])"}, EntryCase{"Formula", u"=AlphaTable[Nope]"},
                      EntryCase{"Formula", u"=SUM(AlphaTable[[Key]:[Nope]])"}, EntryCase{"Formula", u"=[@Amount]"},
                      EntryCase{"Formula", u"=[@Ref]", 3, 5}, EntryCase{"Formula", u"=Total[Amount]"},
                      EntryCase{"Formula", u"=Nosheet!A1"}, EntryCase{"Formula", u"=SUM(Data:Nosheet!A1)"},
                      EntryCase{"FormulaR1C1", u"='No Sheet'!R1C1"}, EntryCase{"Formula", u"=AlphaTable[Amount", 3, 5}));

// A formula refused on a cell of a shared formula leaves the group as it
// was, and a refused write on a data cell of a list its value.
TEST(FormulaEntryTest, ARefusedWriteChangesNothingInTheFile) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  ole::Variant shared = CellAt(workbook, 1, 2, 2);  // B2 of the shared B1:B4
  EXPECT_THROW(shared.Put("Formula", ole::Variant(u"=A2*(")), ole::AutomationError);
  EXPECT_EQ(shared.Get("Formula").ToString(), u"=A2*2");
  const std::string saved = folder / "unchanged.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  EXPECT_EQ(fixtures::ReadBytes(saved), fixtures::ReadBytes(Fixture("excel_like.xlsm")));
}

}  // namespace
}  // namespace sheet
