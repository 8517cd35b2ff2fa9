// What a save writes for each target name and each format the workbook has.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "legacy/SaveFormat.h"

namespace sheet {
namespace {

struct SaveCase {
  const char* name;
  const char* target;
  std::optional<FileFormat> own;
  FileFormat written;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class FormatForSaveTest : public testing::TestWithParam<SaveCase> {};

TEST_P(FormatForSaveTest, FollowsTheNameWithoutLosingWhatTheWorkbookHolds) {
  EXPECT_EQ(FormatForSave(GetParam().target, GetParam().own), GetParam().written);
}

constexpr auto kZip = FileFormat::ZipPackage;
constexpr auto kLegacy = FileFormat::LegacyBinary;

INSTANTIATE_TEST_SUITE_P(
    Names, FormatForSaveTest,
    testing::Values(
        // A new table named .xls is a binary workbook; a package named .xls
        // stays a package.
        SaveCase{"NewTableNamedXls", "/tmp/Translation_Table1.xls", std::nullopt, kLegacy},
        SaveCase{"PackageNamedXlsStaysAPackage", "/d/table.xls", kZip, kZip},
        SaveCase{"LegacyStaysLegacy", "/d/old.xls", kLegacy, kLegacy},
        SaveCase{"NameInCapitals", "/d/OLD.XLS", kLegacy, kLegacy},
        SaveCase{"NewTemplateNamedXlt", "/d/template.xlt", std::nullopt, kLegacy},
        // The package names always give a package.
        SaveCase{"LegacyNamedXlsxBecomesAPackage", "/d/old.xlsx", kLegacy, kZip},
        SaveCase{"NewNamedXlsm", "/d/new.XLSM", std::nullopt, kZip},
        SaveCase{"PackageNamedXltx", "/d/book.xltx", kZip, kZip},
        // Any other name keeps the workbook's own format.
        SaveCase{"LegacyBackupName", "/d/old.xls.bak", kLegacy, kLegacy},
        SaveCase{"PackageBackupName", "/d/book.bak", kZip, kZip},
        SaveCase{"LegacyWithoutExtension", "/d/no_extension", kLegacy, kLegacy},
        SaveCase{"NewWithoutExtension", "/d/no_extension", std::nullopt, kZip},
        // The extension is the file name's, not a folder's.
        SaveCase{"PackageInAFolderNamedXls", "/d/folder.xls/book", kZip, kZip},
        SaveCase{"LegacyInAFolderNamedXlsx", "/d/folder.xlsx/book", kLegacy, kLegacy}),
    [](const testing::TestParamInfo<SaveCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace sheet
