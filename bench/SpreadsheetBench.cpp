// The spreadsheet application on a workbook of 100 000 text and number
// cells with 5 000 distinct strings: opening it, saving a copy (unchanged,
// and after one edit, which rewrites the sheet and the shared strings), and
// searching it; beside the floor, a plain unzip and rezip of the same
// package with libzip.  openpyxl_bench.py times openpyxl on the same file.
// A workbook of 20 000 cells takes the search of a whole translation table:
// one search until it wraps for each of 200 rows.
#include <benchmark/benchmark.h>

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/Variant.h"
#include "package/FileIo.h"
#include "package/ZipArchive.h"
#include "server/ClassFactory.h"
#include "server/ClassIds.h"

namespace {

// The workbook, generated once into a folder of the run's own.
class BenchFiles {
 public:
  BenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fennick-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    workbook_ = Generate("bench.xlsx", kRows);
    smallWorkbook_ = Generate("small.xlsx", kSmallRows);
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Workbook() const { return workbook_; }
  const std::string& SmallWorkbook() const { return smallWorkbook_; }
  std::string Copy() const { return folder_ + "/copy.xlsx"; }

  static constexpr int kColumns = 10;
  static constexpr int kRows = 10'000;
  static constexpr int kSmallRows = 2'000;

 private:
  std::string Generate(const std::string& name, int rows) const {
    const std::string path = folder_ + "/" + name;
    const std::string command = "/usr/bin/python3 " FENNICK_BENCH_SOURCE_DIR "/make_bench_workbook.py '" +
                                path + "' " + std::to_string(rows);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the workbook generator failed");
    return path;
  }

  std::string folder_;
  std::string workbook_;
  std::string smallWorkbook_;
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

ole::Variant NewApplication() {
  ole::DispatchPtr application;
  sheet::CreateClassObject(sheet::kApplicationClassId, application);
  return ole::Variant(application);
}

ole::Variant I(std::int32_t value) { return ole::Variant(value); }

void BM_Open(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  const ole::Variant path = ole::Variant::FromAnsi(Files().Workbook());
  for (auto _ : state) {
    ole::Variant workbook = workbooks.Call("Add", {path});
    workbook.Call("Close", {ole::Variant(false)});
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_OpenAndSaveCopy(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  const ole::Variant path = ole::Variant::FromAnsi(Files().Workbook());
  const ole::Variant copy = ole::Variant::FromAnsi(Files().Copy());
  for (auto _ : state) {
    ole::Variant workbook = workbooks.Call("Add", {path});
    workbook.Call("SaveCopyAs", {copy});
    workbook.Call("Close", {ole::Variant(false)});
  }
}
BENCHMARK(BM_OpenAndSaveCopy)->Unit(benchmark::kMillisecond);

// The search step's loop over one sheet: every cell that holds the text,
// until the search comes back to the top.
int FindAll(const ole::Variant& cells, const std::u16string& what, bool matchCase = false) {
  int found = 0;
  int row = 1, column = 1;
  for (;;) {
    const ole::Variant cell = cells.Call(
        "Find", {ole::Variant(what), cells.Get("Item", {I(row), I(column)}), I(-4163), I(2), I(1), I(1),
                 ole::Variant(matchCase), ole::Variant(false)});
    if (!cell.IsDispatch()) break;
    const int r = cell.Get("Row").ToInt32();
    const int c = cell.Get("Column").ToInt32();
    if (r < row || (r == row && c <= column)) break;
    ++found;
    row = r;
    column = c;
  }
  return found;
}

// A workbook opened, searched for every text of `table`, one cell edited
// (which makes the save write the sheet and the shared strings again) and
// saved as a copy.
void OpenSearchEditAndSaveCopy(const ole::Variant& workbooks, const std::string& path,
                               const std::vector<std::u16string>& table) {
  ole::Variant workbook = workbooks.Call("Add", {ole::Variant::FromAnsi(path)});
  const ole::Variant cells = workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells");
  int found = 0;
  for (const std::u16string& what : table) found += FindAll(cells, what);
  benchmark::DoNotOptimize(found);
  cells.Get("Item", {I(1000), I(1)}).Put("FormulaR1C1", ole::Variant(u"an edited text"));
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(Files().Copy())});
  workbook.Call("Close", {ole::Variant(false)});
}

void BM_OpenEditAndSaveCopy(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  for (auto _ : state) OpenSearchEditAndSaveCopy(workbooks, Files().Workbook(), {});
}
BENCHMARK(BM_OpenEditAndSaveCopy)->Unit(benchmark::kMillisecond);

ole::Variant FirstSheetCells(const std::string& path) {
  const ole::Variant workbook = NewApplication().Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(path)});
  return workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells");
}

// The time of one pass over the sheet and of one cell in it: every search
// until the wrap visits each cell once.
void CountPasses(benchmark::State& state, int passesPerIteration, int cellsPerPass) {
  using benchmark::Counter;
  state.counters["pass"] = Counter(passesPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["cell"] = Counter(static_cast<double>(passesPerIteration) * cellsPerPass,
                                   Counter::kIsIterationInvariantRate | Counter::kInvert);
}

constexpr int kCells = BenchFiles::kRows * BenchFiles::kColumns;
constexpr int kSmallCells = BenchFiles::kSmallRows * BenchFiles::kColumns;

// The text with the case of its ASCII letters turned round.
std::u16string CaseTurned(std::u16string text) {
  for (char16_t& unit : text) {
    if (unit >= u'a' && unit <= u'z') {
      unit = static_cast<char16_t>(unit - u'a' + u'A');
    } else if (unit >= u'A' && unit <= u'Z') {
      unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  return text;
}

// One search until the wrap for each iteration over the 100 000 cells.  A
// sheet passes over the cells that the same search found clear a moment
// ago, so every other pass searches for the text in the other case: a
// search of its own that finds the same cells at the same cost.
void SearchTheLargeSheet(benchmark::State& state, const std::u16string& what, bool matchCase = false) {
  const ole::Variant cells = FirstSheetCells(Files().Workbook());
  const std::u16string texts[2] = {what, CaseTurned(what)};
  std::size_t pass = 0;
  int found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = FindAll(cells, texts[pass++ % 2], matchCase));
  state.counters["matches"] = found;
  CountPasses(state, 1, kCells);
}

void BM_FindEveryMatch(benchmark::State& state) { SearchTheLargeSheet(state, u"kaka*North"); }
BENCHMARK(BM_FindEveryMatch)->Unit(benchmark::kMillisecond);

// A search that matches nothing reads every cell once.
void BM_FindNothing(benchmark::State& state) { SearchTheLargeSheet(state, u"no such text"); }
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond);

// The same with regard to case.
void BM_FindNothingMatchCase(benchmark::State& state) { SearchTheLargeSheet(state, u"no such text", true); }
BENCHMARK(BM_FindNothingMatchCase)->Unit(benchmark::kMillisecond);

// A literal that no text holds but whose units most texts hold: the
// matcher, not the units' signature, turns each text down.
void BM_FindNothingWithCommonUnits(benchmark::State& state) { SearchTheLargeSheet(state, u"a a"); }
BENCHMARK(BM_FindNothingWithCommonUnits)->Unit(benchmark::kMillisecond);

// A literal that a few cells hold: the whole text of one of the strings.
void BM_FindAFewLiterals(benchmark::State& state) {
  const ole::Variant cell = FirstSheetCells(Files().Workbook()).Get("Item", {I(BenchFiles::kRows / 2), I(1)});
  SearchTheLargeSheet(state, cell.Get("Text").ToString());
}
BENCHMARK(BM_FindAFewLiterals)->Unit(benchmark::kMillisecond);

// A translation table of 200 rows for the workbook of 20 000 cells: the
// first words of texts of the sheet, so that most rows match a few cells.
constexpr int kTableRows = 200;
std::vector<std::u16string> TableFor(const ole::Variant& cells) {
  std::vector<std::u16string> table;
  for (int row = 1; row <= kTableRows; ++row) {
    const std::u16string text = cells.Get("Item", {I(row), I(1)}).Get("Text").ToString();
    table.push_back(text.substr(0, text.find(u' ')));
  }
  return table;
}

// For each row of the table one search until the wrap, without writes.
void BM_FindTableOf200Rows(benchmark::State& state) {
  const ole::Variant cells = FirstSheetCells(Files().SmallWorkbook());
  const std::vector<std::u16string> table = TableFor(cells);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::u16string& what : table) found += FindAll(cells, what);
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = found;
  CountPasses(state, kTableRows, kSmallCells);
}
BENCHMARK(BM_FindTableOf200Rows)->Unit(benchmark::kMillisecond);

// What one workbook of a run costs (open, search the whole table, write,
// save), beside the same without the search.
void BM_OpenSearchTableEditAndSaveCopySmall(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  const std::vector<std::u16string> table = TableFor(FirstSheetCells(Files().SmallWorkbook()));
  for (auto _ : state) OpenSearchEditAndSaveCopy(workbooks, Files().SmallWorkbook(), table);
}
BENCHMARK(BM_OpenSearchTableEditAndSaveCopySmall)->Unit(benchmark::kMillisecond);

void BM_OpenEditAndSaveCopySmall(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  for (auto _ : state) OpenSearchEditAndSaveCopy(workbooks, Files().SmallWorkbook(), {});
}
BENCHMARK(BM_OpenEditAndSaveCopySmall)->Unit(benchmark::kMillisecond);

// The first search of a sheet reads every cell's text; later ones find the
// texts kept.  Beside BM_Open, this is what the first search costs.
void BM_OpenAndFindOnce(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  const ole::Variant path = ole::Variant::FromAnsi(Files().Workbook());
  for (auto _ : state) {
    ole::Variant workbook = workbooks.Call("Add", {path});
    benchmark::DoNotOptimize(FindAll(workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells"), u"no such text"));
    workbook.Call("Close", {ole::Variant(false)});
  }
}
BENCHMARK(BM_OpenAndFindOnce)->Unit(benchmark::kMillisecond);

// The floor: the package read into memory, every entry inflated, and a new
// package deflated from them and written, with libzip alone.
void BM_LibzipUnzipAndRezip(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = sheet::ReadWholeFile(Files().Workbook());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &error);
    zip_t* in = zip_open_from_source(source, ZIP_RDONLY, &error);
    int code = 0;
    zip_t* out = zip_open(Files().Copy().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    std::vector<std::string> contents(static_cast<std::size_t>(zip_get_num_entries(in, 0)));
    for (zip_uint64_t i = 0; i < contents.size(); ++i) {
      zip_stat_t st;
      zip_stat_index(in, i, 0, &st);
      contents[i].resize(st.size);
      zip_file_t* file = zip_fopen_index(in, i, 0);
      zip_fread(file, contents[i].data(), st.size);
      zip_fclose(file);
      zip_source_t* entry = zip_source_buffer(out, contents[i].data(), contents[i].size(), 0);
      const zip_int64_t added = zip_file_add(out, st.name, entry, ZIP_FL_ENC_UTF_8);
      // The level the application writes changed parts with.
      zip_set_file_compression(out, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE,
                               sheet::CompressionLevelFor(contents[i].size()));
    }
    zip_close(out);
    zip_discard(in);
    zip_error_fini(&error);
  }
}
BENCHMARK(BM_LibzipUnzipAndRezip)->Unit(benchmark::kMillisecond);

}  // namespace
