// The package fuzz driver: a seeded mutation driver, for GCC has no
// libFuzzer.  Each input runs in a child process of its own, so that a
// crash, a sanitizer report, a hang or a run that takes too much memory is
// caught and its input kept; the parent only mutates and never starts the
// automation.  Inputs that the application opened join a pool that later
// mutations start from, so that changes pile up past the reader's first
// checks.  See the README for how to run it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PackageFuzz.h"
#include "PackageMutator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The exit codes of a child that ended as it should.
constexpr int kRefused = 0;
// Finish tells exit codes apart: 10 sends the input to the pool, 11 keeps it as a finding, 0 is a
// refusal, and any other code or a death by signal counts as a crash, RunChild's 2 for a log it
// could not open included.
constexpr int kOpened = 10;
constexpr int kFinding = 11;
// Once the pool holds 512 opened inputs, a new one overwrites a random entry, so memory stays
// bounded while the pool keeps turning over.
constexpr std::size_t kMaxPool = 512;

struct Options {
  double seconds = 60;
  std::optional<std::uint64_t> runs;
  std::uint64_t seed = 1;
  int jobs = 1;
  double timeout = 20;
  long rssLimitMb = 2048;
  // In bytes: --max-seed-kb 64 gives 65536; LoadSeeds applies it to files inside corpus folders,
  // not to files named directly.
  std::uintmax_t maxSeedSize = 256 * 1024;
  std::string dictionary;
  fs::path findings = "fuzz-findings";
  std::vector<fs::path> corpus;
  bool replay = false;
};

void Usage() {
  std::cerr << "usage: package_fuzz [--seconds N] [--runs N] [--seed N] [--jobs N] [--timeout S]\n"
               "                    [--rss-limit-mb M] [--max-seed-kb K] [--dict FILE] [--findings DIR]\n"
               "                    CORPUS...\n"
               "       package_fuzz --replay FILE...\n";
}

// Returns nothing when no corpus path was given, so main prints the usage; a missing value or an
// unreadable number throws from std::stod, std::stoi or std::stoull, which main answers with the
// usage and exit code 2.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    // Advances k past the value, so the value is not read again as an option.
    const auto value = [&]() -> std::string {
      if (k + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++k];
    };
    if (arg == "--seconds") options.seconds = std::stod(value());
    else if (arg == "--runs") options.runs = std::stoull(value());
    else if (arg == "--seed") options.seed = std::stoull(value());
    else if (arg == "--jobs") options.jobs = std::max(1, std::stoi(value()));
    else if (arg == "--timeout") options.timeout = std::stod(value());
    else if (arg == "--rss-limit-mb") options.rssLimitMb = std::stol(value());
    else if (arg == "--max-seed-kb") options.maxSeedSize = std::stoull(value()) * 1024;
    else if (arg == "--dict") options.dictionary = value();
    else if (arg == "--findings") options.findings = value();
    else if (arg == "--replay") options.replay = true;
    else if (arg.starts_with("--")) throw std::invalid_argument("unknown option " + arg);
    else options.corpus.emplace_back(arg);
  }
  if (options.corpus.empty()) return std::nullopt;
  return options;
}

// The files of the corpus folders (or files), small enough to be seeds.
std::vector<std::string> LoadSeeds(const Options& options) {
  std::vector<fs::path> files;
  for (const fs::path& place : options.corpus) {
    if (fs::is_directory(place)) {
      for (const auto& entry : fs::directory_iterator(place)) {
        if (entry.is_regular_file() && entry.file_size() <= options.maxSeedSize) files.push_back(entry.path());
      }
    } else if (fs::is_regular_file(place)) {
      files.push_back(place);
    }
  }
  // directory_iterator's order is unspecified; sorting makes a run from a given --seed repeatable.
  std::sort(files.begin(), files.end());  // the same seed, the same run
  std::vector<std::string> seeds;
  for (const fs::path& file : files) seeds.push_back(fuzz::ReadFile(file));
  return seeds;
}

// Names kept findings by content: each byte is xored in and the value multiplied, then printed as
// 16 hex digits, so the same input found again with the same kind overwrites the same file.
std::string Hash(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// A private folder of the run's files, removed with them.
class WorkFolder {
 public:
  WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable pattern.data().
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fennick-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// killed marks a child that KillOverdue ended, so Finish reports a timeout instead of reading the
// SIGKILL status as a crash.
struct Child {
  pid_t pid = 0;
  std::string input;
  Clock::time_point started;
  bool killed = false;
};

// Runs in the forked child only; stderr goes to the slot's log.txt so a sanitizer report lands
// where Finish can keep it, and the exit code carries the result to the parent.
[[noreturn]] void RunChild(const std::string& input, const fs::path& folder) {
  const fs::path log = folder / "log.txt";
  std::FILE* redirected = std::freopen(log.c_str(), "w", stderr);
  if (redirected == nullptr) std::_Exit(2);
  const fuzz::RunResult result = fuzz::RunPackage(input, folder);
  if (result.problem) {
    std::fprintf(stderr, "package fuzz finding: %s\n", result.problem->c_str());
    std::exit(kFinding);
  }
  std::exit(result.opened ? kOpened : kRefused);
}

class Driver {
 public:
  explicit Driver(const Options& options)
      : options_(options), seeds_(LoadSeeds(options)),
        mutator_(options.seed, options.dictionary.empty() ? std::vector<std::string>{}
                                                          : fuzz::ReadDictionary(options.dictionary)) {}

  int Run();

 private:
  std::string NextInput();
  void Start(int slot);
  void Finish(int slot, int status, const rusage& usage);
  void KillOverdue();
  void Report(bool last) const;
  fs::path SlotFolder(int slot) const { return work_.Path() / std::to_string(slot); }

  // A reference: the Options passed in must outlive the Driver.
  const Options& options_;
  std::vector<std::string> seeds_;
  fuzz::PackageMutator mutator_;
  std::vector<std::string> pool_;
  WorkFolder work_;
  std::map<int, Child> children_;  // by slot
  std::uint64_t runs_ = 0;
  std::uint64_t opened_ = 0;
  std::uint64_t findings_ = 0;
  // Initialised after seeds_ and work_, by declaration order, so the --seconds budget starts once
  // the seeds are read.
  Clock::time_point start_ = Clock::now();
};

// Run returns before any Start when seeds_ is empty. With a non-empty pool a coin toss picks pool
// or seeds; then one to three mutation rounds stack, e.g. Below(3) returning 2 gives three.
std::string Driver::NextInput() {
  const bool fromPool = !pool_.empty() && mutator_.Below(2) == 0;
  std::string input = fromPool ? pool_[mutator_.Below(pool_.size())] : seeds_[mutator_.Below(seeds_.size())];
  for (std::size_t rounds = 1 + mutator_.Below(3); rounds > 0; --rounds) input = mutator_.Mutate(input);
  return input;
}

void Driver::Start(int slot) {
  // Made before the fork, so the mutator's state advances in the parent alone.
  Child child{0, NextInput(), Clock::now(), false};
  fs::create_directories(SlotFolder(slot));
  // Flushing first keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  child.pid = ::fork();
  if (child.pid < 0) throw std::runtime_error("fork failed");
  if (child.pid == 0) RunChild(child.input, SlotFolder(slot));
  children_[slot] = std::move(child);
  ++runs_;
}

// The check order matters: a killed child is a timeout before its signal could read as a crash,
// and memory is judged only for a child that otherwise ended as it should. ru_maxrss is in
// kilobytes on Linux: 3,000,000 gives 2929 MB, over the default 2048, so "oom".
void Driver::Finish(int slot, int status, const rusage& usage) {
  const Child& child = children_.at(slot);
  const long rssMb = usage.ru_maxrss / 1024;
  std::string kind;
  if (child.killed) kind = "timeout";
  else if (WIFEXITED(status) && WEXITSTATUS(status) == kFinding) kind = "finding";
  else if (!WIFEXITED(status) || (WEXITSTATUS(status) != kOpened && WEXITSTATUS(status) != kRefused)) kind = "crash";
  else if (rssMb > options_.rssLimitMb) kind = "oom";

  if (!kind.empty()) {
    ++findings_;
    fs::create_directories(options_.findings);
    const fs::path saved = options_.findings / (kind + "-" + Hash(child.input) + ".bin");
    fuzz::WriteFile(saved, child.input);
    // Ignoring the copy's error lets a child that left no log pass without stopping the driver.
    std::error_code ignored;
    fs::copy_file(SlotFolder(slot) / "log.txt", fs::path(saved).replace_extension(".log"),
                  fs::copy_options::overwrite_existing, ignored);
    std::cerr << "package_fuzz: " << kind << " (" << rssMb << " MB), input kept as " << saved.string() << "\n";
  } else if (WEXITSTATUS(status) == kOpened) {
    ++opened_;
    if (pool_.size() < kMaxPool) pool_.push_back(child.input);
    else pool_[mutator_.Below(kMaxPool)] = child.input;
  }
  children_.erase(slot);
}

// Only signals and marks; wait4 in Run reaps the process later, and killed keeps a slow child from
// being signalled twice.
void Driver::KillOverdue() {
  const auto limit = std::chrono::duration<double>(options_.timeout);
  for (auto& [slot, child] : children_) {
    if (!child.killed && Clock::now() - child.started > limit) {
      ::kill(child.pid, SIGKILL);
      child.killed = true;
    }
  }
}

void Driver::Report(bool last) const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  std::cerr << "package_fuzz: " << runs_ << " runs in " << static_cast<long>(elapsed) << " s ("
            << opened_ << " opened the workbook, pool " << pool_.size() << "), " << findings_ << " findings"
            << (last ? "\n" : "\r") << std::flush;
}

int Driver::Run() {
  // NextInput indexes seeds_ and relies on this check.
  if (seeds_.empty()) {
    std::cerr << "package_fuzz: the corpus holds no seeds\n";
    return 2;
  }
  std::cerr << "package_fuzz: " << seeds_.size() << " seeds, seed " << options_.seed << ", " << options_.jobs
            << " jobs\n";
  const auto until = start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.seconds));
  auto nextReport = start_ + std::chrono::seconds(10);
  for (;;) {
    // Once the time or the run count is spent, no slot is refilled and the loop only drains
    // running children until the map is empty.
    const bool more = Clock::now() < until && (!options_.runs || runs_ < *options_.runs);
    for (int slot = 0; more && slot < options_.jobs; ++slot) {
      if (!children_.contains(slot)) Start(slot);
    }
    if (children_.empty()) break;
    int status = 0;
    rusage usage{};
    // WNOHANG polls without blocking; the rusage is that of the one child reaped.
    const pid_t ended = ::wait4(-1, &status, WNOHANG, &usage);
    if (ended > 0) {
      for (const auto& [slot, child] : children_) {
        if (child.pid == ended) {
          Finish(slot, status, usage);
          // Finish erases from children_, so the iteration must stop here.
          break;
        }
      }
      // Skips the sleep so further ended children are reaped and their slots refilled at once.
      continue;
    }
    KillOverdue();
    if (Clock::now() >= nextReport) {
      Report(false);
      nextReport += std::chrono::seconds(10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Report(true);
  return findings_ == 0 ? 0 : 1;
}

// Each file run once, in this process, with what it found printed.
int Replay(const Options& options) {
  // Runs in this process without fork, so a crash or hang ends the replay itself; the files share
  // one work folder.
  int failures = 0;
  const WorkFolder work;
  for (const fs::path& file : options.corpus) {
    const fuzz::RunResult result = fuzz::RunPackage(fuzz::ReadFile(file), work.Path());
    std::cout << file.string() << ": "
              << (result.problem ? "finding: " + *result.problem : result.opened ? "opened, saved and reopened" : "refused")
              << "\n";
    failures += result.problem ? 1 : 0;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
      Usage();
      return 2;
    }
    if (options->replay) return Replay(*options);
    Driver driver(*options);
    return driver.Run();
  } catch (const std::exception& error) {
    std::cerr << "package_fuzz: " << error.what() << "\n";
    Usage();
    return 2;
  }
}
