// Writes of Formula and FormulaR1C1: what becomes a formula, a number or
// text, what protection and array formulas refuse, and what the saved file
// holds when others read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;
using test::U;

// Wraps a UTF-16 literal as a text Variant, so an expected value compares as text: Text(u"42")
// does not equal ole::Variant(42.0).
ole::Variant Text(const char16_t* text) { return ole::Variant(std::u16string(text)); }

// Each written string is checked twice: as the stored Value and as what Formula reads back. The
// cases cover a formula, plain numbers, and inputs that stay text because they fail to parse as a
// number. "1,5" uses a comma, " 5" has a leading blank, "1e400" overflows a double, and "TRUE" is
// not turned into a boolean. "=" on its own also stays text, and "" leaves the cell empty.
TEST(WriteTest, TextBecomesFormulaNumberOrText) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  // One row of the table: the text put, the Value expected after the put, and the Formula text
  // expected to read back.
  struct Case {
    std::u16string written;
    ole::Variant value;
    std::u16string formula;
  };
  // Numbers read back through Formula in their normalised form, not as typed: "-1.5e3" gives
  // "-1500" and "+.5" gives "0.5".
  const Case cases[] = {
      {u"=1+2", ole::Variant(), u"=1+2"},  // no calculation here: no value yet
      {u"42", ole::Variant(42.0), u"42"},
      {u"-1.5e3", ole::Variant(-1500.0), u"-1500"},
      {u"+.5", ole::Variant(0.5), u"0.5"},
      {u"abc", Text(u"abc"), u"abc"},
      {u"1,5", Text(u"1,5"), u"1,5"},
      {u" 5", Text(u" 5"), u" 5"},
      {u"1e400", Text(u"1e400"), u"1e400"},
      {u"TRUE", Text(u"TRUE"), u"TRUE"},
      {u"=", Text(u"="), u"="},
      {u"", ole::Variant(), u""},
  };
  // Both members run through the same table, so they must treat text that is not a formula the
  // same way.
  for (const char* member : {"Formula", "FormulaR1C1"}) {
    for (const Case& c : cases) {
      // Every case reuses cell C20 (row 20, column 3), so each put must fully replace the one
      // before: after "=1+2", putting "42" must give the number 42.0 and drop the formula.
      ole::Variant cell = CellAt(workbook, 1, 20, 3);
      cell.Put(member, ole::Variant(c.written));
      const ole::Variant value = cell.Get("Value");
      // Variants are compared with == because the expected value may be empty, a double or text;
      // the message names the member and the input that failed.
      EXPECT_TRUE(value == c.value) << member << " " << test::Utf8(c.written);
      EXPECT_EQ(cell.Get("Formula").ToString(), c.formula) << member << " " << test::Utf8(c.written);
    }
  }
}

// Rows, and cells in a row, are added before, between and after those
// already read, which moves the ones after them: each cell still reads as
// what was written to it, and a cell never written reads empty.
TEST(WriteTest, CellsReadAlikeAsRowsAndCellsAreAddedAroundThem) {
  // Cells far below the fixture's data (rows 1000 to 1008) start out empty, so every value read
  // comes from these writes alone.
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  struct Pos {
    int row, column;
  };
  // Writes go first to D1004's neighbour E1004, then to rows before and after it, then to cells
  // left and right of it in row 1004. Each later write lands between cells already written. Column
  // 4 and row 1005 are never written.
  const Pos writes[] = {{1004, 5}, {1000, 5}, {1008, 5}, {1004, 2}, {1004, 9}, {1002, 5},
                        {1004, 3}, {1001, 5}, {1006, 5}, {1004, 1}, {1003, 5}};
  // Gives text such as "R1004C5". Written without "=", it stays text (as "abc" does in the table
  // above), so Value reads it back unchanged.
  const auto textOf = [](const Pos& pos) {
    return U("R" + std::to_string(pos.row) + "C" + std::to_string(pos.column));
  };
  std::vector<Pos> written;
  // After every write, all earlier writes are read again, so a write that shifted or overwrote a
  // neighbour fails at that step.
  for (const Pos& write : writes) {
    CellAt(workbook, 1, write.row, write.column).Put("FormulaR1C1", ole::Variant(textOf(write)));
    written.push_back(write);
    const std::string after = "after " + test::Utf8(textOf(write));
    for (const Pos& read : written) {
      EXPECT_EQ(CellAt(workbook, 1, read.row, read.column).Get("Value").ToString(), textOf(read)) << after;
      // Column 4 sits between the written columns 3 and 5 of row 1004, and is never written in any
      // row, so it must read empty.
      EXPECT_TRUE(CellAt(workbook, 1, read.row, 4).Get("Value").IsEmpty()) << read.row << " " << after;
    }
    // Rows 1004 and 1006 are written but 1005 never is, so it must stay empty as rows fill in
    // around it.
    EXPECT_TRUE(CellAt(workbook, 1, 1005, 5).Get("Value").IsEmpty()) << after;
  }
}

// In cell C3, R1C1 is absolute, giving $A$1. RC[-1] is the same row one column left, giving B3.
// R[2]C is two rows down in the same column, giving C5.
TEST(WriteTest, FormulaR1C1WritesTurnIntoA1Formulas) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 3, 3);
  cell.Put("FormulaR1C1", Text(u"=R1C1+RC[-1]*R[2]C"));
  EXPECT_EQ(cell.Get("Formula").ToString(), u"=$A$1+B3*C5");
  // The R1C1 text reads back as it was written, not rebuilt into another equivalent form.
  EXPECT_EQ(cell.Get("FormulaR1C1").ToString(), u"=R1C1+RC[-1]*R[2]C");
}

// Column B of the fixture holds a formula shared down rows 1 to 4. Writing one of those cells must
// leave each other cell with its own copy of the formula, here =An*2 for row n.
TEST(WriteTest, ChangingACellOfASharedFormulaGivesEveryCellItsOwn) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  CellAt(workbook, 1, 3, 2).Put("Formula", Text(u"=A3*3"));
  EXPECT_EQ(CellAt(workbook, 1, 1, 2).Get("Formula").ToString(), u"=A1*2");
  EXPECT_EQ(CellAt(workbook, 1, 2, 2).Get("Formula").ToString(), u"=A2*2");
  EXPECT_EQ(CellAt(workbook, 1, 3, 2).Get("Formula").ToString(), u"=A3*3");
  EXPECT_EQ(CellAt(workbook, 1, 4, 2).Get("Formula").ToString(), u"=A4*2");
  EXPECT_TRUE(CellAt(workbook, 1, 4, 2).Get("Value") == ole::Variant(8.0)) << "the others keep their results";

  const std::string saved = folder / "expanded.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // No cell in the saved sheet still refers to shared formula markup; each cell carries its
  // formula in full.
  EXPECT_EQ(test::PackagePart(saved, "xl/worksheets/sheet1.xml").find("t=\"shared\""), std::string::npos);
  const auto facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!B2 f '=A2*2'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!B3 f '=A3*3'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!B4 f '=A4*2'"));
  const auto office = test::LibreOfficeFacts(saved);
  // LibreOffice reports formulas in OpenFormula syntax, so B4's =A4*2 appears as [.A4]*2.
  EXPECT_TRUE(test::HasLine(office, "formula Sheet1!B4 of:=[.A4]*2"));
  // LibreOffice computes B3's new formula =A3*3 on load.
  EXPECT_TRUE(test::HasLine(office, "value Sheet1!B3 float 9"));
}

// The fixture's B2 formula is a long repetition of A2+A2+A2, so only its first nine characters are
// compared.
TEST(WriteTest, ASharedFormulaTooLargeToExpandRefusesTheWrite) {
  ole::Variant workbook = OpenWorkbook(Fixture("shared_formula_bomb.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 2, 2);
  EXPECT_EQ(cell.Get("Formula").ToString().substr(0, 9), u"=A2+A2+A2");
  EXPECT_THROW(cell.Put("Formula", Text(u"=1")), ole::AutomationError);
  EXPECT_EQ(cell.Get("Formula").ToString().substr(0, 9), u"=A2+A2+A2");
}

TEST(WriteTest, NumbersPutAsNumbersIgnoreTheLocalesSeparator) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 21, 3);
  // A double put directly is stored as the number 2.5, with no text parsing, so the locale's
  // decimal separator plays no part.
  cell.Put("FormulaR1C1", ole::Variant(2.5));
  EXPECT_TRUE(cell.Get("Value") == ole::Variant(2.5));
}

TEST(WriteTest, TextFormattedCellKeepsEverythingAsText) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  // Because the cell is formatted as text, "00124" keeps its leading zeros and "=1+1" stays text
  // instead of being calculated.
  ole::Variant cell = CellAt(workbook, 1, 3, 2);  // "00123" formatted "@"
  cell.Put("FormulaR1C1", Text(u"00124"));
  EXPECT_TRUE(cell.Get("Value") == Text(u"00124"));
  cell.Put("Formula", Text(u"=1+1"));
  EXPECT_TRUE(cell.Get("Value") == Text(u"=1+1"));
}

TEST(WriteTest, ProtectedSheetRefusesEveryWrite) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant sheet = test::Sheet(workbook, 3);
  // ASSERT stops here if the fixture's third sheet is not protected, since every expected throw
  // below depends on it.
  ASSERT_TRUE(sheet.Get("ProtectContents") == ole::Variant(true));
  ole::Variant cell = CellAt(workbook, 3, 1, 1);
  // Each kind of change is refused: both formula members, whole-cell font and fill, and the font
  // of a character run (characters 1 to 2).
  EXPECT_THROW(cell.Put("Formula", Text(u"changed")), ole::AutomationError);
  EXPECT_THROW(cell.Put("FormulaR1C1", Text(u"changed")), ole::AutomationError);
  EXPECT_THROW(cell.Get("Font").Put("Bold", ole::Variant(true)), ole::AutomationError);
  EXPECT_THROW(cell.Get("Interior").Put("Color", ole::Variant(255.0)), ole::AutomationError);
  EXPECT_THROW(cell.Call("Characters", {ole::Variant(std::int32_t{1}), ole::Variant(std::int32_t{2})})
                   .Get("Font")
                   .Put("Italic", ole::Variant(true)),
               ole::AutomationError);
  // Nothing changed after the refusals: the value and the bold setting are as before.
  EXPECT_TRUE(cell.Get("Value") == Text(u"locked text"));
  EXPECT_TRUE(cell.Get("Font").Get("Bold") == ole::Variant(false));
  // Protection belongs to each sheet: the first sheet of the same workbook stays writable.
  EXPECT_FALSE(test::Sheet(workbook, 1).Get("ProtectContents").ToBool());
}

TEST(WriteTest, ProtectionWrittenByLibreOfficeIsSeen) {
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  // Protection written by LibreOffice is read as well; in this fixture only the second sheet
  // carries it.
  EXPECT_TRUE(test::Sheet(workbook, 2).Get("ProtectContents").ToBool());
  EXPECT_FALSE(test::Sheet(workbook, 1).Get("ProtectContents").ToBool());
}

TEST(WriteTest, PartOfAnArrayFormulaCannotChangeAlone) {
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  // C1 and C2 (column 3) belong to one array formula, so writing either alone throws, and C2 keeps
  // its result 20.
  EXPECT_THROW(CellAt(workbook, 1, 2, 3).Put("Formula", Text(u"1")), ole::AutomationError);
  EXPECT_THROW(CellAt(workbook, 1, 1, 3).Put("Formula", Text(u"1")), ole::AutomationError);
  EXPECT_TRUE(CellAt(workbook, 1, 2, 3).Get("Value") == ole::Variant(20.0));
  // The cells of an array formula that hold nothing yet belong to it too.
  EXPECT_EQ(CellAt(workbook, 1, 7, 4).Get("Formula").ToString(), u"=A1:B2");
  // D6 and D7 are in the range of the array formula even though they hold nothing yet, so both
  // formula members are refused there. D8, just outside the range, accepts a write.
  EXPECT_THROW(CellAt(workbook, 1, 7, 4).Put("Formula", Text(u"1")), ole::AutomationError);
  EXPECT_THROW(CellAt(workbook, 1, 6, 4).Put("FormulaR1C1", Text(u"1")), ole::AutomationError);
  EXPECT_NO_THROW(CellAt(workbook, 1, 8, 4).Put("FormulaR1C1", Text(u"1")));
  ole::Variant single = CellAt(workbook, 1, 6, 2);  // a one-cell array formula
  // A one-cell array formula can be rewritten, because the write covers the whole array.
  single.Put("Formula", Text(u"=A1+5"));
  EXPECT_EQ(single.Get("Formula").ToString(), u"=A1+5");
}

// Excel's own words for the refusal, and what stays: the array whole, and a
// one-cell array formula written whole still an array formula.
TEST(WriteTest, ArrayFormulasAfterWritesAsExcelKeepsThem) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("lists.xlsx"));
  // If the put does not throw, ADD_FAILURE records the failure and the test goes on to the save
  // checks.
  try {
    CellAt(workbook, 1, 3, 9).Put("Formula", Text(u"=B3*100"));
    ADD_FAILURE() << "a part of I2:I3 changed alone";
  } catch (const ole::AutomationError& error) {
    EXPECT_EQ(std::string(error.what()), "You can't change part of an array.");
    // The error code is compared exactly as given, along with the message text.
    EXPECT_EQ(error.Code(), ole::Hr(0x800A03ECu));
  }
  // I1 is a one-cell array formula written whole; the saved XML below shows it is still an array
  // formula with ref I1.
  CellAt(workbook, 1, 1, 9).Put("Formula", Text(u"=SUM(B2:B4*100)"));
  const std::string saved = folder / "arrays.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<f t="array" ref="I1">SUM(B2:B4*100)</f>)"), std::string::npos) << sheet;
  // The refused write left the I2:I3 array as it was in the file.
  EXPECT_NE(sheet.find(R"(<f t="array" ref="I2:I3">B2:B3*10</f>)"), std::string::npos) << sheet;
  const auto calculated = test::LibreOfficeFacts(saved);
  // LibreOffice calculates the array formulas: I1 gives 600, which means B2:B4 sum to 6.
  EXPECT_TRUE(test::HasLine(calculated, "text Data!I1 600"));
  EXPECT_TRUE(test::HasLine(calculated, "text Data!I3 20"));
}

TEST(WriteTest, LongTextsStopAtTheCellLimit) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 22, 3);
  // 32767 characters is the most a cell accepts. Writing one character more throws and leaves the
  // earlier 32767-character value in place.
  const std::u16string longest(32767, u'x');
  cell.Put("Formula", ole::Variant(longest));
  EXPECT_EQ(cell.Get("Value").ToString().size(), 32767u);
  EXPECT_THROW(cell.Put("Formula", ole::Variant(longest + u"x")), ole::AutomationError);
  EXPECT_EQ(cell.Get("Value").ToString().size(), 32767u);
}

TEST(WriteTest, RewrittenRichTextBecomesPlainInTheCellsFont) {
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 1, 1);  // "Hello World", World bold
  // A font that is only partly bold reads Bold as null; after a plain write the whole cell takes
  // one font, so Bold reads false.
  ASSERT_TRUE(cell.Get("Font").Get("Bold").IsNull());
  cell.Put("FormulaR1C1", Text(u"Goodbye World"));
  EXPECT_TRUE(cell.Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(cell.Get("Value") == Text(u"Goodbye World"));
}

// What the written file holds, read by openpyxl and LibreOffice.
TEST(WrittenFileTest, OthersReadTheWrittenValuesAndFormulas) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));  // openpyxl: no shared strings yet
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", Text(u"replaced text"));
  CellAt(workbook, 1, 2, 1).Put("FormulaR1C1", Text(u"77"));
  CellAt(workbook, 1, 30, 1).Put("Formula", Text(u"=A2*2"));
  // This string has non-ASCII letters, an emoji stored as a UTF-16 surrogate pair, and &, < and >,
  // which XML must escape.
  CellAt(workbook, 1, 31, 1).Put("Formula", Text(u"\u00e9t\u00e9 \U0001F600 & <tags>"));
  // Leading, trailing and doubled blanks must survive, where XML text would otherwise let them be
  // trimmed.
  CellAt(workbook, 1, 32, 1).Put("Formula", Text(u"  two  blanks  "));
  const std::string saved = folder / "saved.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});

  const auto facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A1 s 'replaced text'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A2 n 77"));
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A30 f '=A2*2'"));
  // The same text as written to A31, given as UTF-8 bytes because the facts are read as narrow
  // strings.
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A31 s '\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 & <tags>'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A32 s '  two  blanks  '"));
  // openpyxl facts tag each cell: s for text, n for a number, f for a formula.
  EXPECT_TRUE(test::HasLine(facts, "cell Values!A3 n -4.25")) << "untouched cells stay";

  const auto office = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(office, "text Values!A1 replaced text"));
  EXPECT_TRUE(test::HasLine(office, "value Values!A2 float 77"));
  EXPECT_TRUE(test::HasLine(office, "formula Values!A30 of:=[.A2]*2"));
  // A30 holds =A2*2 and A2 was written as 77, so LibreOffice computes 154 when it loads the file.
  EXPECT_TRUE(test::HasLine(office, "value Values!A30 float 154")) << "recalculated on load";
  EXPECT_TRUE(test::HasLine(office, "text Values!A32   two  blanks  "));

  // And the application itself reads back what it wrote.
  ole::Variant again = OpenWorkbook(saved);
  // Reopening the saved copy must give back the same UTF-16 text, emoji included.
  EXPECT_TRUE(CellAt(again, 1, 31, 1).Get("Value") == Text(u"\u00e9t\u00e9 \U0001F600 & <tags>"));
  EXPECT_EQ(CellAt(again, 1, 30, 1).Get("Formula").ToString(), u"=A2*2");
}

// Cells are added past the last column (H1), as a new row between rows 4 and 6 (B5), past the last
// row (G9), and between existing cells (G1). The checks below confirm that the sheet's dimension
// grows to A1:H9 and that rows and cells are saved in ascending order.
TEST(WrittenFileTest, NewCellsExtendTheSheetInOrder) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  CellAt(workbook, 1, 1, 8).Put("FormulaR1C1", Text(u"beyond the span"));
  CellAt(workbook, 1, 5, 2).Put("FormulaR1C1", Text(u"a new row between"));
  CellAt(workbook, 1, 9, 7).Put("FormulaR1C1", Text(u"9"));
  CellAt(workbook, 1, 1, 7).Put("FormulaR1C1", Text(u"between F1 and H1"));
  const std::string saved = folder / "extended.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<dimension ref=\"A1:H9\"/>"), std::string::npos);
  EXPECT_LT(sheet.find("r=\"F1\""), sheet.find("r=\"G1\""));
  EXPECT_LT(sheet.find("r=\"G1\""), sheet.find("r=\"H1\""));
  EXPECT_LT(sheet.find("<row r=\"4\""), sheet.find("<row r=\"5\""));
  EXPECT_LT(sheet.find("<row r=\"5\""), sheet.find("<row r=\"6\""));
  const auto facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!H1 s 'beyond the span'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!B5 s 'a new row between'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!G9 n 9"));
  const auto office = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(office, "text Sheet1!G1 between F1 and H1"));
  EXPECT_TRUE(test::HasLine(office, "text Sheet1!H1 beyond the span"));
}

TEST(WrittenFileTest, CharactersXmlCannotHoldSurviveTheRoundTrip) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  // The texts hold a carriage return, a literal _x0041_ that must come back as typed, a control
  // character, tab and newline, and a lone UTF-16 surrogate.
  const std::u16string texts[] = {u"carriage\rreturn", u"_x0041_ literal", u"bell\u0007",
                                  u"tab\tand\nline", std::u16string(u"lone \xD800 half")};
  // The texts go to rows 40 to 44 in column A, so texts[1] lands in A41 and texts[2] in A42.
  for (int i = 0; i < 5; ++i) CellAt(workbook, 1, 40 + i, 1).Put("Formula", ole::Variant(texts[i]));
  const std::string saved = folder / "escapes.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  ole::Variant again = OpenWorkbook(saved);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(CellAt(again, 1, 40 + i, 1).Get("Value") == ole::Variant(texts[i])) << i;
  }
  const auto office = test::LibreOfficeFacts(saved);
  // LibreOffice may report the bell character or drop it; either result passes.
  EXPECT_TRUE(test::HasLine(office, "text Sheet1!A42 bell\x07") || test::HasLine(office, "text Sheet1!A42 bell"));
  EXPECT_TRUE(test::HasLine(office, "text Sheet1!A41 _x0041_ literal"));
}

TEST(WrittenFileTest, FormulaChangesDropTheCalculationChainAndAskForARecalculation) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  CellAt(workbook, 1, 4, 5).Put("Formula", Text(u"=SUM(A1:A3)"));
  const std::string saved = folder / "formulas.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});

  // PackagePart returns "missing" for a part that is absent from the package.
  EXPECT_EQ(test::PackagePart(saved, "xl/calcChain.xml"), "missing");
  // The calculation chain is gone, and so are the content-type entry and the relationship that
  // named it. fullCalcOnLoad asks a reader to recalculate.
  EXPECT_EQ(test::PackagePart(saved, "[Content_Types].xml").find("calcChain"), std::string::npos);
  EXPECT_EQ(test::PackagePart(saved, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
  EXPECT_NE(test::PackagePart(saved, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
  // The changed formula is written without its stale result.
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  // E4 is saved with its formula only, with no cached value element.
  EXPECT_NE(sheet.find("<c r=\"E4\"><f>SUM(A1:A3)</f></c>"), std::string::npos);
  const auto office = test::LibreOfficeFacts(saved);
  // LibreOffice calculates SUM(A1:A3) for E4 on load, giving 6.
  EXPECT_TRUE(test::HasLine(office, "value Sheet1!E4 float 6"));
}

TEST(WrittenFileTest, ValueChangesKeepTheChainButAskForARecalculation) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", Text(u"100"));  // E4 sums it
  const std::string saved = folder / "values.xlsm";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // A value-only change keeps the calculation chain but still sets fullCalcOnLoad, because
  // formulas that depend on the cell hold old results.
  EXPECT_NE(test::PackagePart(saved, "xl/calcChain.xml"), "missing");
  EXPECT_NE(test::PackagePart(saved, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
  // The formula that depends on the changed cell keeps its stored result
  // until an application that calculates opens the file (LibreOffice does
  // not by default); the formula itself is intact.
  const auto office = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(office, "value Sheet1!A1 float 100"));
  // E4's formula still covers A1:A4; only A1's value is checked, not E4's result.
  EXPECT_TRUE(test::HasLine(office, "formula Sheet1!E4 of:=SUM([.A1:.A4])"));
}

TEST(WrittenFileTest, ValuesChangedInAWorkbookWithoutFormulasLeaveTheWorkbookPart) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", Text(u"WORDS"));
  const std::string saved = folder / "table.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // In a workbook without formulas, a value change leaves workbook.xml byte for byte as in the
  // fixture, so no recalculation flag is added.
  EXPECT_EQ(test::PackagePart(saved, "xl/workbook.xml"), test::PackagePart(Fixture("table.xlsx"), "xl/workbook.xml"));
}

}  // namespace
}  // namespace sheet
