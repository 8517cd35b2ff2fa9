// Text files open as Excel opens a tab-delimited text: a row a line, a cell
// a field, numbers as numbers, in the encoding the byte-order mark names;
// every cell keeps the default format.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "system/TextEncoding.h"
#include "text/TabDelimited.h"

namespace sheet {
namespace {

using test::CellAt;
using test::OpenWorkbook;
using test::U;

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
    EXPECT_EQ(SplitTabDelimited(c.text), c.rows) << test::Utf8(c.text);
  }
}

class TextTableTest : public ::testing::Test {
 protected:
  ole::Variant Open(const std::string& name, const std::string& bytes) {
    const std::string path = temp / name;
    fixtures::WriteBytes(path, bytes);
    return OpenWorkbook(path);
  }

  fixtures::TempFolder temp;
};

TEST_F(TextTableTest, FieldsBecomeCellsAndNumbersNumbers) {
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
  const std::u16string text = u"caf\u00e9\t\u4e2d\u6587\r\n\U0001F600\t2\r\n";
  for (const win::TextEncoding encoding : {win::TextEncoding::Ansi, win::TextEncoding::Utf8,
                                           win::TextEncoding::Utf16LE, win::TextEncoding::Utf16BE}) {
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
  EXPECT_THROW(Open("table.xls", "cat\tdog\n"), ole::AutomationError);
}

TEST_F(TextTableTest, TextThatNoSheetHoldsIsRefused) {
  EXPECT_THROW(Open("long.txt", "short\t" + std::string(32768, 'x') + "\n"), ole::AutomationError);
  EXPECT_THROW(Open("wide.txt", std::string(16384, '\t') + "beyond\n"), ole::AutomationError);
  const ole::Variant full = Open("full.txt", std::string(32767, 'x') + "\t" + std::string(16382, '\t') + "last\n");
  EXPECT_EQ(CellAt(full, 1, 1, 16384).Get("Value").ToString(), u"last");
}

TEST_F(TextTableTest, AMissingTextFileIsAnError) {
  EXPECT_THROW(OpenWorkbook(temp / "missing.txt"), ole::AutomationError);
}

}  // namespace
}  // namespace sheet
