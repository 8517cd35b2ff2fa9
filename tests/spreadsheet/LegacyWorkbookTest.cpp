// Legacy binary workbooks (.xls) that LibreOffice made, opened and saved
// through the application with a real LibreOffice: they read as the
// package of the same workbook reads, and what is saved is a binary
// workbook that LibreOffice and the application read back, or a package
// where the name asks for one.  The program is a single test, so that its
// cases share one start of LibreOffice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "legacy/LibreOfficeConverter.h"
#include "server/ClassFactory.h"
#include "server/ClassIds.h"

namespace sheet {
namespace {

using fixtures::IsBinaryWorkbook;
using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

using test::I;
// Wraps a UTF-16 literal so that it can be compared with a cell's Value.
ole::Variant Text(const char16_t* text) { return ole::Variant(text); }
using test::Path;

// Decides by content, not by extension: a package is a zip archive, and its bytes begin with the
// local file header "PK\x03\x04".
bool IsPackage(const std::string& path) { return fixtures::ReadBytes(path).starts_with("PK\x03\x04"); }

// The start is 1-based, as in Characters.
ole::Variant Characters(const ole::Variant& cell, int start, int length) {
  return cell.Call("Characters", {I(start), I(length)});
}

// Both the sheet and the link are taken by 1-based index.
ole::Variant Link(const ole::Variant& workbook, int sheet, int index) {
  return test::Sheet(workbook, sheet).Get("HyperLinks").Get("Item", {I(index)});
}

// Holds the process's LibreOffice from the first case to the last, and
// finds at the end that one start served them all.
class OneLibreOffice : public testing::Environment {
 public:
  // The shared converter is held from before the first test until after the last, so every case
  // runs while this one reference keeps it alive.
  void SetUp() override { converter_ = LibreOfficeConverter::Shared(); }
  void TearDown() override {
    // Checked before the reset, while the reference still holds the converter.
    EXPECT_EQ(converter_->Starts(), 1) << "the cases shared one start of LibreOffice";
    converter_.reset();
  }

 private:
  std::shared_ptr<LibreOfficeConverter> converter_;
};

// Registered during static initialisation, before the tests run; gtest takes ownership of the
// environment and calls SetUp and TearDown around the whole run.
const testing::Environment* const kOneLibreOffice = testing::AddGlobalTestEnvironment(new OneLibreOffice);

TEST(LegacyOpenTest, ReadsAsThePackageOfTheSameWorkbookReads) {
  ole::Variant legacy = OpenWorkbook(Fixture("richtext.xls"));
  ole::Variant package = OpenWorkbook(Fixture("richtext.xlsx"));
  // Compares rows 1 to 8 and columns 1 to 3 of the first sheet: value, formula and six font
  // properties, each failure labelled with its row and column.
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 3; ++column) {
      ole::Variant mine = CellAt(legacy, 1, row, column);
      ole::Variant theirs = CellAt(package, 1, row, column);
      EXPECT_TRUE(mine.Get("Value") == theirs.Get("Value")) << row << "," << column;
      EXPECT_EQ(mine.Get("Formula").ToString(), theirs.Get("Formula").ToString()) << row << "," << column;
      for (const char* property : {"Bold", "Italic", "Color", "Size", "Name", "UnderLine"}) {
        EXPECT_TRUE(mine.Get("Font").Get(property) == theirs.Get("Font").Get(property))
            << row << "," << column << " " << property;
      }
    }
  }
  // A bold span inside A1 shows that the rich-text runs are read from the binary file.
  EXPECT_TRUE(Characters(CellAt(legacy, 1, 1, 1), 7, 5).Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_EQ(Link(legacy, 1, 1).Get("Address").ToString(), u"https://example.org/start");
  EXPECT_TRUE(test::Sheet(legacy, 2).Get("ProtectContents").ToBool());
  EXPECT_EQ(Link(legacy, 2, 1).Get("Address").ToString(), u"https://example.org/locked");
}

TEST(LegacyOpenTest, ContentDecidesWhateverTheName) {
  fixtures::TempFolder folder;
  // A binary workbook under a package name, so the open has to go by the file's bytes.
  test::CopyFile(Fixture("richtext.xls"), folder / "looks like a package.xlsx");
  ole::Variant workbook = OpenWorkbook(folder / "looks like a package.xlsx");
  EXPECT_TRUE(CellAt(workbook, 1, 1, 1).Get("Value") == Text(u"Hello World"));
}

TEST(LegacySaveTest, CopyIsABinaryWorkbookWithTheChangesThatOthersReadBack) {
  fixtures::TempFolder folder;
  const std::string original = fixtures::ReadBytes(Fixture("richtext.xls"));
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xls"));
  ole::Variant cell = CellAt(workbook, 1, 3, 3);
  // The text is written first and formatted after: "replaced " is nine characters, so characters
  // 10 to 13 are "text".
  cell.Put("FormulaR1C1", Text(u"replaced text"));
  ole::Variant font = Characters(cell, 10, 4).Get("Font");
  font.Put("Bold", ole::Variant(true));
  // 255 packs to pure red, which LibreOffice reports below as #ff0000.
  font.Put("Color", ole::Variant(255.0));  // red
  CellAt(workbook, 1, 4, 2).Put("Formula", Text(u"=B1*10"));
  Link(workbook, 1, 1).Put("Address", Text(u"https://example.net/replaced"));
  const std::string saved = folder / "saved.xls";
  workbook.Call("SaveCopyAs", {Path(saved)});

  // Asserted, because the reads that follow would otherwise check a file in the wrong format.
  ASSERT_TRUE(IsBinaryWorkbook(saved));
  // The bytes read before the open show the source file was not touched.
  EXPECT_EQ(fixtures::ReadBytes(Fixture("richtext.xls")), original) << "a copy leaves the source alone";

  ole::Variant again = OpenWorkbook(saved);
  ole::Variant read = CellAt(again, 1, 3, 3);
  EXPECT_TRUE(read.Get("Value") == Text(u"replaced text"));
  EXPECT_TRUE(Characters(read, 10, 4).Get("Font").Get("Bold") == ole::Variant(true));
  // Characters 1 to 9, "replaced ", stay not bold, so the format reached only its span.
  EXPECT_TRUE(Characters(read, 1, 9).Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_EQ(CellAt(again, 1, 4, 2).Get("Formula").ToString(), u"=B1*10");
  EXPECT_EQ(Link(again, 1, 1).Get("Address").ToString(), u"https://example.net/replaced");

  const auto facts = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "text Rich!C3 replaced text"));
  const auto runs = test::LinesStartingWith(facts, "run Rich!C3 ");
  // The cell splits into two runs at character 10: "replaced " in normal weight, and "text" in
  // bold red.
  ASSERT_EQ(runs.size(), 2u) << testing::PrintToString(runs);
  EXPECT_NE(runs[0].find("replaced |"), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("weight=normal"), std::string::npos) << runs[0];
  EXPECT_NE(runs[1].find("text|"), std::string::npos) << runs[1];
  EXPECT_NE(runs[1].find("weight=bold"), std::string::npos) << runs[1];
  EXPECT_NE(runs[1].find("color=#ff0000"), std::string::npos) << runs[1];
  EXPECT_TRUE(test::HasLine(facts, "formula Rich!B4 of:=[.B1]*10"));
  // LibreOffice worked out the formula's result for the binary file.
  EXPECT_TRUE(test::HasLine(facts, "value Rich!B4 float 30"));
  EXPECT_TRUE(test::HasLine(facts, "link Rich!C1 https://example.net/replaced"))
      << testing::PrintToString(test::LinesStartingWith(facts, "link "));
  EXPECT_TRUE(test::HasLine(facts, "sheet Locked protected=True"));
}

// The embedded sheet of the table editor: a new workbook of its own, filled
// in and saved under the new table's ".xls" name, is a binary workbook.
TEST(SheetClassTest, ANewWorkbookTheTableEditorFillsAndSaves) {
  fixtures::TempFolder folder;
  ole::DispatchPtr object;
  // The sheet object is made through the class factory with no file, and the cells are then filled
  // through its Application.
  ASSERT_EQ(CreateClassObject(kSheetClassId, object), ole::S_OK);
  ole::Variant workbook(object);
  ole::Variant cells = workbook.Call("Application").Call("Cells");
  const std::u16string sample[3][2] = {{u"WORD", u"word"}, {u"ONE", u"MANY"}, {u"March", u"April"}};
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= 2; ++column) {
      cells.Get("Item", {I(row), I(column)}).Put("FormulaR1C1", ole::Variant(sample[row - 1][column - 1]));
    }
  }
  ole::Variant cell = cells.Get("Item", {I(2), I(1)});
  // This makes A2 the active cell, which the package copy later keeps as row 2.
  cell.Call("Activate");
  cell.Call("Select");
  const std::string path = folder / "Translation_Table1.xls";
  // SaveAs under an ".xls" name, which the next assertion requires to be a binary workbook.
  workbook.Call("SaveAs", {Path(path)});
  ASSERT_TRUE(IsBinaryWorkbook(path));

  const auto office = test::LibreOfficeFacts(path);
  EXPECT_EQ(test::LinesStartingWith(office, "text "),
            (std::vector<std::string>{"text Sheet1!A1 WORD", "text Sheet1!B1 word", "text Sheet1!A2 ONE",
                                      "text Sheet1!B2 MANY", "text Sheet1!A3 March", "text Sheet1!B3 April"}));
  ole::Variant again = OpenWorkbook(path);
  EXPECT_TRUE(CellAt(again, 1, 3, 1).Get("Value") == Text(u"March"));
  EXPECT_TRUE(CellAt(again, 1, 1, 2).Get("Value") == Text(u"word"));
  // LibreOffice's filters keep no cursor on a first sheet; a package keeps it.
  const std::string package = folder / "Translation_Table1.xlsx";
  workbook.Call("SaveCopyAs", {Path(package)});
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(package), "cell Sheet1!B3 s 'April'"));
  // The active cell survives only in the package copy, and row 2 is the A2 activated above.
  EXPECT_EQ(OpenWorkbook(package).Get("Application").Get("ActiveCell").Get("Row").ToInt32(), 2);
}

TEST(LegacySaveTest, SavesInPlaceStayBinary) {
  fixtures::TempFolder folder;
  const std::string book = folder / "book.xls";
  test::CopyFile(Fixture("richtext.xls"), book);
  ole::Variant workbook = OpenWorkbook(book);
  // SaveAs onto the file's own path, after which the file must still be binary.
  workbook.Call("SaveAs", {Path(book)});
  EXPECT_TRUE(IsBinaryWorkbook(book));
  CellAt(workbook, 1, 2, 3).Put("FormulaR1C1", Text(u"closed with a save"));
  // Close with true saves the change to the same path before closing.
  workbook.Call("Close", {ole::Variant(true)});
  ASSERT_TRUE(IsBinaryWorkbook(book));
  EXPECT_TRUE(CellAt(OpenWorkbook(book), 1, 2, 3).Get("Value") == Text(u"closed with a save"));
}

TEST(LegacySaveTest, PackageNamesGetPackagesAndAPackageNamedXlsStaysOne) {
  fixtures::TempFolder folder;
  ole::Variant legacy = OpenWorkbook(Fixture("richtext.xls"));
  const std::string upgraded = folder / "upgraded.xlsx";
  legacy.Call("SaveCopyAs", {Path(upgraded)});
  ASSERT_TRUE(IsPackage(upgraded));
  EXPECT_TRUE(CellAt(OpenWorkbook(upgraded), 1, 1, 1).Get("Value") == Text(u"Hello World"));

  const std::string table = folder / "table.xls";
  // A package copied under an ".xls" name stays a package when saved onto itself, because its
  // content decides the format.
  test::CopyFile(Fixture("valid_minimal.xlsx"), table);
  ole::Variant package = OpenWorkbook(table);
  package.Call("SaveAs", {Path(table)});
  EXPECT_TRUE(IsPackage(table));
}

}  // namespace
}  // namespace sheet
