/*
 * Checks the conversions between R1C1 and A1 formula text, the shifting of an A1 formula's
 * relative references, and two helpers that name a column and read one cell reference. Each
 * parameterized suite feeds a table of pairs through one conversion, anchored at the cell given by
 * kRow and kColumn. Both conversion directions share StyleCase, so a pair always reads R1C1 first
 * and A1 second, whichever side is the input. Round trips and wrapping at the sheet's edges are
 * checked on their own, with other anchors.
 */
#include "FormulaR1C1.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::U16;
using testing::U8;

// One formula written in both styles; each direction's suite reads one field as input and the
// other as the expected output.
struct StyleCase {
  const char* r1c1;
  const char* a1;
};

// Lets gtest name a failing parameter by its two formula texts.
std::ostream& operator<<(std::ostream& out, const StyleCase& c) { return out << c.r1c1 << " ~ " << c.a1; }

// Every case is written in cell C5.
constexpr int kRow = 5;
// Offsets are counted from this anchor: in "=R2C[-1]" the absolute row 2 becomes $2, and column
// 3-1=2 becomes B, giving "=B$2".
constexpr int kColumn = 3;

class R1C1ToA1 : public ::testing::TestWithParam<StyleCase> {};

TEST_P(R1C1ToA1, Converts) {
  EXPECT_EQ(U8(FormulaR1C1ToA1(U16(GetParam().r1c1), kRow, kColumn)), GetParam().a1);
}

// Bracketed numbers are offsets and bare numbers are absolute positions. "=R[-2]C2" keeps column 2
// fixed ($B) and puts the row at 5-2=3, giving "=$B3". Lowercase "rc" is read too, and the last
// case is the sheet's far corner.
INSTANTIATE_TEST_SUITE_P(
    Cells, R1C1ToA1,
    ::testing::Values(
        StyleCase{"=R[-1]C", "=C4"}, StyleCase{"=RC[1]", "=D5"}, StyleCase{"=RC", "=C5"},
        StyleCase{"=R1C1", "=$A$1"}, StyleCase{"=R[1]C[1]", "=D6"}, StyleCase{"=R2C[-1]", "=B$2"},
        StyleCase{"=R[-2]C2", "=$B3"}, StyleCase{"=rc[-2]", "=A5"}, StyleCase{"=R[0]C[0]", "=C5"},
        StyleCase{"=R1048576C16384", "=$XFD$1048576"}));

// A lone R or C stands for a whole row or column. "=SUM(R)" at row 5 becomes "5:5", and
// "R[-1]:R[1]" becomes rows 4 to 6.
INSTANTIATE_TEST_SUITE_P(
    Ranges, R1C1ToA1,
    ::testing::Values(
        StyleCase{"=SUM(R1C1:R[-1]C)", "=SUM($A$1:C4)"}, StyleCase{"=SUM(C[-1])", "=SUM(B:B)"},
        StyleCase{"=SUM(C1:C3)", "=SUM($A:$C)"}, StyleCase{"=SUM(C)", "=SUM(C:C)"},
        StyleCase{"=SUM(R)", "=SUM(5:5)"}, StyleCase{"=SUM(R[-1]:R[1])", "=SUM(4:6)"},
        StyleCase{"=SUM(R1)", "=SUM($1:$1)"}, StyleCase{"=SUM(R1:R[1])", "=SUM($1:6)"}));

// Only real references are rewritten. Quoted text, structured references, error values, exponents
// and names that merely look like cells pass through unchanged. A sheet prefix stays in front of
// the converted cell. Text without a leading "=" is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Context, R1C1ToA1,
    ::testing::Values(
        StyleCase{"=Sheet2!RC", "=Sheet2!C5"}, StyleCase{"='My Sheet'!R1C1", "='My Sheet'!$A$1"},
        StyleCase{"='It''s'!R1C1", "='It''s'!$A$1"}, StyleCase{"=\"RC\"&RC", "=\"RC\"&C5"},
        StyleCase{"=\"say \"\"RC\"\"\"&RC", "=\"say \"\"RC\"\"\"&C5"},
        StyleCase{"=ROUND(RC[-1],2)", "=ROUND(B5,2)"}, StyleCase{"=COLUMN()+ROW()", "=COLUMN()+ROW()"},
        StyleCase{"=R2D2", "=R2D2"}, StyleCase{"=A1+B2", "=A1+B2"},  // names in this style
        StyleCase{"=Table1[Col]+RC", "=Table1[Col]+C5"}, StyleCase{"=#REF!+RC", "=#REF!+C5"},
        StyleCase{"=1E+5*RC", "=1E+5*C5"}, StyleCase{"=SUM(Jan:Dec!RC)", "=SUM(Jan:Dec!C5)"},
        StyleCase{"RC", "RC"}, StyleCase{"", ""}, StyleCase{"=", "="}));

// An offset that leaves the sheet wraps to the other side. R[-1] from row 1 comes round to the
// last row, 1048576, and C[-1] from column 1 gives XFD. One step past kMaxRow, kMaxColumn lands on
// A1.
TEST(R1C1ToA1, WrapsRelativeOffsetsRoundTheSheet) {
  EXPECT_EQ(U8(FormulaR1C1ToA1(u"=R[-1]C", 1, 1)), "=A1048576");
  EXPECT_EQ(U8(FormulaR1C1ToA1(u"=RC[-1]", 1, 1)), "=XFD1");
  EXPECT_EQ(U8(FormulaR1C1ToA1(u"=R[1]C[1]", kMaxRow, kMaxColumn)), "=A1");
}

// Row 0, row 1048577, column 16385 and an offset of a whole sheet's height are not read as
// references, so the text must come back exactly as given.
TEST(R1C1ToA1, LeavesWhatIsNoReference) {
  for (const char* text : {"=R0C1", "=R1048577C1", "=R1C16385", "=R[1048576]C"}) {
    EXPECT_EQ(U8(FormulaR1C1ToA1(U16(text), kRow, kColumn)), text);
  }
}

class A1ToR1C1 : public ::testing::TestWithParam<StyleCase> {};

TEST_P(A1ToR1C1, Converts) {
  EXPECT_EQ(U8(FormulaA1ToR1C1(U16(GetParam().a1), kRow, kColumn)), GetParam().r1c1);
}

// Relative A1 parts become offsets from C5. "=a1" gives row 1-5=-4 and column 1-3=-2, so
// R[-4]C[-2]. The far corner XFD1048576 gives 1048576-5=1048571 and 16384-3=16381.
INSTANTIATE_TEST_SUITE_P(
    Cells, A1ToR1C1,
    ::testing::Values(
        StyleCase{"=R[-1]C", "=C4"}, StyleCase{"=R1C1", "=$A$1"}, StyleCase{"=R2C[-1]", "=B$2"},
        StyleCase{"=R[-3]C2", "=$B2"}, StyleCase{"=RC", "=C5"}, StyleCase{"=R[-4]C[-2]", "=a1"},
        StyleCase{"=R[1048571]C[16381]", "=XFD1048576"}));

INSTANTIATE_TEST_SUITE_P(
    Ranges, A1ToR1C1,
    ::testing::Values(
        StyleCase{"=SUM(R[-4]C[-2]:R[-3]C[-1])", "=SUM(A1:B2)"}, StyleCase{"=SUM(C[-2])", "=SUM(A:A)"},
        StyleCase{"=SUM(C1:C3)", "=SUM($A:$C)"}, StyleCase{"=SUM(R)", "=SUM(5:5)"},
        StyleCase{"=SUM(R1:R3)", "=SUM($1:$3)"}, StyleCase{"=SUM(C[-2]:C)", "=SUM(A:C)"},
        StyleCase{"=SUM(R[-4]C[-2]:R[-4]C[-2])", "=SUM(A1:A1)"}));

// Function names ending in digits (LOG10, ATAN2), names such as Price_2023, four-letter ABCD1, and
// cells past the last row or column (XFE1, A1048577, A0) are left alone. In "=XFD1+XFE1" only the
// in-range cell is converted.
INSTANTIATE_TEST_SUITE_P(
    Context, A1ToR1C1,
    ::testing::Values(
        StyleCase{"=Sheet1!R[-4]C[-2]", "=Sheet1!A1"}, StyleCase{"='My Sheet'!RC", "='My Sheet'!C5"},
        StyleCase{"=\"A1\"&R[-4]C[-2]", "=\"A1\"&A1"}, StyleCase{"=LOG10(RC)", "=LOG10(C5)"},
        StyleCase{"=ATAN2(RC,1)", "=ATAN2(C5,1)"}, StyleCase{"=R[-4]C[16381]+XFE1", "=XFD1+XFE1"},
        StyleCase{"=A1048577+A0", "=A1048577+A0"}, StyleCase{"=R2D2+TRUE", "=R2D2+TRUE"},
        StyleCase{"=SUM(Sheet1:Sheet3!R[-4]C[-2])", "=SUM(Sheet1:Sheet3!A1)"},
        StyleCase{"=Table1[[#This Row],[A1]]", "=Table1[[#This Row],[A1]]"},
        StyleCase{"=IF(#REF!,R[-4]C[-2],\"\")", "=IF(#REF!,A1,\"\")"},
        StyleCase{"=Price_2023*R[-4]C[-2]", "=Price_2023*A1"}, StyleCase{"=ABCD1", "=ABCD1"},
        StyleCase{"=0.5+1E+10+R[-4]C[-2]", "=0.5+1E+10+A1"}, StyleCase{"A1", "A1"}));

// Going to R1C1 and back must reproduce the text at each anchor: A1, C5, and the far corner, where
// the offsets grow largest in each direction.
TEST(FormulaStyles, RoundTripFromA1) {
  const char* formulas[] = {
      "=A1",         "=$A$1+B$2*$C3",  "=SUM(A1:B10)",     "=SUM(A:C)+SUM($2:$4)",
      "=Sheet2!D4",  "='a b'!$E$9",    "=\"A1\"&B2",        "=IF(A1>0,LOG10(A1),-A1)",
      "=XFD1048576", "=AVERAGE(B:B)",  "=SUM(10:10)",       "=VLOOKUP(A2,$D$2:$F$100,3,FALSE)",
  };
  for (const char* formula : formulas) {
    for (const auto& [row, column] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{kMaxRow, kMaxColumn}}) {
      const std::u16string r1c1 = FormulaA1ToR1C1(U16(formula), row, column);
      EXPECT_EQ(U8(FormulaR1C1ToA1(r1c1, row, column)), formula) << "at " << row << "," << column;
    }
  }
}

// rows and columns give how far the formula moves; negative values move it up or left.
struct ShiftCase {
  const char* formula;
  int rows;
  int columns;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const ShiftCase& c) {
  return out << c.formula << " by " << c.rows << "," << c.columns;
}

class ShiftA1 : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftA1, MovesRelativeParts) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(U8(ShiftA1Formula(U16(c.formula), c.rows, c.columns)), c.expected);
}

// Only the relative parts move: "=$A$1+A$1+$A1" moved 2 rows and 3 columns gives "=$A$1+D$1+$A3".
// A reference pushed off the sheet becomes #REF! and keeps its sheet prefix. A range with one end
// off the sheet is replaced whole. Whole columns ignore the row shift and whole rows ignore the
// column shift. A lowercase reference comes back uppercase even with no move.
INSTANTIATE_TEST_SUITE_P(
    Tables, ShiftA1,
    ::testing::Values(
        ShiftCase{"=A1+B2", 1, 1, "=B2+C3"}, ShiftCase{"=$A$1+A$1+$A1", 2, 3, "=$A$1+D$1+$A3"},
        ShiftCase{"=SUM(A1:B2)", 1, 0, "=SUM(A2:B3)"}, ShiftCase{"=A2", -1, 0, "=A1"},
        ShiftCase{"=A1", -1, 0, "=#REF!"}, ShiftCase{"=Sheet1!A1", -1, 0, "=Sheet1!#REF!"},
        ShiftCase{"=SUM(A1:A5)", 0, -1, "=SUM(#REF!)"}, ShiftCase{"=SUM(A:A)", 5, 1, "=SUM(B:B)"},
        ShiftCase{"=SUM(1:1)", 2, 5, "=SUM(3:3)"}, ShiftCase{"=SUM($A:A)", 0, 2, "=SUM($A:C)"},
        ShiftCase{"=XFD1", 0, 1, "=#REF!"}, ShiftCase{"=A1048576", 1, 0, "=#REF!"},
        ShiftCase{"=$A$1", -5, -5, "=$A$1"}, ShiftCase{"=\"A1\"&A1", 1, 1, "=\"A1\"&B2"},
        ShiftCase{"=LOG10(A1)", 1, 1, "=LOG10(B2)"}, ShiftCase{"=a1*2", 0, 0, "=A1*2"},
        ShiftCase{"='Q1 data'!B2*Rate", 3, 0, "='Q1 data'!B5*Rate"}, ShiftCase{"A1", 1, 1, "A1"}));

// Columns count in base 26 with no zero digit: 26 is Z, 27 is AA, 702 is ZZ, 703 is AAA. Anything
// outside 1 to 16384 gives an empty name.
TEST(ColumnName, CountsInLetters) {
  const std::pair<int, const char*> cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},  {52, "AZ"},
                                               {53, "BA"},  {702, "ZZ"},  {703, "AAA"}, {16384, "XFD"},
                                               {0, ""},     {-3, ""},     {16385, ""}};
  for (const auto& [column, name] : cases) EXPECT_EQ(U8(ColumnName(column)), name) << column;
}

TEST(ParseCellRef, ReadsOneCell) {
  const struct {
    const char* ref;
    int row;
    int column;
  } good[] = {{"B12", 12, 2}, {"$B$12", 12, 2}, {"b$12", 12, 2}, {"A1", 1, 1}, {"XFD1048576", kMaxRow, kMaxColumn}};
  for (const auto& c : good) {
    int row = 0;
    int column = 0;
    EXPECT_TRUE(ParseCellRef(U16(c.ref), row, column)) << c.ref;
    EXPECT_EQ(row, c.row) << c.ref;
    EXPECT_EQ(column, c.column) << c.ref;
  }
  // Refused texts include a bare letter or number, row 0, a cell past the last column or row,
  // trailing text, doubled dollars, a leading space, four letters, R1C1 style, a range, a sign,
  // and a row number too long to count.
  for (const char* bad : {"", "B", "12", "B0", "XFE1", "A1048577", "B12C", "$$B1", "B$$1", " B1",
                          "AAAA1", "R1C1", "A1:B2", "B-1", "B99999999999"}) {
    // The -7 starting values show whether a refused text left both outputs untouched, as the test
    // requires.
    int row = -7;
    int column = -7;
    EXPECT_FALSE(ParseCellRef(U16(bad), row, column)) << bad;
    EXPECT_EQ(row, -7) << bad;
    EXPECT_EQ(column, -7) << bad;
  }
}

}  // namespace
}  // namespace sheet
