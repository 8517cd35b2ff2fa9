// One translation table of 200 rows applied to 20 workbooks of 20 000 text
// cells each: through the engine, through an openpyxl script that does the
// same replacements for literal find texts (the peer a user would write),
// and as load plus save alone through the spreadsheet application (the
// floor, once unchanged and once with one cell written per workbook so that
// its sheet is written anew as in a real run).
//
// The workbooks are made once per process by make_replace_workbooks.py; every
// iteration works on fresh copies (the copying is not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExcelModule.h"
#include "MSExcelFennick.h"
#include "automation/ComInit.h"
#include "EngineBenchFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkbooks = 20;
constexpr int kCells = 20000;
constexpr int kRows = 200;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The generated workbooks, made once per process.
class BenchFiles {
 public:
  static BenchFiles& Get() {
    static BenchFiles files;
    return files;
  }

  fs::path Table() const { return folder_.Originals() / "table.xlsx"; }
  // Fresh copies of the workbooks in the work folder.
  std::vector<std::string> FreshCopies() const {
    std::vector<std::string> copies;
    for (int k = 1; k <= kWorkbooks; ++k) copies.push_back(folder_.FreshCopy(Name(k)));
    return copies;
  }

 private:
  BenchFiles()
      : folder_("make_replace_workbooks.py", std::to_string(kWorkbooks) + " " + std::to_string(kCells) + " " +
                                                 std::to_string(kRows)) {}
  static std::string Name(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "book%02d.xlsx", k);
    return name;
  }

  bench::EngineBenchFolder folder_;
};

void EngineRun(benchmark::State& state) {
  ole::ComScope automation;
  BenchFiles& files = BenchFiles::Get();
  std::int64_t replacements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> copies = files.FreshCopies();
    state.ResumeTiming();
    TMSExcelFennick engine(nullptr, false, "[N].[E]", sfNoBackup, 0);
    if (!engine.OpenTable(files.Table().string()) || !engine.CheckTable() || !engine.StartExcel()) {
      state.SkipWithError("the engine did not start");
      return;
    }
    replacements = 0;
    for (const std::string& copy : copies) {
      if (engine.ProcessFile(copy) != rcSuccess) {
        state.SkipWithError("a workbook was not replaced");
        return;
      }
      replacements += engine.FReplaceCount;
    }
  }
  state.counters["replacements"] = static_cast<double>(replacements);
}

// Opening and saving through the application, nothing else; with
// writeOneCell a cell of the first sheet is written before the save.
void LoadSave(benchmark::State& state, bool writeOneCell) {
  ole::ComScope automation;
  BenchFiles& files = BenchFiles::Get();
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> copies = files.FreshCopies();
    state.ResumeTiming();
    TExcelObject documents;
    for (const std::string& copy : copies) {
      documents.OpenFile(copy);
      if (writeOneCell) {
        documents.FWorkbook.Get("Worksheets").Get("Item", {std::int32_t{1}}).Get("Cells")
            .Get("Item", {std::int32_t{1}, std::int32_t{1}}).Put("FormulaR1C1", ole::Variant(u"x"));
      }
      documents.SaveCopyAndClose(copy);
    }
  }
}

void LoadSaveFloor(benchmark::State& state) { LoadSave(state, false); }
void LoadChangeSaveFloor(benchmark::State& state) { LoadSave(state, true); }

void OpenpyxlPeer(benchmark::State& state) {
  BenchFiles& files = BenchFiles::Get();
  for (auto _ : state) {
    const std::vector<std::string> copies = files.FreshCopies();
    std::string command = "/usr/bin/python3 " + Quoted(FENNICK_BENCH_SOURCE_DIR "/openpyxl_replace.py") + " " +
                          Quoted(files.Table().string());
    for (const std::string& copy : copies) command += " " + Quoted(copy);
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    long long replacements = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lld", &replacements) != 1 || ::pclose(pipe) != 0) {
      state.SkipWithError("the openpyxl script failed");
      return;
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    state.counters["replacements"] = static_cast<double>(replacements);
  }
}

}  // namespace

BENCHMARK(EngineRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LoadSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LoadChangeSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(OpenpyxlPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
