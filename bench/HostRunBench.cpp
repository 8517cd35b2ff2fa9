// A run as a user starts it, through the host and the plug-in's window,
// beside the engine alone on the same files: one translation table of 200
// or 2 000 rows over 20 workbooks of 20 000 text cells, as the replace
// run's benchmark has them.  The host runs as a process of its own,
// unattended and offscreen, from the build's bin/ folder; the engine runs
// in this process with the same table, options and save mode (the original
// changed, no backup).  Both work on fresh copies
// of the same workbooks; the copying is not timed.  The host's figure
// includes its start, the plug-in's window and the end of the process.
//
// The counter "ratio" of a host run is its time over the engine's, as the
// engine benchmark of the same table measured it (run the engine first: the
// benchmarks are registered in that order).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineBenchFolder.h"
#include "EngineRun.h"
#include "MSExcelFennick.h"
#include "automation/ComInit.h"

namespace {

namespace fs = std::filesystem;
using bench::Quoted;

constexpr int kWorkbooks = 20;
constexpr int kCells = 20000;
// The plug-in's search control word: change the original, keep no backup.
constexpr int kNoBackupWord = 0x0400;

std::string BinFolder() {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  return self.substr(0, self.rfind('/'));
}

// The workbooks and the table of one table size, made once per process.
class HostBenchFiles {
 public:
  static HostBenchFiles& For(int rows) {
    static std::map<int, std::unique_ptr<HostBenchFiles>> made;
    auto& files = made[rows];
    if (!files) files = std::make_unique<HostBenchFiles>(rows);
    return *files;
  }

  explicit HostBenchFiles(int rows)
      : folder_("make_replace_workbooks.py",
                std::to_string(kWorkbooks) + " " + std::to_string(kCells) + " " + std::to_string(rows)) {}

  std::string Table() const { return (folder_.Originals() / "table.xlsx").string(); }
  std::vector<std::string> FreshCopies() const {
    std::vector<std::string> copies;
    for (int k = 1; k <= kWorkbooks; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "book%02d.xlsx", k);
      copies.push_back(folder_.FreshCopy(name));
    }
    return copies;
  }
  // The host's settings file, which it hands to the plug-in: the table and
  // the save mode.
  std::string Settings() const {
    const fs::path path = folder_.Work().parent_path() / "ovt.ini";
    if (!fs::exists(path)) {
      FILE* file = std::fopen(path.c_str(), "w");
      if (file == nullptr) throw std::runtime_error("cannot write the settings");
      std::fprintf(file, "[Fennick_MS_EXCEL]\nTableFile=%s\nSearchControlWord=%d\nNeedToPlaySound=0\n",
                   Table().c_str(), kNoBackupWord);
      std::fclose(file);
    }
    return path.string();
  }
  std::string ConfigFolder() const { return (folder_.Work().parent_path() / "config").string(); }

  // The engine's time of a run, once it was measured.
  double engineSeconds = 0;

 private:
  bench::EngineBenchFolder folder_;
};

void EngineAlone(benchmark::State& state) {
  ole::ComScope automation;
  HostBenchFiles& files = HostBenchFiles::For(static_cast<int>(state.range(0)));
  std::int64_t replacements = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::vector<std::string> copies = files.FreshCopies();
    const auto start = std::chrono::steady_clock::now();
    if (const char* error = bench::RunEngine(files.Table(), copies, kNoBackupWord, replacements)) {
      state.SkipWithError(error);
      return;
    }
    const double iteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(iteration);
    seconds += iteration;
  }
  files.engineSeconds = seconds / static_cast<double>(state.iterations());
  state.counters["replacements"] = static_cast<double>(replacements);
}

void HostUnattended(benchmark::State& state) {
  HostBenchFiles& files = HostBenchFiles::For(static_cast<int>(state.range(0)));
  double seconds = 0;
  for (auto _ : state) {
    const std::vector<std::string> copies = files.FreshCopies();
    std::string command = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + Quoted(files.ConfigFolder()) + " " +
                          Quoted(BinFolder() + "/orvanta") + " --settings " + Quoted(files.Settings()) +
                          " --run-plugin 'Fennick for MS Excel' --unattended";
    for (const std::string& copy : copies) command += " " + Quoted(copy);
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    int successful = 0;
    char line[4096];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      if (std::string(line).find(": successful") != std::string::npos) ++successful;
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    const double iteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0 || successful != kWorkbooks) {
      state.SkipWithError("the host's run did not replace every workbook");
      return;
    }
    state.SetIterationTime(iteration);
    seconds += iteration;
  }
  if (files.engineSeconds > 0) {
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / files.engineSeconds;
  }
}

}  // namespace

BENCHMARK(EngineAlone)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(HostUnattended)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
