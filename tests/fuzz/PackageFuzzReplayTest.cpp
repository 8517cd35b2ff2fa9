// The fuzz target's inputs replayed in the test suite, in both trees: the
// seed workbooks the fixture generators make, and every input a fuzz run
// found at fault (kept in tests/fuzz/findings once mended).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "PackageFuzz.h"

namespace {

namespace fs = std::filesystem;

// Seeds larger than this are the fixtures of sizes and limits, which the
// fuzz corpus leaves out too.
constexpr std::uintmax_t kMaxSeedSize = 256 * 1024;

std::vector<fs::path> Inputs(const fs::path& folder) {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(folder)) return inputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && entry.file_size() <= kMaxSeedSize &&
        (extension == ".xlsx" || extension == ".xlsm" || extension == ".xls" || extension == ".bin")) {
      inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The inputs the application refused at open.
std::vector<std::string> Replay(const std::vector<fs::path>& inputs) {
  const fixtures::TempFolder folder;
  std::vector<std::string> refused;
  for (const fs::path& input : inputs) {
    const fuzz::RunResult result = fuzz::RunPackage(fuzz::ReadFile(input), folder.Path());
    EXPECT_FALSE(result.problem.has_value()) << input.filename().string() << ": " << result.problem.value_or("");
    if (!result.opened) refused.push_back(input.filename().string());
  }
  return refused;
}

// The legacy workbooks that the fixture generator damages on purpose
// (make_legacy_fixtures.py): refused at open by design.
bool DamagedOnPurpose(const std::string& name) {
  static const std::set<std::string> damaged = {"legacy_encrypted.xls", "legacy_half.xls", "legacy_loop.xls",
                                                "legacy_many_short.xls", "legacy_no_workbook.xls"};
  return name.starts_with("bad_") || damaged.contains(name);
}

TEST(PackageFuzzReplayTest, SeedWorkbooksOpenSaveAndOpenAgain) {
  const auto inputs = Inputs(Environment("FENNICK_BINARY_DIR") + "/tests/fixtures/spreadsheet");
  ASSERT_FALSE(inputs.empty()) << "no seed workbooks were generated";
  // The sound seeds open: a harness that opened none would try the save on
  // nothing.  Only the damaged ones may be refused.
  for (const std::string& name : Replay(inputs)) EXPECT_TRUE(DamagedOnPurpose(name)) << name << " was refused";
}

TEST(PackageFuzzReplayTest, FindingsOfEarlierRunsStayMended) {
  const auto inputs = Inputs(Environment("FENNICK_SOURCE_DIR") + "/tests/fuzz/findings");
  ASSERT_FALSE(inputs.empty()) << "no findings found: is FENNICK_SOURCE_DIR the source tree?";
  Replay(inputs);
}

}  // namespace
