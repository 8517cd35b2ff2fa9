// Cells.Find as the search step drives it: forward by rows from the cell
// after After, wrapping to the top, Excel's wildcards, values as displayed
// or formulas as written, and a nil object when nothing matches.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "text/WildcardPattern.h"

namespace sheet {
namespace {

using test::Fixture;
using test::OpenWorkbook;

constexpr std::int32_t xlValues = -4163;
constexpr std::int32_t xlFormulas = -4123;
constexpr std::int32_t xlPart = 2;
constexpr std::int32_t xlWhole = 1;

using test::I;

ole::Variant FindAfter(const ole::Variant& cells, const std::u16string& what, const ole::Variant& after,
                       std::int32_t lookIn, std::int32_t lookAt = xlPart, bool matchCase = false) {
  return cells.Call("Find", {ole::Variant(what), after, I(lookIn), I(lookAt), I(1), I(1), ole::Variant(matchCase),
                             ole::Variant(false)});
}

std::string Ref(const ole::Variant& cell) {
  const int column = cell.Get("Column").ToInt32();
  return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(cell.Get("Row").ToInt32());
}

using WorkOn = std::function<void(const ole::Variant& cell)>;

// The cells the search step works on, in its order: from A1 on, until the
// search comes back to a cell it has passed (A1 itself is worked on when it
// comes back: it was never passed).  `work` is done on each before the
// search goes on from it, as the search step replaces in it.
std::vector<std::string> Candidates(const ole::Variant& cells, const std::u16string& what, std::int32_t lookIn,
                                    std::int32_t lookAt = xlPart, bool matchCase = false,
                                    const WorkOn& work = {}) {
  std::vector<std::string> found;
  int row = 1, column = 1;
  for (int guard = 0; guard < 1000; ++guard) {
    const ole::Variant cell = FindAfter(cells, what, cells.Get("Item", {I(row), I(column)}), lookIn, lookAt, matchCase);
    if (!cell.IsDispatch()) break;
    const int r = cell.Get("Row").ToInt32();
    const int c = cell.Get("Column").ToInt32();
    const bool backAtTheTop = r == 1 && c == 1;
    if (!backAtTheTop && (r < row || (r == row && c <= column))) break;
    found.push_back(Ref(cell));
    if (work) work(cell);
    if (backAtTheTop) break;
    row = r;
    column = c;
  }
  return found;
}

class FindTest : public testing::Test {
 protected:
  void SetUp() override {
    workbook_ = OpenWorkbook(Fixture("find.xlsx"));
    cells_ = test::Sheet(workbook_, 1).Get("Cells");
  }

  ole::Variant Cell(int row, int column) { return cells_.Get("Item", {I(row), I(column)}); }

  ole::Variant Find(const std::u16string& what, const ole::Variant& after, std::int32_t lookIn,
                    std::int32_t lookAt = xlPart, bool matchCase = false) {
    return FindAfter(cells_, what, after, lookIn, lookAt, matchCase);
  }

  std::vector<std::string> Candidates(const std::u16string& what, std::int32_t lookIn,
                                      std::int32_t lookAt = xlPart, bool matchCase = false) {
    return sheet::Candidates(cells_, what, lookIn, lookAt, matchCase);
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

// What is searched for as its text, whatever type it comes as; a value
// that has no text, or none at all, is refused with the automation error
// of its kind.
TEST_F(FindTest, WhatIsSearchedForAsItsText) {
  const auto find = [&](const ole::Variant& what) {
    return Ref(cells_.Call("Find", {what, Cell(1, 1), I(xlFormulas)}));
  };
  EXPECT_EQ(find(I(12)), "B7");
  EXPECT_EQ(find(ole::Variant(u"12")), "B7");
  const auto errorOf = [&](const ole::Variant& what) {
    try {
      cells_.Call("Find", {what, Cell(1, 1), I(xlValues)});
    } catch (const ole::AutomationError& e) {
      return e.Code();
    }
    return ole::S_OK;
  };
  EXPECT_EQ(errorOf(ole::Variant::Null()), ole::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(errorOf(ole::Variant::Error(ole::E_FAIL)), ole::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(errorOf(Cell(1, 1)), ole::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(errorOf(ole::Variant()), ole::DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(errorOf(ole::Variant(std::u16string(256, u'x'))), ole::DISP_E_TYPEMISMATCH);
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

// The search keeps the texts it compares from one call to the next: every
// change of what a cell shows, or of its formula, must reach the next one.
class FindAfterChangesTest : public testing::Test {
 protected:
  // Opens the fixture and searches every cell's value and formula once, so
  // that both texts are kept before the changes under test.
  void Open(const std::string& fixture) {
    workbook_ = OpenWorkbook(Fixture(fixture));
    cells_ = test::Sheet(workbook_, 1).Get("Cells");
    EXPECT_FALSE(Candidates(u"*", xlValues).empty());
    EXPECT_FALSE(Candidates(u"*", xlFormulas).empty());
  }

  ole::Variant Cell(int row, int column) { return cells_.Get("Item", {I(row), I(column)}); }
  void Write(int row, int column, const char* member, const std::u16string& text) {
    Cell(row, column).Put(member, ole::Variant(text));
  }
  std::vector<std::string> Candidates(const std::u16string& what, std::int32_t lookIn,
                                      std::int32_t lookAt = xlPart) {
    return sheet::Candidates(cells_, what, lookIn, lookAt);
  }

  ole::Variant workbook_;
  ole::Variant cells_;
};

TEST_F(FindAfterChangesTest, WrittenValuesAndFormulas) {
  Open("find.xlsx");
  Write(3, 2, "FormulaR1C1", u"cherry");         // B3 held "pineapple"
  Write(12, 5, "Formula", u"apple strudel");     // E12 held "apple"
  Write(7, 3, "Formula", u"=D5&\"!\"");          // C7 held =B7*2
  Write(5, 4, "FormulaR1C1", u"42");             // D5 held "banana"
  Write(7, 2, "FormulaR1C1", u"3.14159");        // B7 held 12.5, shown as 0.00
  EXPECT_EQ(Candidates(u"apple", xlValues), (Refs{"C1", "A5", "E12", "A1"}));
  EXPECT_EQ(Candidates(u"apple", xlValues, xlWhole), (Refs{"C1"}));
  EXPECT_EQ(Candidates(u"cherry", xlValues), (Refs{"B3"}));
  EXPECT_EQ(Candidates(u"pineapple", xlFormulas), (Refs{}));
  EXPECT_EQ(Candidates(u"B7", xlFormulas), (Refs{}));
  EXPECT_EQ(Candidates(u"D5&", xlFormulas), (Refs{"C7"}));
  EXPECT_EQ(Candidates(u"banana", xlValues), (Refs{}));
  EXPECT_EQ(Candidates(u"42", xlValues), (Refs{"D5"}));
  EXPECT_EQ(Candidates(u"12.5", xlValues), (Refs{}));
  EXPECT_EQ(Candidates(u"3.14", xlValues, xlWhole), (Refs{"B7"})) << "in the cell's number format";
  EXPECT_EQ(Candidates(u"3.14159", xlFormulas), (Refs{"B7"}));
}

TEST_F(FindAfterChangesTest, NewAndClearedCells) {
  Open("find.xlsx");
  Write(1, 4, "FormulaR1C1", u"green apple");  // a new cell inside row 1
  Write(20, 7, "FormulaR1C1", u"apple tart");  // a new row
  Write(5, 1, "Formula", u"");                 // A5 loses its content
  Cell(2, 2).Get("Interior").Put("Color", I(255));  // a new cell without content
  const Refs expected{"C1", "D1", "B3", "E12", "G20", "A1"};
  EXPECT_EQ(Candidates(u"apple", xlValues), expected);
  EXPECT_EQ(Candidates(u"apple", xlFormulas), expected);
  EXPECT_EQ(Candidates(u"*", xlValues, xlWhole),
            (Refs{"C1", "D1", "B3", "D5", "B7", "C7", "A9", "B9", "C9", "E12", "G20", "A1"}));
}

TEST_F(FindAfterChangesTest, FormatWritesKeepWhatCellsShow) {
  Open("find.xlsx");
  Cell(7, 2).Get("Interior").Put("Color", I(255));
  Cell(7, 2).Get("Font").Put("Bold", ole::Variant(true));
  Cell(1, 1).Call("Characters", {I(1), I(5)}).Get("Font").Put("Italic", ole::Variant(true));
  EXPECT_EQ(Candidates(u"12.50", xlValues, xlWhole), (Refs{"B7"}));
  EXPECT_EQ(Candidates(u"apple pie", xlValues, xlWhole), (Refs{"A1"}));
  EXPECT_EQ(Candidates(u"apple pie", xlFormulas, xlWhole), (Refs{"A1"}));
}

// Inline strings change in place, where shared strings get a new entry.
TEST_F(FindAfterChangesTest, RichInlineStrings) {
  Open("prefixed.xlsx");
  ASSERT_EQ(Candidates(u"bold plain", xlValues), (Refs{"C1"}));
  Cell(1, 3).Call("Characters", {I(6), I(5)}).Get("Font").Put("Italic", ole::Variant(true));
  EXPECT_EQ(Candidates(u"bold plain", xlValues, xlWhole), (Refs{"C1"}));
  Write(1, 3, "FormulaR1C1", u"replaced");
  EXPECT_EQ(Candidates(u"bold", xlValues), (Refs{}));
  EXPECT_EQ(Candidates(u"replaced", xlFormulas), (Refs{"C1"}));
}

// A write into a shared formula's group gives every member a formula of its
// own first; the others must still be found by theirs.
TEST_F(FindAfterChangesTest, SharedFormulaGroupTakenApart) {
  Open("excel_like.xlsm");
  ASSERT_EQ(Candidates(u"~*2", xlFormulas), (Refs{"B1", "B2", "B3", "B4", "B6"}));
  Write(2, 2, "Formula", u"=A2*3");
  EXPECT_EQ(Candidates(u"~*2", xlFormulas), (Refs{"B1", "B3", "B4", "B6"}));
  EXPECT_EQ(Candidates(u"~*3", xlFormulas), (Refs{"B2"}));
  EXPECT_EQ(Candidates(u"=A4~*2", xlFormulas, xlWhole), (Refs{"B4"}));
}

// Enough rewrites of long texts that the forgotten ones are cleared away
// while the others stay.
TEST_F(FindAfterChangesTest, ManyRewrites) {
  Open("find.xlsx");
  const auto text = [](char16_t mark, int row) { return std::u16string(300, mark) + test::U(" row " + std::to_string(row)); };
  for (const char16_t mark : {u'x', u'y'}) {
    for (int row = 101; row <= 400; ++row) Write(row, 1, "FormulaR1C1", text(mark, row));
    EXPECT_EQ(Candidates(std::u16string(1, mark) + u" row 250", xlValues), (Refs{"A250"}));
    EXPECT_EQ(Candidates(std::u16string(1, mark) + u" row", xlValues).size(), 300u);
  }
  EXPECT_EQ(Candidates(u"x row", xlValues), (Refs{}));
  EXPECT_EQ(Candidates(u"apple", xlValues), (Refs{"C1", "B3", "A5", "E12", "A1"}));
}

// The search step calls Find again from each cell it works on; a call
// passes over the cells that the earlier calls of the same search found
// clear, so any write into them must bring them back.
TEST_F(FindTest, WorkingOnEachMatchFindsItOnceThenNothing) {
  const Refs apples{"C1", "B3", "A5", "E12", "A1"};
  const auto replace = [](const char16_t* text) {
    return [text](const ole::Variant& cell) { cell.Put("FormulaR1C1", ole::Variant(std::u16string(text))); };
  };
  EXPECT_EQ(sheet::Candidates(cells_, u"apple", xlValues, xlPart, false, replace(u"apple tart")), apples);
  EXPECT_EQ(Candidates(u"apple", xlValues), apples) << "cells that matched are tested again";
  EXPECT_EQ(sheet::Candidates(cells_, u"apple", xlValues, xlPart, false, replace(u"pear")), apples);
  EXPECT_EQ(Candidates(u"apple", xlValues), Refs{});
  EXPECT_EQ(Candidates(u"pear", xlValues), apples);
  EXPECT_EQ(Candidates(u"apple", xlFormulas), Refs{});
}

TEST_F(FindTest, RepeatedSearchesFindTheSameCells) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Candidates(u"apple", xlValues), (Refs{"C1", "B3", "A5", "E12", "A1"})) << round;
    EXPECT_EQ(Candidates(u"a?b", xlFormulas), (Refs{"A9", "B9", "C9"})) << round;
    EXPECT_EQ(Ref(Find(u"apple", Cell(5, 1), xlValues)), "E12") << round;
    EXPECT_EQ(Ref(Find(u"apple", Cell(4, 1), xlValues)), "A5") << round;
    EXPECT_EQ(Ref(Find(u"apple", Cell(12, 5), xlValues)), "A1") << round;
  }
}

// A cell written after a search passed over it (its content changed, or a
// cell made where there was none) is found by the next call of that search.
TEST(FindPassedCellsTest, WrittenCellsAreFoundAgain) {
  struct Case {
    int row, column;
    const char* member;
    std::u16string text;
    std::int32_t lookIn;
    Refs found;
  };
  const std::vector<Case> cases = {
      {5, 4, "FormulaR1C1", u"green apple", xlValues, {"C1", "B3", "A5", "D5", "E12", "A1"}},
      {7, 2, "Formula", u"apple 7", xlValues, {"C1", "B3", "A5", "B7", "E12", "A1"}},
      {7, 3, "Formula", u"=\"apple\"", xlFormulas, {"C1", "B3", "A5", "C7", "E12", "A1"}},
      {1, 4, "FormulaR1C1", u"apple", xlValues, {"C1", "D1", "B3", "A5", "E12", "A1"}},
      {1, 2, "FormulaR1C1", u"apple", xlFormulas, {"B1", "C1", "B3", "A5", "E12", "A1"}},
      {2, 7, "Formula", u"apple", xlValues, {"C1", "G2", "B3", "A5", "E12", "A1"}},
      {30, 1, "FormulaR1C1", u"apple", xlValues, {"C1", "B3", "A5", "E12", "A30", "A1"}},
  };
  for (const Case& c : cases) {
    const ole::Variant cells = test::Sheet(OpenWorkbook(Fixture("find.xlsx")), 1).Get("Cells");
    ASSERT_EQ(Candidates(cells, u"apple", c.lookIn), (Refs{"C1", "B3", "A5", "E12", "A1"}));
    cells.Get("Item", {I(c.row), I(c.column)}).Put(c.member, ole::Variant(c.text));
    EXPECT_EQ(Candidates(cells, u"apple", c.lookIn), c.found) << c.row << "," << c.column;
  }
}

// A search that matched nothing learnt that no row holds its letters: a
// cell written with them (in a row the search passed, new in such a row, in
// a new row between two others or after them) is found by it again.
TEST(FindPassedCellsTest, RowsPassedOverWholeAreReadAgainAfterAWrite) {
  struct Case {
    int row, column;
    Refs found;
  };
  const std::vector<Case> cases = {
      {5, 4, {"D5"}},  {1, 3, {"C1"}},  {12, 5, {"E12"}}, {5, 2, {"B5"}},
      {9, 7, {"G9"}},  {6, 1, {"A6"}},  {2, 3, {"C2"}},   {40, 2, {"B40"}},
  };
  for (const std::int32_t lookIn : {xlValues, xlFormulas}) {
    for (const Case& c : cases) {
      const ole::Variant cells = test::Sheet(OpenWorkbook(Fixture("find.xlsx")), 1).Get("Cells");
      ASSERT_EQ(Candidates(cells, u"zq", lookIn), Refs{});
      ASSERT_EQ(Candidates(cells, u"apple", lookIn), (Refs{"C1", "B3", "A5", "E12", "A1"}));
      cells.Get("Item", {I(c.row), I(c.column)}).Put("FormulaR1C1", ole::Variant(u"zq"));
      EXPECT_EQ(Candidates(cells, u"zq", lookIn), c.found) << c.row << "," << c.column << " in " << lookIn;
    }
  }
}

// A new row before rows a search passed moves them on in the sheet's
// order: what the search learnt of each stays its own, a written row's too.
TEST(FindPassedCellsTest, ANewRowLeavesTheRowsAfterItAsTheyWere) {
  const ole::Variant cells = test::Sheet(OpenWorkbook(Fixture("find.xlsx")), 1).Get("Cells");
  ASSERT_EQ(Candidates(cells, u"zq", xlValues), Refs{});
  cells.Get("Item", {I(5), I(4)}).Put("FormulaR1C1", ole::Variant(u"zq"));
  cells.Get("Item", {I(4), I(2)}).Put("FormulaR1C1", ole::Variant(u"plain"));
  EXPECT_EQ(Candidates(cells, u"zq", xlValues), (Refs{"D5"}));
  cells.Get("Item", {I(2), I(1)}).Put("FormulaR1C1", ole::Variant(u"zq b"));
  EXPECT_EQ(Candidates(cells, u"zq", xlValues), (Refs{"A2", "D5"}));
}

// Between two calls of the search step, inside the cells the first passed.
TEST(FindPassedCellsTest, WrittenBetweenTwoCalls) {
  const ole::Variant cells = test::Sheet(OpenWorkbook(Fixture("find.xlsx")), 1).Get("Cells");
  const auto at = [&](int row, int column) { return cells.Get("Item", {I(row), I(column)}); };
  ASSERT_EQ(Ref(FindAfter(cells, u"apple", at(1, 1), xlValues)), "C1");
  ASSERT_EQ(Ref(FindAfter(cells, u"apple", at(1, 3), xlValues)), "B3");
  at(1, 2).Put("FormulaR1C1", ole::Variant(u"apple"));
  at(2, 5).Put("FormulaR1C1", ole::Variant(u"apple"));
  EXPECT_EQ(Ref(FindAfter(cells, u"apple", at(1, 1), xlValues)), "B1");
  EXPECT_EQ(Ref(FindAfter(cells, u"apple", at(1, 3), xlValues)), "E2");
  EXPECT_EQ(Ref(FindAfter(cells, u"apple", at(12, 5), xlValues)), "A1");
}

// What one search found clear says nothing of another: each of these
// first searches matches nothing, the second matches a cell it passed.
TEST(FindPassedCellsTest, AnotherSearchTestsEveryCell) {
  struct Search {
    std::u16string what;
    std::int32_t lookIn;
    std::int32_t lookAt;
    bool matchCase;
  };
  struct Case {
    const char* differs;
    Search first, second;
    const char* found;
  };
  const std::vector<Case> cases = {
      {"text", {u"zebra", xlValues, xlPart, false}, {u"banana", xlValues, xlPart, false}, "D5"},
      {"case", {u"Apple", xlValues, xlPart, true}, {u"Apple", xlValues, xlPart, false}, "C1"},
      {"whole cell", {u"crab", xlValues, xlWhole, false}, {u"crab", xlValues, xlPart, false}, "A5"},
      {"look in", {u"B7", xlValues, xlPart, false}, {u"B7", xlFormulas, xlPart, false}, "C7"},
  };
  for (const Case& c : cases) {
    const ole::Variant cells = test::Sheet(OpenWorkbook(Fixture("find.xlsx")), 1).Get("Cells");
    const ole::Variant a1 = cells.Get("Item", {I(1), I(1)});
    const auto find = [&](const Search& s) { return FindAfter(cells, s.what, a1, s.lookIn, s.lookAt, s.matchCase); };
    ASSERT_FALSE(find(c.first).IsDispatch()) << c.differs;
    const ole::Variant found = find(c.second);
    ASSERT_TRUE(found.IsDispatch()) << c.differs;
    EXPECT_EQ(Ref(found), c.found) << c.differs;
  }
}

// Random writes, format changes and searches on a small sheet; every Find
// must give the cell that a plain walk over the cells' texts gives.
class FindAgainstAWalkTest : public testing::Test {
 protected:
  static constexpr int kRows = 6;
  static constexpr int kColumns = 5;
  struct Search {
    std::u16string what;
    std::int32_t lookIn = xlValues;
    std::int32_t lookAt = xlPart;
    bool matchCase = false;
  };

  void SetUp() override {
    workbook_ = test::NewApplication().Get("Workbooks").Call("Add");
    cells_ = test::Sheet(workbook_, 1).Get("Cells");
  }

  ole::Variant Cell(int row, int column) { return cells_.Get("Item", {I(row), I(column)}); }

  // The texts hold no wildcards and no letters beyond ASCII.
  static bool Matches(std::u16string text, std::u16string what, const Search& search) {
    if (!search.matchCase) {
      for (std::u16string* t : {&text, &what}) {
        for (char16_t& ch : *t) {
          if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
        }
      }
    }
    return search.lookAt == xlWhole ? text == what : text.find(what) != std::u16string::npos;
  }

  // From the cell after (row, column) by rows, wrapping, the cell itself
  // last: the first whose text `matches` (by default as Matches says).
  using TextMatches = std::function<bool(const std::u16string&)>;
  std::string Walk(const Search& search, int row, int column, TextMatches matches = {}) {
    if (!matches) matches = [&](const std::u16string& text) { return Matches(text, search.what, search); };
    const int start = (row - 1) * kColumns + (column - 1);
    for (int step = 1; step <= kRows * kColumns; ++step) {
      const int at = (start + step) % (kRows * kColumns);
      const ole::Variant cell = Cell(at / kColumns + 1, at % kColumns + 1);
      const std::u16string text = cell.Get(search.lookIn == xlValues ? "Text" : "Formula").ToString();
      if (matches(text)) return Ref(cell);
    }
    return "none";
  }

  ole::Variant workbook_;
  ole::Variant cells_;
};

// Searches with a literal run of three or more units read only the cells
// that the sheet's index of three-unit sequences lists, once the sheet has
// seen some searches; before, and for the others, every cell is read.  Both must give the cell that a walk with the same matcher
// gives, through writes of every kind between the searches.
TEST_F(FindAgainstAWalkTest, IndexedAndScannedSearchesAfterRandomWrites) {
  const std::vector<std::u16string> texts = {u"abc", u"ABC", u"xabcy", u"bcd", u"aBcD", u"ab", u"ca b",
                                             u"abc*d", u"~x", u"1234", u"=\"ab\"&\"cd\"", u"=\"xbcdx\"",
                                             u"\u00e4bc\u00c4BC", u"12", u""};
  const std::vector<std::u16string> whats = {u"abc", u"ABC", u"bcd", u"abcd", u"xabcy", u"a?c", u"ab*d",
                                             u"abc*", u"*bcd", u"c~*d", u"123", u"234", u"b?d*", u"\u00c4BC",
                                             u"?b?", u"a*", u"ab\"&", u"\"xbc"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SetUp();
    // Half the sheets have seen enough searches to index their texts
    // before they hold any; the others make the index on the way.
    for (std::size_t k = 0; seed % 2 == 0 && k < 200; ++k) FindAfter(cells_, whats[k % 2], Cell(1, 1), xlValues);
    std::mt19937 random(seed);
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const auto any = [&](const auto& list) { return list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]; };
    Search search{whats[0]};
    int row = 1, column = 1;
    for (int step = 0; step < 800 && !HasFailure(); ++step) {
      const int r = pick(kRows) + 1;
      const int c = pick(kColumns) + 1;
      const int action = pick(100);
      if (action < 30) {
        Cell(r, c).Put(pick(2) ? "Formula" : "FormulaR1C1", ole::Variant(any(texts)));
      } else if (action < 35) {
        Cell(r, c).Call("Characters", {I(1), I(1)}).Get("Font").Put("Bold", ole::Variant(pick(2) == 1));
      } else {
        if (pick(10) >= 6) {
          search = Search{any(whats), pick(2) ? xlValues : xlFormulas, pick(2) ? xlWhole : xlPart, pick(2) == 1};
          row = r;
          column = c;
        }
        const WildcardPattern pattern(search.what, search.matchCase);
        const bool whole = search.lookAt == xlWhole;
        const ole::Variant found =
            FindAfter(cells_, search.what, Cell(row, column), search.lookIn, search.lookAt, search.matchCase);
        EXPECT_EQ(found.IsDispatch() ? Ref(found) : "none",
                  Walk(search, row, column, [&](const std::u16string& text) {
                    return !text.empty() && (whole ? pattern.Equals(text) : pattern.Contains(text));
                  }))
            << "seed " << seed << ", step " << step;
        if (found.IsDispatch()) {
          row = found.Get("Row").ToInt32();
          column = found.Get("Column").ToInt32();
        }
      }
    }
  }
}

TEST_F(FindAgainstAWalkTest, RandomEditsAndSearches) {
  const std::vector<std::u16string> texts = {u"ab", u"AB", u"b a", u"xab", u"ba", u"b", u"aab",
                                             u"=\"ab\"", u"=\"b\"&\"a\"", u"12", u""};
  const std::vector<std::u16string> whats = {u"ab", u"b", u"AB", u"a", u"1"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SetUp();
    std::mt19937 random(seed);
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    Search search{whats[0]};
    int row = 1, column = 1;
    for (int step = 0; step < 400 && !HasFailure(); ++step) {
      const int r = pick(kRows) + 1;
      const int c = pick(kColumns) + 1;
      const int action = pick(100);
      if (action < 25) {
        Cell(r, c).Put(pick(2) ? "Formula" : "FormulaR1C1", ole::Variant(texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))]));
      } else if (action < 33) {
        Cell(r, c).Call("Characters", {I(1), I(1)}).Get("Font").Put("Bold", ole::Variant(pick(2) == 1));
      } else if (action < 38) {
        Cell(r, c).Get("Interior").Put("Color", I(pick(3) * 255));
      } else {
        // Mostly the same search again from where the last one stopped,
        // as the search step goes on; else another, from anywhere.
        if (pick(10) >= 7) {
          search = Search{whats[static_cast<std::size_t>(pick(static_cast<int>(whats.size())))],
                          pick(2) ? xlValues : xlFormulas, pick(2) ? xlWhole : xlPart, pick(2) == 1};
          row = r;
          column = c;
        }
        const ole::Variant found =
            FindAfter(cells_, search.what, Cell(row, column), search.lookIn, search.lookAt, search.matchCase);
        EXPECT_EQ(found.IsDispatch() ? Ref(found) : "none", Walk(search, row, column))
            << "seed " << seed << ", step " << step;
        if (found.IsDispatch()) {
          row = found.Get("Row").ToInt32();
          column = found.Get("Column").ToInt32();
        }
      }
    }
  }
}

}  // namespace
}  // namespace sheet
