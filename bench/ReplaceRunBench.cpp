// One translation table of 200 rows applied to 20 workbooks of 20 000 text
// cells each: through the engine, through an openpyxl script that does the
// same replacements for literal find texts (the peer a user would write),
// and as load plus save alone through the spreadsheet application (the
// floor, once unchanged and once with one cell written per workbook so that
// its sheet is written anew as in a real run).
//
// The same run over the workbooks in the legacy binary format (.xls, made
// by LibreOffice from the .xlsx files), which the application reads and
// writes through one LibreOffice that the run starts; beside it the start
// of LibreOffice alone (an instance opening one small .xls), and the script
// a user would write instead: soffice --headless --convert-to of each file
// to .xlsx and back, in a profile that LibreOffice has seen before.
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
#include "EngineRun.h"
#include "LoadSaveFloor.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkbooks = 20;
constexpr int kCells = 20000;
constexpr int kRows = 200;

using bench::Quoted;

// A shell command's exit status.
int Run(const std::string& command) { return std::system(command.c_str()); }

// The generated workbooks, made once per process.
class BenchFiles {
 public:
  static BenchFiles& Get() {
    static BenchFiles files;
    return files;
  }

  const fs::path& Table() const { return table_; }
  const fs::path& Root() const { return root_; }
  // Fresh copies of the workbooks in the work folder, in the legacy binary
  // format for "xls".
  std::vector<std::string> FreshCopies(const std::string& extension = "xlsx") {
    const fs::path& from = extension == "xls" ? Legacy() : originals_;
    std::vector<std::string> copies;
    for (int k = 1; k <= kWorkbooks; ++k) {
      const std::string name = Name(k, extension);
      fs::copy_file(from / name, work_ / name, fs::copy_options::overwrite_existing);
      copies.push_back((work_ / name).string());
    }
    return copies;
  }
  // The table (400 cells) in the legacy format: a workbook whose conversion
  // costs next to nothing beside LibreOffice's start.
  std::string SmallLegacyCopy() {
    const fs::path copy = work_ / "small.xls";
    fs::copy_file(Legacy() / "table.xls", copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }
  // LibreOffice's profile for the conversions of the benchmark's own.
  std::string OfficeProfile() const { return "file://" + (root_ / "profile").string(); }
  ~BenchFiles() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  BenchFiles() {
    std::string pattern = (fs::temp_directory_path() / "fennick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    originals_ = root_ / "originals";
    work_ = root_ / "work";
    fs::create_directories(originals_);
    fs::create_directories(work_);
    table_ = originals_ / "table.xlsx";
    ::setenv("ORVANTA_REGISTRY", (root_ / "registry").c_str(), 1);
    if (sheet::RegisterSpreadsheetServer(sheet::ServerLibraryBesideProgram()) != ole::S_OK) {
      throw std::runtime_error("cannot register the spreadsheet application");
    }
    const std::string command = "/usr/bin/python3 " + Quoted(FENNICK_BENCH_SOURCE_DIR "/make_replace_workbooks.py") +
                                " " + Quoted(originals_.string()) + " " + std::to_string(kWorkbooks) +
                                " " + std::to_string(kCells) + " " + std::to_string(kRows);
    if (Run(command) != 0) throw std::runtime_error("cannot make the workbooks");
  }
  static std::string Name(int k, const std::string& extension) {
    char name[32];
    std::snprintf(name, sizeof name, "book%02d.%s", k, extension.c_str());
    return name;
  }

  // The legacy copies, converted once by LibreOffice.
  const fs::path& Legacy() {
    if (!fs::exists(legacy_)) {
      legacy_ = root_ / "legacy";
      fs::create_directories(legacy_);
      std::string command = "soffice " + Quoted("-env:UserInstallation=" + OfficeProfile()) +
                            " --headless --convert-to xls --outdir " + Quoted(legacy_.string());
      for (int k = 1; k <= kWorkbooks; ++k) command += " " + Quoted((originals_ / Name(k, "xlsx")).string());
      command += " " + Quoted(table_.string());
      if (Run(command + " >/dev/null 2>&1") != 0 || !fs::exists(legacy_ / Name(kWorkbooks, "xls"))) {
        throw std::runtime_error("LibreOffice did not make the legacy workbooks");
      }
    }
    return legacy_;
  }

  fs::path root_;
  fs::path originals_;
  fs::path work_;
  fs::path table_;
  fs::path legacy_;
};

void EngineRunOf(benchmark::State& state, const std::string& extension) {
  ole::ComScope automation;
  BenchFiles& files = BenchFiles::Get();
  std::int64_t replacements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> copies = files.FreshCopies(extension);
    state.ResumeTiming();
    if (const char* error = bench::RunEngine(files.Table().string(), copies, sfNoBackup, replacements)) {
      state.SkipWithError(error);
      return;
    }
  }
  state.counters["replacements"] = static_cast<double>(replacements);
}

void EngineRun(benchmark::State& state) { EngineRunOf(state, "xlsx"); }
// LibreOffice starts at the first workbook of each run and ends with it.
void LegacyEngineRun(benchmark::State& state) { EngineRunOf(state, "xls"); }

// An application instance that opens one small legacy workbook: the start
// of LibreOffice with a conversion that costs next to nothing.
void LibreOfficeStart(benchmark::State& state) {
  ole::ComScope automation;
  BenchFiles& files = BenchFiles::Get();
  const std::string small = files.SmallLegacyCopy();
  for (auto _ : state) {
    TExcelObject instance;
    instance.OpenFile(small);
    instance.CloseFile();
  }
}

// The conversions of a user's script around the .xlsx run: each file to
// .xlsx and back with a soffice of its own, in one profile used before.
void ConversionScript(benchmark::State& state) {
  BenchFiles& files = BenchFiles::Get();
  const std::string office = "soffice " + Quoted("-env:UserInstallation=" + files.OfficeProfile()) + " --headless";
  const fs::path out = files.Root() / "converted";
  fs::create_directories(out);
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> copies = files.FreshCopies("xls");
    state.ResumeTiming();
    for (const std::string& copy : copies) {
      const std::string stem = fs::path(copy).stem().string();
      const std::string there = office + " --convert-to xlsx --outdir " + Quoted(out.string()) + " " + Quoted(copy);
      const std::string back = office + " --convert-to xls --outdir " + Quoted(fs::path(copy).parent_path().string()) +
                               " " + Quoted((out / (stem + ".xlsx")).string());
      if (Run(there + " >/dev/null 2>&1") != 0 || Run(back + " >/dev/null 2>&1") != 0) {
        state.SkipWithError("soffice failed");
        return;
      }
    }
  }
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
    bench::OpenWriteOneCellSave(copies, writeOneCell);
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
BENCHMARK(LegacyEngineRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LibreOfficeStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ConversionScript)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LoadSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LoadChangeSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(OpenpyxlPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
