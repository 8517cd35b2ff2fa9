// Text files open as Excel opens a tab-delimited text: a row a line, a cell
// a field, numbers as numbers, in the encoding the byte-order mark names;
// every cell keeps the default format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <tuple>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "system/TextEncoding.h"
#include "text/TabDelimited.h"

namespace sheet {
namespace {

using test::CellAt;
using test::OpenWorkbook;
using test::U;

// The cases fix the row rules: "\r\n", a lone "\r" and "\n" each end a row, and a final break adds
// no empty row. Yet "\n" alone is one row holding one empty field, empty text gives no rows, and a
// trailing tab adds an empty last field.
TEST(TabDelimited, RowsAndFields) {
  struct Case {
    std::u16string text;
    std::vector<TextRow> rows;
  };
  for (const Case& c : {
           Case{u"", {}},
           Case{u"a\tb\r\nc\td\n", {{u"a", u"b"}, {u"c", u"d"}}},
           Case{u"a\rb", {{u"a"}, {u"b"}}},
           Case{u"a\n\n\tb", {{u"a"}, {u""}, {u"", u"b"}}},
           Case{u"a\t", {{u"a", u""}}},
           Case{u"\n", {{u""}}},
           // Quoted fields hold tabs, line breaks and doubled quotes.
           Case{u"\"x\ty\"\t\"two\nlines\"\n", {{u"x\ty", u"two\nlines"}}},
           Case{u"\"say \"\"hi\"\"\"\tz", {{u"say \"hi\"", u"z"}}},
           Case{u"\"ab\"cd\tq\"uote\"", {{u"abcd", u"q\"uote\""}}},
           Case{u"\"open to the end", {{u"open to the end"}}},
       }) {
    // In the quoted cases, text after a closing quote joins the field ("ab" then cd gives abcd), a
    // quote inside an unquoted field stays as written, and an unclosed quote runs to the end; the
    // UTF-8 text names a failing case.
    EXPECT_EQ(SplitTabDelimited(c.text), c.rows) << test::Utf8(c.text);
  }
}

TEST(TabDelimited, ReaderGivesPlacesAndCutsLongFields) {
  // Fields come with 1-based row and column: the quoted tab stays inside field (1,2), the empty
  // first field of line two still yields (2,1), and "longer text" comes back as "long".
  TabDelimitedReader reader(u"ab\t\"x\ty\"\r\n\tlonger text\n", 3);
  std::vector<std::tuple<std::size_t, std::size_t, std::u16string>> fields;
  TabField field;
  while (reader.Next(field)) fields.emplace_back(field.row, field.column, field.text);
  using F = std::tuple<std::size_t, std::size_t, std::u16string>;
  EXPECT_EQ(fields, (std::vector<F>{F{1, 1, u"ab"}, F{1, 2, u"x\ty"}, F{2, 1, u""}, F{2, 2, u"long"}}));
}

class TextTableTest : public ::testing::Test {
 protected:
  // Each test writes its bytes under the given name in its own temporary folder and opens them
  // through Workbooks.Add, so the name's extension decides how the file is read.
  ole::Variant Open(const std::string& name, const std::string& bytes) {
    const std::string path = temp / name;
    fixtures::WriteBytes(path, bytes);
    return OpenWorkbook(path);
  }

  fixtures::TempFolder temp;
};

TEST_F(TextTableTest, FieldsBecomeCellsAndNumbersNumbers) {
  // Traced against the expectations below: "007" becomes 7.0 shown as "7", " 12.5 " despite its
  // spaces becomes 12.5, and "-1E3" becomes -1000, while "=1+2", "TRUE" and "1,5" stay strings.
  const ole::Variant workbook = Open("table.txt",
                                     "WORD\tword\n"
                                     "007\t 12.5 \n"
                                     "=1+2\tTRUE\n"
                                     "\t-1E3\n"
                                     "1,5\t\"quoted\ttab\"\n");
  struct Expected {
    int row, column;
    ole::Variant value;
    const char16_t* text;
  };
  for (const Expected& e : {
           Expected{1, 1, ole::Variant(u"WORD"), u"WORD"},
           Expected{1, 2, ole::Variant(u"word"), u"word"},
           Expected{2, 1, ole::Variant(7.0), u"7"},
           Expected{2, 2, ole::Variant(12.5), u"12.5"},
           Expected{3, 1, ole::Variant(u"=1+2"), u"=1+2"},
           Expected{3, 2, ole::Variant(u"TRUE"), u"TRUE"},
           Expected{4, 1, ole::Variant(), u""},
           Expected{4, 2, ole::Variant(-1000.0), u"-1000"},
           Expected{5, 1, ole::Variant(u"1,5"), u"1,5"},
           Expected{5, 2, ole::Variant(u"quoted\ttab"), u"quoted\ttab"},
       }) {
    const ole::Variant cell = CellAt(workbook, 1, e.row, e.column);
    const ole::Variant value = cell.Get("Value");
    // Type and value are checked apart, and Text gives the cell as shown, so 7.0 must be a number
    // and also display as "7".
    EXPECT_EQ(value.Type(), e.value.Type()) << e.row << "," << e.column;
    EXPECT_TRUE(value == e.value) << e.row << "," << e.column << ": " << test::Utf8(value.ToString());
    EXPECT_EQ(cell.Get("Text").ToString(), e.text);
  }
  EXPECT_EQ(workbook.Get("Worksheets").Get("Count").ToInt32(), 1);
}

TEST_F(TextTableTest, EveryCellHasTheDefaultFormat) {
  const ole::Variant workbook = Open("formats.txt", "cat\tdog\n");
  for (int column : {1, 2}) {
    const ole::Variant cell = CellAt(workbook, 1, 1, column);
    const ole::Variant font = cell.Get("Font");
    EXPECT_EQ(font.Get("Name").ToString(), u"Calibri");
    EXPECT_EQ(font.Get("Size").ToDouble(), 11);
    EXPECT_EQ(font.Get("Color").ToInt32(), 0);
    EXPECT_FALSE(font.Get("Bold").ToBool());
    EXPECT_EQ(font.Get("UnderLine").ToInt32(), -4142);
    EXPECT_EQ(cell.Get("Interior").Get("Color").ToInt32(), 16777215);
  }
}

TEST_F(TextTableTest, TheByteOrderMarkNamesTheEncoding) {
  // A Latin letter, two CJK letters and one character beyond the Basic Multilingual Plane, a
  // surrogate pair in UTF-16; all four encodings must read back to the same cells.
  const std::u16string text = u"caf\u00e9\t\u4e2d\u6587\r\n\U0001F600\t2\r\n";
  for (const win::TextEncoding encoding : {win::TextEncoding::Ansi, win::TextEncoding::Utf8,
                                           win::TextEncoding::Utf16LE, win::TextEncoding::Utf16BE}) {
    // The upper-case .TXT extension still opens as text, so the extension check ignores case.
    const ole::Variant workbook = Open("unicode.TXT", win::EncodeText(text, encoding));
    EXPECT_EQ(CellAt(workbook, 1, 1, 1).Get("Value").ToString(), u"caf\u00e9");
    EXPECT_EQ(CellAt(workbook, 1, 1, 2).Get("Value").ToString(), u"\u4e2d\u6587");
    EXPECT_EQ(CellAt(workbook, 1, 2, 1).Get("Value").ToString(), u"\U0001F600");
    EXPECT_TRUE(CellAt(workbook, 1, 2, 2).Get("Value") == ole::Variant(2.0));
  }
}

// Only the name makes a text: a workbook under another name stays one, and
// a text under a workbook's name is no workbook.
TEST_F(TextTableTest, TheNameDecidesWhatIsText) {
  const std::string path = temp / "book.xlsx";
  test::CopyFile(test::Fixture("find.xlsx"), path);
  EXPECT_EQ(CellAt(OpenWorkbook(path), 1, 1, 1).Get("Value").ToString(), u"apple pie");
  // A text saved under an .xls name is read as a workbook and refused, while the .xlsx copy of
  // find.xlsx opens normally.
  EXPECT_THROW(Open("table.xls", "cat\tdog\n"), ole::AutomationError);
}

TEST_F(TextTableTest, TextThatNoSheetHoldsIsRefused) {
  // 32768 characters is one past the cell limit, and 16384 tabs make 16385 fields. The full case
  // sits on both limits: 32767 characters, then 1 + 16382 tabs, which puts "last" in column 16384.
  EXPECT_THROW(Open("long.txt", "short\t" + std::string(32768, 'x') + "\n"), ole::AutomationError);
  EXPECT_THROW(Open("wide.txt", std::string(16384, '\t') + "beyond\n"), ole::AutomationError);
  const ole::Variant full = Open("full.txt", std::string(32767, 'x') + "\t" + std::string(16382, '\t') + "last\n");
  EXPECT_EQ(CellAt(full, 1, 1, 16384).Get("Value").ToString(), u"last");
}

// Hostile texts end at the first limit they pass, with the reason, long
// before the rest of the text is looked at.
TEST_F(TextTableTest, TextBeyondALimitIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const std::string rows = std::to_string(1048576);
  for (const Case& c : {
           // 1048577 breaks make 1048577 rows, one too many; two million short lines pass the same
           // limit; 16384 unbroken tabs make 16385 fields; 1 << 20 = 1048576 characters overflow
           // one cell.
           Case{"empty-lines.txt", std::string(1048577, '\n'), "more lines than the 1048576 rows"},
           Case{"two-million.txt", [] {
                  std::string text;
                  for (int i = 0; i < 2000000; ++i) text += "a\n";
                  return text;
                }(), "more lines than the 1048576 rows"},
           Case{"empty-fields.txt", std::string(16384, '\t'), "more fields than the 16384 columns"},
           Case{"one-cell.txt", std::string(1u << 20, 'x'), "longer than the 32767 characters"},
       }) {
    try {
      Open(c.name, c.bytes);
      ADD_FAILURE() << c.name << " opened";
    } catch (const ole::AutomationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
    }
  }
  // 50 MB of line breaks or of tabs is refused by its size alone (sparse
  // files: their bytes are zeros, which the size check never looks at).
  for (const char* name : {"breaks.txt", "tabs.txt"}) {
    const std::string path = temp / name;
    fixtures::WriteBytes(path, "\n\t");
    // Extending the two written bytes to 50 << 20 = 52428800 bytes leaves the rest as zeros, so
    // only a size check can refuse these files.
    ASSERT_EQ(::truncate(path.c_str(), off_t{50} << 20), 0);
    try {
      OpenWorkbook(path);
      ADD_FAILURE() << name << " opened";
    } catch (const ole::AutomationError& error) {
      EXPECT_NE(std::string(error.what()).find("larger than the 32 MB"), std::string::npos) << error.what();
    }
  }
  // Right at the limits the text still opens.
  const ole::Variant full = Open("rows.txt", std::string(1048575, '\n') + "last\n");
  EXPECT_EQ(CellAt(full, 1, 1048576, 1).Get("Value").ToString(), u"last");
}

TEST_F(TextTableTest, AMissingTextFileIsAnError) {
  EXPECT_THROW(OpenWorkbook(temp / "missing.txt"), ole::AutomationError);
}

}  // namespace
}  // namespace sheet
