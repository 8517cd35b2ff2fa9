// What cells give: Value with the automation type the callers rely on,
// Formula for formulas and constants, across files from openpyxl,
// LibreOffice and the shapes Excel writes.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

// Builds an error Variant whose code is 0x800A0000 plus cvErr, so Error(2007) holds 0x800A07D7.
ole::Variant Error(std::uint32_t cvErr) { return ole::Variant::Error(ole::Hr(0x800A0000u + cvErr)); }

// One expected cell: 1-based sheet, row and column, and the Value it must give.
struct Expected {
  int sheet, row, column;
  ole::Variant value;
};

// Each call opens its own workbook from the fixture. A cell passes only when both the Variant type
// and the value match, and a failure names the file and cell.
void ExpectValues(const std::string& file, const std::vector<Expected>& cells) {
  ole::Variant workbook = OpenWorkbook(Fixture(file));
  for (const Expected& cell : cells) {
    const ole::Variant value = CellAt(workbook, cell.sheet, cell.row, cell.column).Get("Value");
    EXPECT_EQ(value.Type(), cell.value.Type()) << file << " " << cell.row << "," << cell.column;
    EXPECT_TRUE(value == cell.value) << file << " " << cell.row << "," << cell.column << ": "
                                     << test::Utf8(value.ToString());
  }
}

// Besides the basic types, a formula without a cached result reads as Empty, "00123" stored as
// text keeps its zeros, cell (99, 26) is Empty, and sheet 4 still reads.
TEST(ValueTest, OpenpyxlWorkbookGivesEveryType) {
  ExpectValues("values.xlsx", {
      {1, 1, 1, ole::Variant(u"plain text")},
      {1, 2, 1, ole::Variant(123.0)},
      {1, 3, 1, ole::Variant(-4.25)},
      {1, 4, 1, ole::Variant(0.1)},
      {1, 5, 1, ole::Variant(true)},
      {1, 6, 1, ole::Variant(false)},
      {1, 7, 1, ole::Variant::Date(ole::EncodeDate(2024, 1, 15))},
      {1, 9, 1, Error(2007)},
      {1, 10, 1, ole::Variant()},  // a formula without a stored result
      {1, 11, 1, ole::Variant(u"  padded  ")},
      {1, 12, 1, ole::Variant(u"line1\nline2")},
      {1, 13, 1, ole::Variant(u"na\u00efve caf\u00e9 \u2211 \U0001F600")},
      {1, 14, 1, Error(2042)},
      {1, 15, 1, ole::Variant(1234567890123.0)},
      {1, 3, 2, ole::Variant(u"00123")},
      {1, 99, 26, ole::Variant()},
      {4, 1, 1, ole::Variant(u"hidden text")},
  });
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  const ole::Variant evening = CellAt(workbook, 1, 8, 1).Get("Value");
  ASSERT_EQ(evening.Type(), ole::varDate);
  // Row 8 carries a time of day, 18:30 = 0.7708333 of a day, so the serial is compared within 1e-9
  // rather than exactly.
  EXPECT_NEAR(evening.DateValue(), ole::EncodeDate(2024, 1, 15, 18, 30), 1e-9);
}

TEST(ValueTest, ExcelShapedWorkbook) {
  // Members of shared and array formulas give their cached results, "_x0041_" is not unescaped,
  // and the reading stored beside the text in (4,6) is left out of Value.
  ExpectValues("excel_like.xlsm", {
      {1, 2, 2, ole::Variant(4.0)},    // a member of a shared formula
      {1, 2, 3, ole::Variant(20.0)},   // part of an array formula
      {1, 1, 4, ole::Variant(u"Hello World")},
      {1, 2, 4, ole::Variant(u"line1\r\nline2")},
      {1, 3, 4, ole::Variant(u"  leading and trailing  ")},
      {1, 4, 4, ole::Variant(u"_x0041_ stays literal")},
      {1, 4, 6, ole::Variant(u"\u6f22\u5b57")},  // the phonetic reading is no part of it
      {1, 1, 5, ole::Variant(u"ab")},
      {1, 2, 5, ole::Variant(true)},
      {1, 3, 5, Error(2007)},
      {1, 4, 5, ole::Variant(10.0)},
      {1, 1, 6, ole::Variant::Date(ole::EncodeDate(2024, 1, 15))},
      {1, 2, 6, ole::Variant(3.14159)},
      {2, 1, 1, ole::Variant::Date(ole::EncodeDate(2024, 1, 15, 12))},
      {2, 1, 2, ole::Variant(u"Hello World")},
  });
}

TEST(ValueTest, LibreOfficeWorkbookKeepsCachedResults) {
  ExpectValues("richtext.xlsx", {
      {1, 1, 1, ole::Variant(u"Hello World")},
      {1, 1, 2, ole::Variant(3.0)},
      {1, 2, 2, ole::Variant(6.0)},
      {1, 3, 2, ole::Variant(u"abcd")},
      {2, 1, 1, ole::Variant(u"secret")},
  });
}

TEST(ValueTest, DatesFollowTheWorkbooksDateSystem) {
  // The file uses the 1904 date system, yet its date cell reads as the same 2024-01-15 as the
  // 1900-system files, and 1.5 stays a plain number.
  ExpectValues("date1904.xlsx", {
      {1, 1, 1, ole::Variant::Date(ole::EncodeDate(2024, 1, 15))},
      {1, 2, 1, ole::Variant(1.5)},
  });
}

TEST(ValueTest, EarlyDatesOfThe1900SystemSkipTheLeapDayThatNeverWas) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  ole::Variant cell = CellAt(workbook, 1, 1, 6);  // formatted as a date
  // Putting a number into Formula leaves the cell's date format in place, so Value comes back as a
  // Date.
  cell.Put("Formula", ole::Variant(u"1"));
  // Serial 1 is 1900-01-01. Counting plainly, 61 would be 1900-03-02, since January and February
  // reach 59, but the expected 1900-03-01 means one serial stands for no real day.
  EXPECT_TRUE(cell.Get("Value") == ole::Variant::Date(ole::EncodeDate(1900, 1, 1)));
  cell.Put("Formula", ole::Variant(u"61"));
  EXPECT_TRUE(cell.Get("Value") == ole::Variant::Date(ole::EncodeDate(1900, 3, 1)));
  cell.Put("Formula", ole::Variant(u"-1"));  // no date has it: a number
  EXPECT_TRUE(cell.Get("Value") == ole::Variant(-1.0));
}

TEST(ValueTest, UnusualButValidShapes) {
  ole::Variant workbook = OpenWorkbook(Fixture("prefixed.xlsx"));
  EXPECT_EQ(workbook.Get("Worksheets").Get("Count").ToInt32(), 1);
  ExpectValues("prefixed.xlsx", {
      {1, 1, 1, ole::Variant(u"first")},
      {1, 1, 2, ole::Variant(2.0)},
      {1, 1, 3, ole::Variant(u"bold plain")},
      {1, 2, 1, ole::Variant(u"second row")},
      {1, 5, 3, ole::Variant(5.0)},
  });
}

TEST(TextTest, ValuesAsTheirNumberFormatsShowThem) {
  struct Case {
    const char* file;
    int sheet, row, column;
    std::u16string text;
  };
  // Text follows the number format: 1234567890123 without one shows six significant digits as
  // 1.23457E+12, an error shows its text, and empty cells, used or not, show an empty string.
  const Case cases[] = {
      {"values.xlsx", 1, 1, 2, u"1,234.50"},
      {"values.xlsx", 1, 2, 2, u"25%"},
      {"values.xlsx", 1, 3, 2, u"00123"},
      {"values.xlsx", 1, 7, 1, u"2024-01-15"},
      {"values.xlsx", 1, 8, 1, u"2024-01-15 18:30"},
      {"values.xlsx", 1, 2, 1, u"123"},
      {"values.xlsx", 1, 3, 1, u"-4.25"},
      {"values.xlsx", 1, 15, 1, u"1.23457E+12"},
      {"values.xlsx", 1, 5, 1, u"TRUE"},
      {"values.xlsx", 1, 9, 1, u"#DIV/0!"},
      {"values.xlsx", 1, 1, 1, u"plain text"},
      {"values.xlsx", 1, 10, 1, u""},
      {"values.xlsx", 1, 50, 50, u""},
      {"excel_like.xlsm", 1, 1, 6, u"1/15/2024"},
      {"excel_like.xlsm", 1, 2, 6, u"3.142"},
      {"excel_like.xlsm", 1, 4, 5, u"10"},
      {"date1904.xlsx", 1, 1, 1, u"2024-01-15"},
      {"richtext.xlsx", 1, 1, 2, u"3"},
  };
  for (const Case& c : cases) {
    ole::Variant workbook = OpenWorkbook(Fixture(c.file));
    const ole::Variant text = CellAt(workbook, c.sheet, c.row, c.column).Get("Text");
    EXPECT_EQ(text.Type(), ole::varOleStr);
    EXPECT_EQ(text.ToString(), c.text) << c.file << " " << c.row << "," << c.column;
  }
}

TEST(FormulaTest, FormulasAndConstantsReadAsTheFormulaBarShowsThem) {
  ole::Variant values = OpenWorkbook(Fixture("values.xlsx"));
  struct Case {
    int row, column;
    std::u16string formula;
  };
  // A constant's Formula is its own text; the date in row 7 reads as its serial 45306 rather than
  // a formatted date, and an untouched cell reads as an empty string.
  const Case cases[] = {
      {1, 1, u"plain text"}, {2, 1, u"123"},       {3, 1, u"-4.25"},   {4, 1, u"0.1"},
      {5, 1, u"TRUE"},       {6, 1, u"FALSE"},      {7, 1, u"45306"},   {9, 1, u"#DIV/0!"},
      {10, 1, u"=SUM(A2:A3)"}, {15, 1, u"1234567890123"}, {40, 40, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellAt(values, 1, c.row, c.column).Get("Formula").ToString(), c.formula)
        << c.row << "," << c.column;
  }
  ole::Variant excel = OpenWorkbook(Fixture("excel_like.xlsm"));
  EXPECT_EQ(CellAt(excel, 1, 1, 2).Get("Formula").ToString(), u"=A1*2");  // shared master
  EXPECT_EQ(CellAt(excel, 1, 1, 3).Get("Formula").ToString(), u"=A1:A2*10");
  // C1 and C2 both belong to the array formula and both show it in full, while the shared
  // formula's master B1 keeps its own text.
  EXPECT_EQ(CellAt(excel, 1, 2, 3).Get("Formula").ToString(), u"=A1:A2*10");  // inside the array
  EXPECT_EQ(CellAt(excel, 1, 1, 5).Get("Formula").ToString(), u"=\"a\"&\"b\"");
  // Members of a shared formula read as their own formula.
  EXPECT_EQ(CellAt(excel, 1, 3, 2).Get("Formula").ToString(), u"=A3*2");
  // The shared formula's members, B3 and B4, shift the master's A1 down to their own rows.
  EXPECT_EQ(CellAt(excel, 1, 4, 2).Get("Formula").ToString(), u"=A4*2");
}

TEST(FormulaTest, FormulaR1C1ReadsReferencesRelativeToTheCell) {
  ole::Variant excel = OpenWorkbook(Fixture("excel_like.xlsm"));
  // B2 refers to A2, on the same row one column left, hence RC[-1]; E4's A1:A4 becomes
  // R[-3]C[-4]:RC[-4].
  EXPECT_EQ(CellAt(excel, 1, 2, 2).Get("FormulaR1C1").ToString(), u"=RC[-1]*2");
  EXPECT_EQ(CellAt(excel, 1, 4, 5).Get("FormulaR1C1").ToString(), u"=SUM(R[-3]C[-4]:RC[-4])");
  // C2 lies in the array but shows C1's relative form: A1:A2 seen from C1 is RC[-2]:R[1]C[-2].
  EXPECT_EQ(CellAt(excel, 1, 2, 3).Get("FormulaR1C1").ToString(), u"=RC[-2]:R[1]C[-2]*10")
      << "an array formula's cells read it as its first cell has it";
  EXPECT_EQ(CellAt(excel, 1, 1, 1).Get("FormulaR1C1").ToString(), u"1");
}

TEST(FormulaTest, SmallAndLargeNumbersInTheFormulaBar) {
  ole::Variant workbook = OpenWorkbook(Fixture("valid_minimal.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 3, 3);
  // Written numbers come back in formula-bar form: 1e-20 and 1e20 take an upper-case signed
  // exponent, an 18-digit integer keeps 15 significant digits, and 0.00001 stays in decimals.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"0.00001", u"0.00001"},    {u"1e-20", u"1E-20"}, {u"1e20", u"1E+20"},
      {u"123456789012345678", u"1.23456789012346E+17"}, {u"-0.5", u"-0.5"},
      {u"1.1", u"1.1"},
  };
  for (const auto& [written, shown] : cases) {
    cell.Put("Formula", ole::Variant(written));
    EXPECT_EQ(cell.Get("Formula").ToString(), shown) << test::Utf8(written);
  }
}

TEST(RangeTest, RowColumnAndErrors) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 7, 3);
  // Row and Column come back as 32-bit Longs; unknown members throw, and Row cannot be written.
  EXPECT_TRUE(cell.Get("Row") == ole::Variant(std::int32_t{7}));
  EXPECT_TRUE(cell.Get("Column") == ole::Variant(std::int32_t{3}));
  EXPECT_THROW(cell.Get("NoSuchMember"), ole::AutomationError);
  EXPECT_THROW(cell.Put("Row", ole::Variant(std::int32_t{2})), ole::AutomationError);
  ole::Variant cells = test::Sheet(workbook, 1).Get("Cells");
  // Item takes rows 1 to 1048576 and columns 1 to 16384: row 0 and column 16385 throw, while the
  // last cell (1048576, 16384) does not.
  EXPECT_THROW(cells.Get("Item", {ole::Variant(std::int32_t{0}), ole::Variant(std::int32_t{1})}),
               ole::AutomationError);
  EXPECT_THROW(cells.Get("Item", {ole::Variant(std::int32_t{1}), ole::Variant(std::int32_t{16385})}),
               ole::AutomationError);
  EXPECT_NO_THROW(cells.Get("Item", {ole::Variant(std::int32_t{1048576}), ole::Variant(std::int32_t{16384})}));
}

}  // namespace
}  // namespace sheet
