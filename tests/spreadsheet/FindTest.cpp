// Cells.Find as the search step drives it: forward by rows from the cell
// after After, wrapping to the top, Excel's wildcards, values as displayed
// or formulas as written, and a nil object when nothing matches.
#include <gtest/gtest.h>

#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::Fixture;
using test::OpenWorkbook;

constexpr std::int32_t xlValues = -4163;
constexpr std::int32_t xlFormulas = -4123;
constexpr std::int32_t xlPart = 2;
constexpr std::int32_t xlWhole = 1;

ole::Variant I(std::int32_t value) { return ole::Variant(value); }

class FindTest : public testing::Test {
 protected:
  void SetUp() override {
    workbook_ = OpenWorkbook(Fixture("find.xlsx"));
    cells_ = test::Sheet(workbook_, 1).Get("Cells");
  }

  ole::Variant Cell(int row, int column) { return cells_.Get("Item", {I(row), I(column)}); }

  ole::Variant Find(const std::u16string& what, const ole::Variant& after, std::int32_t lookIn,
                    std::int32_t lookAt = xlPart, bool matchCase = false) {
    return cells_.Call("Find", {ole::Variant(what), after, I(lookIn), I(lookAt), I(1), I(1),
                                ole::Variant(matchCase), ole::Variant(false)});
  }

  static std::string Ref(const ole::Variant& cell) {
    const int column = cell.Get("Column").ToInt32();
    return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(cell.Get("Row").ToInt32());
  }

  // The cells the search step works on, in its order: from A1 on, until
  // the search comes back to a cell it has passed (A1 itself is worked on
  // when it comes back: it was never passed).
  std::vector<std::string> Candidates(const std::u16string& what, std::int32_t lookIn,
                                      std::int32_t lookAt = xlPart, bool matchCase = false) {
    std::vector<std::string> found;
    int row = 1, column = 1;
    for (int guard = 0; guard < 100; ++guard) {
      const ole::Variant cell = Find(what, Cell(row, column), lookIn, lookAt, matchCase);
      if (!cell.IsDispatch()) break;
      const int r = cell.Get("Row").ToInt32();
      const int c = cell.Get("Column").ToInt32();
      if (r == 1 && c == 1) {
        found.push_back(Ref(cell));
        break;
      }
      if (r < row || (r == row && c <= column)) break;
      found.push_back(Ref(cell));
      row = r;
      column = c;
    }
    return found;
  }

  ole::Variant workbook_;
  ole::Variant cells_;
};

using Refs = std::vector<std::string>;

TEST_F(FindTest, GoesForwardByRowsAndWrapsToTheTop) {
  EXPECT_EQ(Candidates(u"apple", xlValues), (Refs{"C1", "B3", "A5", "E12", "A1"}));
  EXPECT_EQ(Ref(Find(u"apple", Cell(12, 5), xlValues)), "A1") << "wraps after the last cell";
  EXPECT_EQ(Ref(Find(u"apple", Cell(2, 1), xlValues)), "B3") << "After need not hold anything";
  EXPECT_EQ(Ref(Find(u"banana", Cell(5, 4), xlValues)), "D5") << "After itself comes last";
}

TEST_F(FindTest, CaseAndWholeCell) {
  EXPECT_EQ(Candidates(u"apple", xlValues, xlPart, true), (Refs{"B3", "A5", "E12", "A1"}));
  EXPECT_EQ(Candidates(u"apple", xlValues, xlWhole), (Refs{"C1", "E12"}));
  EXPECT_EQ(Candidates(u"*PIE", xlValues, xlWhole), (Refs{"A1"}));
}

TEST_F(FindTest, ExcelsWildcards) {
  EXPECT_EQ(Candidates(u"a~*b", xlValues), (Refs{"A9"}));
  EXPECT_EQ(Candidates(u"a~?b", xlValues), (Refs{"B9"}));
  EXPECT_EQ(Candidates(u"a~~b", xlValues), (Refs{"C9"}));
  EXPECT_EQ(Candidates(u"a?b", xlValues), (Refs{"A9", "B9", "C9"}));
  EXPECT_EQ(Candidates(u"p*e", xlValues, xlWhole), (Refs{"B3"}));
}

TEST_F(FindTest, ValuesAsDisplayedFormulasAsWritten) {
  EXPECT_EQ(Candidates(u"12.50", xlValues), (Refs{"B7"}));
  EXPECT_EQ(Candidates(u"12.50", xlFormulas), (Refs{}));
  EXPECT_EQ(Candidates(u"12.5", xlFormulas), (Refs{"B7"}));
  EXPECT_EQ(Candidates(u"B7", xlFormulas), (Refs{"C7"}));
  EXPECT_EQ(Candidates(u"B7", xlValues), (Refs{})) << "the formula has no result yet";
}

TEST_F(FindTest, NothingFoundGivesANilObject) {
  const ole::Variant none = Find(u"zebra", Cell(1, 1), xlValues);
  EXPECT_EQ(none.Type(), ole::varDispatch);
  EXPECT_FALSE(none.IsDispatch());
}

TEST_F(FindTest, OnlyCellsWithContentAreCandidates) {
  ole::Variant cleared = Cell(3, 2);
  cleared.Put("Formula", ole::Variant(u""));  // the element stays, its content goes
  EXPECT_EQ(Candidates(u"*", xlValues, xlWhole),
            (Refs{"C1", "A5", "D5", "B7", "C7", "A9", "B9", "C9", "E12", "A1"}));
  EXPECT_EQ(Candidates(u"?*", xlValues, xlWhole), (Refs{"C1", "A5", "D5", "B7", "A9", "B9", "C9", "E12", "A1"}))
      << "a formula without a result displays nothing";
}

TEST_F(FindTest, ArgumentsOutsideWhatExcelAllows) {
  EXPECT_NO_THROW(Find(std::u16string(255, u'x'), Cell(1, 1), xlValues));
  EXPECT_THROW(Find(std::u16string(256, u'x'), Cell(1, 1), xlValues), ole::AutomationError);
  EXPECT_THROW(Find(u"apple", Cell(1, 1), 7), ole::AutomationError);
  EXPECT_THROW(cells_.Call("Find", {ole::Variant(u"apple"), Cell(1, 1), I(xlValues), I(xlPart), I(2)}),
               ole::AutomationError)
      << "searching by columns is not offered";
  EXPECT_THROW(cells_.Call("Find", {ole::Variant(u"apple"), Cell(1, 1), I(xlValues), I(xlPart), I(1), I(2)}),
               ole::AutomationError)
      << "searching backwards is not offered";
  // Left-out arguments take Excel's defaults: after A1, in the formulas.
  EXPECT_EQ(Ref(cells_.Call("Find", {ole::Variant(u"apple")})), "C1");
}

TEST(FindOnSheetsTest, DatesAreSearchedAsTheyAreShown) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant cells = test::Sheet(workbook, 1).Get("Cells");
  auto find = [&](const char16_t* what, std::int32_t lookIn) {
    return cells.Call("Find", {ole::Variant(std::u16string(what)), cells.Get("Item", {I(1), I(1)}), I(lookIn),
                               I(xlPart), I(1), I(1), ole::Variant(false), ole::Variant(false)});
  };
  const ole::Variant shown = find(u"2024-01-15 18", xlValues);
  ASSERT_TRUE(shown.IsDispatch());
  EXPECT_EQ(shown.Get("Row").ToInt32(), 8);
  EXPECT_FALSE(find(u"2024-01-15 18", xlFormulas).IsDispatch());
  const ole::Variant stored = find(u"45306.77", xlFormulas);
  ASSERT_TRUE(stored.IsDispatch());
  EXPECT_EQ(stored.Get("Row").ToInt32(), 8);
  EXPECT_EQ(find(u"1,234.5", xlValues).Get("Row").ToInt32(), 1);
}

TEST(FindOnSheetsTest, ProtectedAndHiddenSheetsCanBeSearched) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  for (int sheet : {3, 4}) {
    ole::Variant cells = test::Sheet(workbook, sheet).Get("Cells");
    const ole::Variant found =
        cells.Call("Find", {ole::Variant(u"text"), cells.Get("Item", {I(1), I(1)}), I(xlValues), I(xlPart),
                            I(1), I(1), ole::Variant(false), ole::Variant(false)});
    ASSERT_TRUE(found.IsDispatch()) << sheet;
    EXPECT_EQ(found.Get("Row").ToInt32(), 1);
  }
}

}  // namespace
}  // namespace sheet
