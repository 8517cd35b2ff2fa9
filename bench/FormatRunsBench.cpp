// One workbook file through the engine whose one cell holds "cat " 400 or
// 4 000 times, the table row replacing "cat" by "dog": once copying every
// format of the replace-with cell onto each match, once without formats.
// Reports the time of ProcessFile (open, replace, save) and the growth of
// the process's peak resident memory during it.
//
// The workbooks are made once per process by make_format_run_workbooks.py;
// every iteration works on a fresh copy (the copying is not timed).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ExcelModule.h"
#include "MSExcelFennick.h"
#include "automation/ComInit.h"
#include "EngineBenchFolder.h"

namespace {

constexpr std::uint32_t kEveryFormat =
    ffHighlight | ffFontName | ffFontSize | ffFontColor | ffBold | ffItalic | ffUnderline;

// The workbooks, made once per process.
class BenchFiles {
 public:
  static BenchFiles& Get() {
    static BenchFiles files;
    return files;
  }
  std::string Table() const { return (folder_.Originals() / "table.xlsx").string(); }
  std::string FreshCopy(std::int64_t matches) const {
    return folder_.FreshCopy("cats" + std::to_string(matches) + ".xlsx");
  }

 private:
  BenchFiles() : folder_("make_format_run_workbooks.py", "400 4000") {}

  bench::EngineBenchFolder folder_;
};

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// Lets the peak start again from what the process holds now.
void ResetPeak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Arguments: the matches in the cell, and 1 to copy every format.
void FormatRun(benchmark::State& state) {
  ole::ComScope automation;
  BenchFiles& files = BenchFiles::Get();
  const std::int64_t matches = state.range(0);
  const std::uint32_t formats = state.range(1) != 0 ? kEveryFormat : 0;
  double peakMegabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = files.FreshCopy(matches);
    TMSExcelFennick engine(nullptr, false, "[N].[E]", sfNoBackup, formats);
    if (!engine.OpenTable(files.Table()) || !engine.CheckTable() || !engine.StartExcel()) {
      state.SkipWithError("the engine did not start");
      return;
    }
    ResetPeak();
    const long before = StatusKilobytes("VmRSS");
    state.ResumeTiming();
    const std::int32_t result = engine.ProcessFile(copy);
    state.PauseTiming();
    peakMegabytes = std::max(peakMegabytes, static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024);
    if (result != rcSuccess || engine.FReplaceCount != matches) {
      state.SkipWithError("the cell was not replaced");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMegabytes;
}

}  // namespace

BENCHMARK(FormatRun)
    ->ArgNames({"matches", "formats"})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
