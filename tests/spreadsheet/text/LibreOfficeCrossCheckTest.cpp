// Checks a sample of the formatter's expected texts against a spreadsheet
// that is not ours: LibreOffice shows each value of a generated workbook in
// its format code, and both must agree with the text Excel shows.
//
// Where LibreOffice and Excel are known to differ, Excel is what the
// formatter follows, and those cases stay out of this sample (they are
// covered in NumberFormatterTest): General in a standard-width column
// (LibreOffice writes every digit), the 1900 system's day 0 and its
// 29 February (LibreOffice counts from 1899-12-30), negative dates (a row of
// "#" in Excel), seconds rounded rather than cut, "-0.00" for a small
// negative value, the point of "#.##" that Excel keeps for a whole number,
// the sign in sections chosen by a condition, the case of "am/pm", "y" and
// "yyy" as years, and fractions of a second after elapsed seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NumberFormatter.h"
#include "TextTestSupport.h"

namespace sheet {
namespace {

namespace fs = std::filesystem;
using testing::U16;
using testing::U8;
using ShownCase = testing::FormatCase;

const ShownCase kSample1900[] = {
    {1234.5, "0", "1235"},
    {2.675, "0.00", "2.68"},
    {0.5, "#.00", ".50"},
    {12.5, ".00", "12.50"},
    {1.5, "?.??", "1.5 "},
    {12, "???", " 12"},
    {12345678, "000-00-0000", "012-34-5678"},
    {5551234567, "(###) ###-####", "(555) 123-4567"},
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {0, "#,##0", "0"},
    {1234567, "#,##0,,\"M\"", "1M"},
    {123456789, "#,##0.0,,\"M\"", "123.5M"},
    {0.256, "0.00%", "25.60%"},
    {-0.05, "0%", "-5%"},
    {12345, "0.00E+00", "1.23E+04"},
    {0.000123, "0.00E+00", "1.23E-04"},
    {1234567, "##0.0E+0", "1.2E+6"},
    {1.5, "# ?/?", "1 1/2"},
    {0.5, "# ?/?", " 1/2"},
    {5, "# ?/?", "5    "},
    {3.14159, "# ?\?/??", "3 14/99"},
    {0.25, "# ?\?/??", "  1/4 "},
    {-1.25, "# ?/?", "-1 1/4"},
    {2.3, "# ?/8", "2 2/8"},
    {0.37, "# ?/100", " 37/100"},
    {-5, "0.00;[Red]-0.00", "-5.00"},
    {-5, "0;(0)", "(5)"},
    {0, "0;-0;\"zero\"", "zero"},
    {5, "\"Total: \"0", "Total: 5"},
    {5, "0\\ \\k\\g", "5 kg"},
    {-1234.5, "$#,##0.00_);($#,##0.00)", "($1,234.50)"},
    {1234.5, "$#,##0.00_);($#,##0.00)", "$1,234.50 "},
    {-5, "$#,##0", "-$5"},
    {150, "[>=100]\"big\";[<0]\"neg\";0", "big"},
    {5551234567, "[<=9999999]###-####;(###) ###-####", "(555) 123-4567"},
    {1234, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " 1,234 "},
    {-1234, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " (1,234)"},
    {0, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", " $-   "},
    {12345678901, "General", "12345678901"},
    {0.5, "General", "0.5"},
    {45000, "yyyy-mm-dd", "2023-03-15"},
    {45000, "m/d/yyyy", "3/15/2023"},
    {45000, "mmm d, yyyy", "Mar 15, 2023"},
    {45000, "dddd, mmmm dd, yyyy", "Wednesday, March 15, 2023"},
    {45000, "d-mmm-yy", "15-Mar-23"},
    {45000.5, "yyyy-mm-dd hh:mm:ss", "2023-03-15 12:00:00"},
    {45000.75, "m/d/yyyy h:mm", "3/15/2023 18:00"},
    {0.375, "hh:mm AM/PM", "09:00 AM"},
    {0.8, "h:mm:ss AM/PM", "7:12:00 PM"},
    {1.5, "[h]:mm", "36:00"},
    {0.0625, "[mm]:ss", "90:00"},
    {0.5000142824, "hh:mm:ss.00", "12:00:01.23"},
    {61, "yyyy-mm-dd ddd", "1900-03-01 Thu"},
    {36526, "yyyy-mm-dd", "2000-01-01"},
    {2958465, "yyyy-mm-dd", "9999-12-31"},
    {0.4375, "h:mm", "10:30"},
    {1.55, "mm:ss.0", "12:00.0"},
};

const ShownCase kSample1904[] = {
    {0, "yyyy-mm-dd ddd", "1904-01-01 Fri"},
    {45000, "yyyy-mm-dd", "2027-03-16"},
    {45000.25, "m/d/yyyy h:mm", "3/16/2027 6:00"},
};

constexpr const char* kOffice = "/usr/bin/soffice";
constexpr const char* kPython = "/usr/bin/python3";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// One CSV field a line, as LibreOffice writes a one-column sheet.
std::vector<std::string> ReadColumn(const fs::path& csv) {
  std::vector<std::string> values;
  std::ifstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      std::string unquoted;
      for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        unquoted.push_back(line[i]);
        if (line[i] == '"') ++i;  // a quote is written twice inside
      }
      line = unquoted;
    }
    values.push_back(line);
  }
  return values;
}

class LibreOfficeCrossCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kOffice)) GTEST_SKIP() << "LibreOffice is not installed (tools/install-deps)";
    const char* source = std::getenv("FENNICK_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest";
    script_ = fs::path(source) / "tests/spreadsheet/text/make_format_workbook.py";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "fennick-lo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  void WriteWorkbook(const std::string& name, const ShownCase* begin, const ShownCase* end,
                     bool date1904) {
    const fs::path cases = dir_ / (name + ".tsv");
    {
      std::ofstream out(cases);
      for (const ShownCase* c = begin; c != end; ++c) {
        char value[40];
        std::snprintf(value, sizeof value, "%.17g", c->value);
        out << value << '\t' << c->code << '\n';
      }
    }
    const std::string command = std::string(kPython) + " " + Quoted(script_) + " " + Quoted(cases) +
                                " " + Quoted(dir_ / (name + ".xlsx")) + (date1904 ? " --1904" : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Both workbooks in one run: LibreOffice's start is the slow part.
  void ConvertToCsv() {
    const std::string profile = "file://" + (dir_ / "profile").string();
    const std::string command =
        std::string(kOffice) + " -env:UserInstallation=" + profile +
        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true'" +
        " --outdir " + Quoted(dir_) + " " + Quoted(dir_ / "dates1900.xlsx") + " " +
        Quoted(dir_ / "dates1904.xlsx") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  void ExpectAgreement(const std::string& name, const ShownCase* begin, const ShownCase* end,
                       bool date1904) {
    const std::vector<std::string> shown = ReadColumn(dir_ / (name + ".csv"));
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(end - begin)) << name;
    for (const ShownCase* c = begin; c != end; ++c) {
      const std::string& office = shown[static_cast<std::size_t>(c - begin)];
      EXPECT_EQ(office, c->expected) << "LibreOffice, " << c->value << " in " << c->code;
      EXPECT_EQ(U8(FormatNumber(c->value, U16(c->code), date1904)), c->expected)
          << "ours, " << c->value << " in " << c->code;
    }
  }

  fs::path script_;
  fs::path dir_;
};

TEST_F(LibreOfficeCrossCheck, ShowsTheSameTexts) {
  WriteWorkbook("dates1900", std::begin(kSample1900), std::end(kSample1900), false);
  WriteWorkbook("dates1904", std::begin(kSample1904), std::end(kSample1904), true);
  ConvertToCsv();
  ExpectAgreement("dates1900", std::begin(kSample1900), std::end(kSample1900), false);
  ExpectAgreement("dates1904", std::begin(kSample1904), std::end(kSample1904), true);
}

}  // namespace
}  // namespace sheet
