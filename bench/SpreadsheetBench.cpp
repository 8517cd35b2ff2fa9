// The spreadsheet application on a workbook of 100 000 text and number
// cells with 5 000 distinct strings: opening it, saving a copy (unchanged,
// and after one edit, which rewrites the sheet and the shared strings), and
// searching it; beside the floor, a plain unzip and rezip of the same
// package with libzip.  openpyxl_bench.py times openpyxl on the same file.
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
    workbook_ = folder_ + "/bench.xlsx";
    const std::string command =
        "/usr/bin/python3 " FENNICK_BENCH_SOURCE_DIR "/make_bench_workbook.py '" + workbook_ + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the workbook generator failed");
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Workbook() const { return workbook_; }
  std::string Copy() const { return folder_ + "/copy.xlsx"; }

 private:
  std::string folder_;
  std::string workbook_;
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

// One edit makes the save write the sheet and the shared strings again.
void BM_OpenEditAndSaveCopy(benchmark::State& state) {
  const ole::Variant workbooks = NewApplication().Get("Workbooks");
  const ole::Variant path = ole::Variant::FromAnsi(Files().Workbook());
  const ole::Variant copy = ole::Variant::FromAnsi(Files().Copy());
  for (auto _ : state) {
    ole::Variant workbook = workbooks.Call("Add", {path});
    workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells").Get("Item", {I(5000), I(1)})
        .Put("FormulaR1C1", ole::Variant(u"an edited text"));
    workbook.Call("SaveCopyAs", {copy});
    workbook.Call("Close", {ole::Variant(false)});
  }
}
BENCHMARK(BM_OpenEditAndSaveCopy)->Unit(benchmark::kMillisecond);

// The search step's loop over one sheet: every cell that holds the text,
// until the search comes back to the top.
int FindAll(const ole::Variant& cells, const std::u16string& what) {
  int found = 0;
  int row = 1, column = 1;
  for (;;) {
    const ole::Variant cell = cells.Call(
        "Find", {ole::Variant(what), cells.Get("Item", {I(row), I(column)}), I(-4163), I(2), I(1), I(1),
                 ole::Variant(false), ole::Variant(false)});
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

void BM_FindEveryMatch(benchmark::State& state) {
  const ole::Variant workbook = NewApplication().Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(Files().Workbook())});
  const ole::Variant cells = workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells");
  int found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = FindAll(cells, u"kaka*North"));
  state.counters["matches"] = found;
}
BENCHMARK(BM_FindEveryMatch)->Unit(benchmark::kMillisecond);

// A search that matches nothing reads every cell once.
void BM_FindNothing(benchmark::State& state) {
  const ole::Variant workbook = NewApplication().Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(Files().Workbook())});
  const ole::Variant cells = workbook.Get("Worksheets").Get("Item", {I(1)}).Get("Cells");
  for (auto _ : state) benchmark::DoNotOptimize(FindAll(cells, u"no such text"));
}
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond);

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
