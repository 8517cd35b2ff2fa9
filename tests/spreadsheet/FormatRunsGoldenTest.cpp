// Formats written over characters, compared byte for byte with the package
// parts an earlier, quadratic implementation wrote for the same calls (kept
// under tests/spreadsheet/golden/format_runs, see the README there).  The
// runs are now edited in place and the cell's string stored once; what the
// file says must not change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "package/ZipArchive.h"

namespace sheet {
namespace {

namespace fs = std::filesystem;
using test::CellAt;

using test::I;
// Packs the channels into one integer as red + green * 256 + blue * 65536, so Rgb(255, 0, 0) is
// 255 and Rgb(255, 255, 0) is 65535; a channel above 255 would spill into the next one, so callers
// keep each in 0..255.
ole::Variant Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return ole::Variant(static_cast<std::int32_t>(red + green * 256 + blue * 65536));
}

// Wraps the open workbook and reaches every cell through sheet index 1, so each case's steps only
// name a row, a column and a character span.
struct Book {
  ole::Variant workbook;

  ole::Variant Cell(int row, int column) const { return CellAt(workbook, 1, row, column); }
  // Goes through FormulaR1C1 with plain text, which replaces the cell's content; Font calls made
  // later on the same cell format spans of this new text.
  void Write(int row, int column, const std::u16string& text) const {
    Cell(row, column).Put("FormulaR1C1", ole::Variant(text));
  }
  // Characters takes a 1-based start and a length, so Font(r, c, 9, 3) is characters 9 to 11; a
  // Put on the returned font formats only that span.
  ole::Variant Font(int row, int column, int start, int length) const {
    return Cell(row, column).Call("Characters", {I(start), I(length)}).Get("Font");
  }
  // What the replace step writes for one match with every format bit set,
  // in its order.
  void AllBits(int row, int column, int start, int length) const {
    // The font is fetched once and reused for all six properties, so every Put goes to the same
    // span in the order listed.
    const ole::Variant font = Font(row, column, start, length);
    font.Put("Bold", ole::Variant(true));
    font.Put("Color", Rgb(255, 0, 0));
    font.Put("Size", ole::Variant(14.0));
    font.Put("Name", ole::Variant(u"Courier New"));
    font.Put("UnderLine", I(2));
    font.Put("Italic", ole::Variant(true));
    // Interior is taken from the whole cell, not from the span, so every match on a cell sets the
    // same fill again.
    Cell(row, column).Get("Interior").Put("Color", Rgb(255, 255, 0));
  }
};

// The name serves both as the test's display name and as the folder of expected parts, and the
// steps run on the opened fixture before the save.
struct GoldenCase {
  const char* name;
  const char* fixture;
  std::function<void(const Book&)> steps;
};

// Concatenates text the given number of times; zero or a negative count gives an empty string, and
// ("dog ", 2) gives "dog dog ".
std::u16string Repeated(std::u16string_view text, int times) {
  std::u16string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Each name must be unique and made only of letters, digits and underscores, since it becomes both
// a gtest parameter name and a folder name.
const GoldenCase kCases[] = {
    {"two_cells_all_bits", "format_runs.xlsx",
     [](const Book& book) {
       book.Write(1, 1, u"dog and dog");
       book.AllBits(1, 1, 1, 3);
       // In "dog and dog", "dog and " is eight characters, so the second "dog" starts at character
       // 9.
       book.AllBits(1, 1, 9, 3);
       book.Write(1, 2, u"second dog");
       // In "second dog", "second " is seven characters, so "dog" starts at character 8.
       book.AllBits(1, 2, 8, 3);
     }},
    {"forty_matches", "format_runs.xlsx",
     [](const Book& book) {
       book.Write(2, 1, Repeated(u"dog ", 40));
       // Each "dog " is four characters, so match k, counting from 0, begins at 1 + 4k: 1, 5, 9
       // and so on up to 157, and the forty spans never overlap.
       for (int match = 0; match < 40; ++match) book.AllBits(2, 1, 1 + 4 * match, 3);
     }},
    {"rich_text_across_runs", "format_runs.xlsx",
     [](const Book& book) {
       book.Font(3, 1, 3, 4).Put("Bold", ole::Variant(true));  // "e bi": plain into bold
       book.Font(3, 1, 6, 5).Put("Color", Rgb(0, 0, 255));     // "g ca": bold into italic
       book.Font(3, 1, 9, 3).Put("Italic", ole::Variant(false));
       book.Font(3, 1, 1, 15).Put("Size", ole::Variant(9.0));  // the whole text as a span
     }},
    {"inline_string", "format_runs.xlsx",
     [](const Book& book) {
       book.AllBits(4, 1, 11, 3);
       book.Font(4, 1, 1, 2).Put("UnderLine", I(-4119));
     }},
    {"surrogate_pairs", "format_runs.xlsx",
     [](const Book& book) {
       book.Font(5, 1, 2, 1).Put("Bold", ole::Variant(true));  // ends inside a pair
       book.Font(5, 1, 6, 2).Put("Italic", ole::Variant(true));  // begins inside one
       book.Font(5, 1, 9, 3).Put("Name", ole::Variant(u"Arial"));
     }},
    {"number_and_formula_cells", "format_runs.xlsx",
     [](const Book& book) {
       book.Font(6, 1, 1, 1).Put("Size", ole::Variant(20.0));
       book.Font(9, 1, 1, 2).Put("Bold", ole::Variant(true));
     }},
    {"string_shared_by_two_cells", "format_runs.xlsx",
     [](const Book& book) { book.AllBits(7, 1, 8, 3); }},
    {"cells_visited_in_turn", "format_runs.xlsx",
     [](const Book& book) {
       // Alternates between A1 and B1, so each cell's runs are edited again after the other cell
       // has been written to.
       book.Font(1, 1, 1, 3).Put("Bold", ole::Variant(true));
       book.Font(1, 2, 1, 6).Put("Italic", ole::Variant(true));
       book.Font(1, 1, 5, 3).Put("UnderLine", I(2));
       book.Cell(1, 1).Get("Font").Put("Color", Rgb(0, 128, 0));  // the whole rich cell
       book.Font(1, 1, 2, 2).Put("Name", ole::Variant(u"Arial"));
       book.Font(1, 2, 8, 3).Put("Bold", ole::Variant(true));
     }},
    {"span_edges", "format_runs.xlsx",
     [](const Book& book) {
       book.Font(1, 1, 3, 0).Put("Bold", ole::Variant(true));   // empty
       book.Font(1, 1, 40, 2).Put("Bold", ole::Variant(true));  // beyond the text
       book.Font(1, 1, 1, 3).Put("Bold", ole::Variant(true));
       book.Font(1, 1, 4, 3).Put("Bold", ole::Variant(true));  // next to an equal run
       book.Font(1, 1, 10, 99).Put("Italic", ole::Variant(true));  // past the end
       // Only a start is passed, and the length is left to what Characters does without one.
       book.Cell(1, 2).Call("Characters", {I(3)}).Get("Font").Put("Size", ole::Variant(8.0));
       // Clears bold over characters 1 to 11, across the runs that the earlier steps set.
       book.Font(1, 1, 1, 11).Put("Bold", ole::Variant(false));
     }},
    {"writes_between_formats", "format_runs.xlsx",
     [](const Book& book) {
       book.AllBits(1, 1, 1, 3);
       // A1 is rewritten after it was formatted; the stored parts fix what the save keeps of the
       // earlier runs.
       book.Write(1, 1, u"plain again");
       book.AllBits(1, 2, 1, 6);
       book.Write(1, 3, u"a new cell");
       book.Write(8, 1, u"second dog");  // the text of B1 before its runs
       book.AllBits(1, 1, 7, 5);
       book.Write(8, 2, u"last");
     }},
    {"prefixed_inline_strings", "prefixed.xlsx",
     [](const Book& book) {
       book.AllBits(1, 1, 1, 3);
       book.Font(1, 3, 3, 4).Put("Italic", ole::Variant(true));  // across its two runs
     }},
};

// Builds the expectation path from the source-root environment variable; when it is unset the path
// begins at "/tests", from the filesystem root.
std::string Source(const std::string& relative) {
  const char* root = std::getenv("FENNICK_SOURCE_DIR");
  return std::string(root ? root : "") + "/tests/spreadsheet/golden/format_runs/" + relative;
}

// Every entry of a package by name.
std::map<std::string, std::string> Entries(const std::string& path) {
  // The archive is read over the whole file's bytes, and each entry's contents are keyed by its
  // name, so a repeated name keeps only the last entry read.
  const ZipArchive archive(std::make_shared<const std::string>(fixtures::ReadBytes(path)));
  std::map<std::string, std::string> entries;
  for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
    entries[archive.Entries()[i].name] = archive.Read(i);
  }
  return entries;
}

// The parts the save changed or added.
std::map<std::string, std::string> ChangedParts(const std::string& before, const std::string& after) {
  // Only names present after the save are looked at, so a part that the save removed is not
  // reported.
  const auto old = Entries(before);
  std::map<std::string, std::string> changed;
  for (auto& [name, bytes] : Entries(after)) {
    const auto found = old.find(name);
    // The bytes are moved out of the map returned by Entries(after), which is a temporary that
    // lives only for the loop.
    if (found == old.end() || found->second != bytes) changed.emplace(name, std::move(bytes));
  }
  return changed;
}

// Paths are made relative to the folder and use forward slashes, so they compare equal to package
// entry names such as "xl/worksheets/sheet1.xml"; a missing folder gives an empty set.
std::set<std::string> StoredParts(const std::string& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

class FormatRunsGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FormatRunsGolden, WritesTheSamePartsAsBefore) {
  const GoldenCase& c = GetParam();
  fixtures::TempFolder folder;
  const std::string input = test::Fixture(c.fixture);
  const Book book{test::OpenWorkbook(input)};
  // All of a case's steps run before the save, so only the final state of the workbook reaches the
  // file.
  c.steps(book);
  const std::string saved = folder / "saved.xlsx";
  // A copy is written and the fixture stays as it was, so input remains the baseline that
  // ChangedParts compares against.
  book.workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const auto changed = ChangedParts(input, saved);
  const std::string expected = Source(c.name);

  // FENNICK_CAPTURE_GOLDEN=1 stores what this build writes as the expectation.
  if (const char* capture = std::getenv("FENNICK_CAPTURE_GOLDEN"); capture && *capture == '1') {
    // The old expectation is removed first, so a part that no longer changes does not stay behind
    // in the folder.
    fs::remove_all(expected);
    for (const auto& [name, bytes] : changed) {
      fs::create_directories(fs::path(expected + "/" + name).parent_path());
      // Written in binary mode, so the bytes are stored unaltered.
      std::ofstream(expected + "/" + name, std::ios::binary) << bytes;
    }
    // The case is skipped rather than passed, because nothing is compared while capturing.
    GTEST_SKIP() << "captured into " << expected;
  }

  std::set<std::string> names;
  for (const auto& [name, bytes] : changed) names.insert(name);
  // The part names are checked first and fatally, so a missing or extra part stops the test before
  // any byte comparison.
  ASSERT_EQ(names, StoredParts(expected)) << "the parts the save changed";
  for (const auto& [name, bytes] : changed) {
    // Each part is compared whole, and its name is printed so that a failure points to the part
    // that differs.
    EXPECT_EQ(bytes, fixtures::ReadBytes(expected + "/" + name)) << name;
  }
}

// The generator names each instance after its case, for example
// Cases/FormatRunsGolden.WritesTheSamePartsAsBefore/forty_matches.
INSTANTIATE_TEST_SUITE_P(Cases, FormatRunsGolden, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace sheet
