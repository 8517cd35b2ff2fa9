// Damaged and hostile files: each ends in an automation error that says
// what is wrong with it, and the instance goes on working.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::Fixture;

struct BadFile {
  const char* name;
  const char* says;  // a part of the error's message
};

// gtest calls this PrintTo to show the parameter in failure output, so a failing case is reported
// by its file name rather than as raw bytes of the struct.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class BadInputTest : public testing::TestWithParam<BadFile> {};

// Each case opens one damaged file through a fresh instance, expects an AutomationError, and then
// checks that the same instance is still usable.
TEST_P(BadInputTest, EndsInAnAutomationErrorThatSaysWhy) {
  const BadFile& bad = GetParam();
  ole::Variant application = test::NewApplication();
  ole::Variant workbooks = application.Get("Workbooks");
  try {
    workbooks.Call("Add", {ole::Variant::FromAnsi(Fixture(bad.name))});
    // FAIL() is fatal and returns from the test body. A file that opens therefore skips the Count
    // checks below, which would otherwise mislead.
    FAIL() << bad.name << " was opened";
  } catch (const ole::AutomationError& error) {
    const std::string message = error.what();
    // The says text is checked as a substring, so entries such as "damaged" are shared by several
    // files whose full messages differ.
    EXPECT_NE(message.find(bad.says), std::string::npos) << bad.name << ": " << message;
    EXPECT_NE(message.find(bad.name), std::string::npos) << "the message names the file: " << message;
  }
  // Nothing was left open, and the instance still opens a sound workbook.
  EXPECT_EQ(workbooks.Get("Count").ToInt32(), 0);
  workbooks.Call("Add", {ole::Variant::FromAnsi(Fixture("valid_minimal.xlsx"))});
  EXPECT_EQ(workbooks.Get("Count").ToInt32(), 1);
}

// Every BadFile becomes its own test, named by the generator lambda at the end, so one failing
// file does not hide the others.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    testing::Values(
        // Compound files that LibreOffice must not be given: it would read
        // what it can of them.
        BadFile{"bad_legacy.xls", "damaged legacy workbook (.xls): its header"},
        BadFile{"legacy_half.xls", "damaged legacy workbook (.xls): a chain of its sectors runs past"},
        BadFile{"legacy_loop.xls", "damaged legacy workbook (.xls): a chain of its sectors runs in a circle"},
        BadFile{"legacy_no_workbook.xls", "compound document without a workbook stream"},
        BadFile{"legacy_encrypted.xls", "encrypted with a password"},
        BadFile{"legacy_many_short.xls", "damaged legacy workbook (.xls): its workbook stream is cut short"},
        BadFile{"bad_encrypted.xlsx", "encrypted"},
        BadFile{"bad_text.xlsx", "not a workbook"},
        BadFile{"bad_empty.xlsx", "empty"},
        BadFile{"bad_truncated.xlsx", "damaged"},
        BadFile{"bad_crc.xlsx", "damaged"},
        BadFile{"bad_bomb_ratio.xlsx", "zip bomb"},
        BadFile{"bad_bomb_declared.xlsx", "more than any real workbook"},
        BadFile{"bad_lying_size.xlsx", "damaged"},
        BadFile{"bad_many_entries.xlsx", "zip entries"},
        BadFile{"bad_name_climb.xlsx", "climbs out"},
        BadFile{"bad_name_absolute.xlsx", "absolute"},
        BadFile{"bad_name_backslash.xlsx", "backslash"},
        BadFile{"bad_name_drive.xlsx", "drive letter"},
        BadFile{"bad_name_dotsegment.xlsx", "climbs out"},
        BadFile{"bad_rel_climb.xlsx", "outside the package"},
        BadFile{"bad_duplicate_names.xlsx", "occurs twice"},
        BadFile{"bad_duplicate_ids.xlsx", "relationship id \"rId3\" occurs twice"},
        BadFile{"bad_doctype.xlsx", "document type declaration"},
        BadFile{"bad_deep.xlsx", "deeper than"},
        BadFile{"bad_malformed_xml.xlsx", "not well-formed XML"},
        BadFile{"bad_no_content_types.xlsx", "[Content_Types].xml"},
        BadFile{"bad_no_workbook.xlsx", "main part"},
        BadFile{"bad_not_spreadsheet.xlsx", "no spreadsheet"},
        BadFile{"bad_missing_sheet.xlsx", "is missing"},
        BadFile{"bad_big_row.xlsx", "outside the grid"},
        BadFile{"bad_big_column.xlsx", "outside the grid"},
        BadFile{"bad_dimension.xlsx", "beyond the grid"},
        BadFile{"bad_rows_order.xlsx", "out of order"},
        BadFile{"bad_string_index.xlsx", "shared string that does not exist"},
        BadFile{"bad_overlapping_arrays.xlsx", "array formulas that overlap"},
        // A format index past the list would read as one format and be
        // written as another once formats are appended.
        BadFile{"bad_style_index.xlsx", "gives the cell B1 a cell format that does not exist (4)"},
        BadFile{"bad_style_index_no_styles.xlsx", "gives the cell B1 a cell format that does not exist (1)"},
        BadFile{"bad_row_style_index.xlsx", "gives the row 1 a cell format that does not exist (9)"},
        BadFile{"bad_column_style_index.xlsx", "gives the columns from 1 a cell format that does not exist (12)"},
        BadFile{"bad_format_fill_index.xlsx", "the cell format 1 of its styles refers to a font or fill"},
        BadFile{"bad_format_font_index.xlsx", "the cell format 1 of its styles refers to a font or fill"},
        // A save writes into parts by the role their relationships give them.
        BadFile{"bad_styles_target_main.xlsx", "is a styles relationship, but its target \"xl/workbook.xml\""},
        BadFile{"bad_styles_wrong_type.xlsx", "reaches the styles part \"xl/styles.xml\""},
        BadFile{"bad_styles_as_theme.xlsx", "is a theme relationship, but its target \"xl/styles.xml\""},
        BadFile{"bad_strings_to_styles.xlsx", "is a sharedStrings relationship, but its target"},
        BadFile{"bad_second_styles.xlsx", "is a second styles relationship"},
        BadFile{"bad_theme_to_sheet.xlsx", "is a theme relationship, but its target"},
        BadFile{"bad_calcchain_to_styles.xlsx", "is a calcChain relationship, but its target"},
        BadFile{"bad_two_rels_one_sheet.xlsx", "which another relationship reaches already (as the worksheet)"},
        BadFile{"bad_two_sheets_one_rel.xlsx", "gives a second sheet the part"},
        BadFile{"bad_table_to_strings.xlsx", "is a table relationship, but its target"},
        // Entries the application numbers or writes anew.
        BadFile{"bad_alternate_cell_formats.xlsx", "alternative content among the cellXfs"},
        BadFile{"bad_alternate_strings.xlsx", "alternative content among their entries"},
        BadFile{"bad_run_element.xlsx", "text run holding the element \"ext:note\""},
        BadFile{"no_such_file.xlsx", "could not be found"}),
    [](const testing::TestParamInfo<BadFile>& file) {
      // gtest test names may hold only letters, digits and underscores, so every other character
      // becomes '_'. For example, "bad_crc.xlsx" becomes "bad_crc_xlsx".
      std::string name = file.param.name;
      for (char& ch : name) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127, which a plain char
        // may hold as negative values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The name says nothing: a zip workbook saved as ".xls" (the table
// editor's habit) opens as a zip workbook.
TEST(FormatByContentTest, ZipWorkbookUnderAnXlsName) {
  fixtures::TempFolder folder;
  // The copy keeps the zip content but carries a legacy extension, so any choice of reader made by
  // extension would route it to the .xls path.
  test::CopyFile(Fixture("valid_minimal.xlsx"), folder / "table.xls");
  ole::Variant workbook = test::OpenWorkbook(folder / "table.xls");
  // Reading the fixture's A1 text proves the workbook was parsed as a zip package, not merely
  // accepted.
  EXPECT_EQ(test::CellAt(workbook, 1, 1, 1).Get("Value").ToString(), u"only");
}

}  // namespace
}  // namespace sheet
