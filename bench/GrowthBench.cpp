// How the engine grows with the table and with the workbook.
//
// TableGrowth: tables of 20, 200, 2 000 and 20 000 rows, each applied to 20
// workbooks of 20 000 text cells (make_replace_workbooks.py, about one cell
// in ten changed); each iteration also times the floor on the same files,
// opening them, writing one cell and saving them, and reports it beside the
// run with the run's multiple of it, in real time and, for a machine that
// others share, in the process's processor time too.
//
// CellGrowth: one sheet of 100 000, 1 000 000 and 4 000 000 text cells
// (make_big_workbook.py), which a table of two rows changes three texts in
// four of; opened, searched, replaced and saved by the engine in a child
// process, whose peak resident memory is reported beside the peak of only
// opening the workbook, writing one cell and saving it, with the processor
// time of each child beside its real time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExcelModule.h"
#include "MSExcelFennick.h"
#include "automation/ComInit.h"
#include "EngineBenchFolder.h"
#include "LoadSaveFloor.h"

namespace {

constexpr int kWorkbooks = 20;
constexpr int kCellsPerWorkbook = 20000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time this process has used, in seconds.
double ProcessSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Real and processor time of `work`.
struct Times {
  double real = 0;
  double processor = 0;
  Times& operator+=(const Times& other) {
    real += other.real;
    processor += other.processor;
    return *this;
  }
};
template <typename Work>
Times Timed(Work work) {
  const auto start = Clock::now();
  const double startProcessor = ProcessSeconds();
  work();
  return Times{SecondsSince(start), ProcessSeconds() - startProcessor};
}

// The generated files of one size, made the first time it is asked for.
template <typename Key>
bench::EngineBenchFolder& FolderOf(Key key, const std::string& script, const std::string& arguments) {
  static std::map<Key, std::unique_ptr<bench::EngineBenchFolder>> folders;
  std::unique_ptr<bench::EngineBenchFolder>& folder = folders[key];
  if (!folder) folder = std::make_unique<bench::EngineBenchFolder>(script, arguments);
  return *folder;
}

std::string BookName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "book%02d.xlsx", k);
  return name;
}

std::vector<std::string> FreshBooks(const bench::EngineBenchFolder& folder) {
  std::vector<std::string> copies;
  for (int k = 1; k <= kWorkbooks; ++k) copies.push_back(folder.FreshCopy(BookName(k)));
  return copies;
}

// The table over the workbooks; the replacements, or -1 when the engine
// failed.
std::int64_t ApplyTable(const std::string& table, const std::vector<std::string>& books) {
  TMSExcelFennick engine(nullptr, false, "[N].[E]", sfNoBackup, 0);
  if (!engine.OpenTable(table) || !engine.CheckTable() || !engine.StartExcel()) return -1;
  std::int64_t replacements = 0;
  for (const std::string& book : books) {
    if (engine.ProcessFile(book) != rcSuccess) return -1;
    replacements += engine.FReplaceCount;
  }
  return replacements;
}

// Argument: the table's rows.
void TableGrowth(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  bench::EngineBenchFolder& folder =
      FolderOf(rows, "make_replace_workbooks.py",
               std::to_string(kWorkbooks) + " " + std::to_string(kCellsPerWorkbook) + " " + std::to_string(rows));
  const std::string table = (folder.Originals() / "table.xlsx").string();
  ole::ComScope automation;
  Times runs;
  Times floors;
  std::int64_t replacements = 0;
  for (auto _ : state) {
    std::vector<std::string> books = FreshBooks(folder);
    const Times run = Timed([&] { replacements = ApplyTable(table, books); });
    if (replacements < 0) {
      state.SkipWithError("the engine did not replace the workbooks");
      return;
    }
    books = FreshBooks(folder);
    floors += Timed([&] { bench::OpenWriteOneCellSave(books); });
    runs += run;
    state.SetIterationTime(run.real);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floors.real * 1000 / iterations;
  state.counters["x_floor"] = runs.real / floors.real;
  state.counters["cpu_ms"] = runs.processor * 1000 / iterations;
  state.counters["floor_cpu_ms"] = floors.processor * 1000 / iterations;
  state.counters["x_floor_cpu"] = runs.processor / floors.processor;
  state.counters["replacements"] = static_cast<double>(replacements);
}

struct ChildResult {
  bool ok = false;
  double seconds = 0;
  double processorSeconds = 0;  // user and system, which others sharing the machine leave alone
  double peakMegabytes = 0;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// `work` (answering success) in a child process of its own: its time and
// its peak resident memory, apart from this process's.
template <typename Work>
ChildResult InChild(Work work) {
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    bool ok = false;
    {
      ole::ComScope automation;
      ok = work();
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return {};
  return ChildResult{WIFEXITED(status) && WEXITSTATUS(status) == 0, SecondsSince(start),
                     Seconds(usage.ru_utime) + Seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024};
}

// Argument: the cells of the sheet.
void CellGrowth(benchmark::State& state) {
  const std::int64_t cells = state.range(0);
  bench::EngineBenchFolder& folder = FolderOf(cells, "make_big_workbook.py", std::to_string(cells));
  const std::string table = (folder.Originals() / "table.xlsx").string();
  const std::string name = "big" + std::to_string(cells) + ".xlsx";
  const std::int64_t expected = cells / 4 * 3;
  ChildResult run;
  ChildResult floor;
  for (auto _ : state) {
    std::string book = folder.FreshCopy(name);
    run = InChild([&] { return ApplyTable(table, {book}) == expected; });
    book = folder.FreshCopy(name);
    floor = InChild([&] {
      bench::OpenWriteOneCellSave({book});
      return true;
    });
    if (!run.ok || !floor.ok) {
      state.SkipWithError("the workbook was not replaced as expected");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_MB"] = run.peakMegabytes;
  state.counters["cpu_ms"] = run.processorSeconds * 1000;
  state.counters["floor_ms"] = floor.seconds * 1000;
  state.counters["floor_cpu_ms"] = floor.processorSeconds * 1000;
  state.counters["floor_peak_MB"] = floor.peakMegabytes;
  state.counters["replacements"] = static_cast<double>(expected);
}

}  // namespace

BENCHMARK(TableGrowth)
    ->ArgName("rows")
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(CellGrowth)
    ->ArgName("cells")
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
