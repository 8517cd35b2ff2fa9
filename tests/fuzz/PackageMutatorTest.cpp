// The mutations of the fuzz driver: the dictionary it reads, and inputs
// that stay packages the reader takes, so that runs reach past the zip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "FileFixtures.h"
#include "PackageMutator.h"
#include "automation/AutomationError.h"
#include "package/ZipArchive.h"

namespace {

std::string SeedWorkbook() {
  const char* binary = std::getenv("FENNICK_BINARY_DIR");
  return fixtures::ReadBytes(std::string(binary ? binary : "") + "/tests/fixtures/spreadsheet/values.xlsx");
}

TEST(PackageMutatorTest, DictionaryTokensAreUnescapedAndCommentsSkipped) {
  const fixtures::TempFolder folder;
  const std::string path = folder.Path() + "/tokens.dict";
  std::ofstream(path) << "# a comment \"not a token\"\n"
                         "\"<row\"\n"
                         "\n"
                         "kw=\"a\\\"b\\\\c\"\n"
                         "\"\\x3C\\x2f\"\n"
                         "\"\"\n";
  EXPECT_EQ(fuzz::ReadDictionary(path), (std::vector<std::string>{"<row", "a\"b\\c", "</"}));
  EXPECT_TRUE(fuzz::ReadDictionary(folder.Path() + "/missing.dict").empty());
}

// A mutant as the reader sees it: a package's parts by name, else its
// bytes.  libzip stamps a rewritten part with the clock's time, so two equal
// mutants made a second apart differ in that stamp alone.
std::string AsRead(const std::string& mutant) {
  try {
    const sheet::ZipArchive archive(std::make_shared<const std::string>(mutant));
    std::string parts = "package\n";
    for (std::size_t e = 0; e < archive.Entries().size(); ++e) {
      parts += archive.Entries()[e].name + '\0' + archive.Read(e) + '\0';
    }
    return parts;
  } catch (const ole::AutomationError&) {
    return "bytes\n" + mutant;
  }
}

TEST(PackageMutatorTest, TheSameSeedMakesTheSameInputs) {
  const std::string seed = SeedWorkbook();
  ASSERT_FALSE(seed.empty());
  fuzz::PackageMutator first(42, {"<c r=\"A1\">"});
  fuzz::PackageMutator second(42, {"<c r=\"A1\">"});
  for (int k = 0; k < 20; ++k) EXPECT_EQ(AsRead(first.Mutate(seed)), AsRead(second.Mutate(seed))) << "mutation " << k;
}

// Most mutants are still zips whose directory the reader takes, with one
// part changed; and some change bytes the reader refuses.
TEST(PackageMutatorTest, MostInputsStayPackagesWithOnePartChanged) {
  const std::string seed = SeedWorkbook();
  const sheet::ZipArchive original(std::make_shared<const std::string>(seed));
  fuzz::PackageMutator mutator(3, {"<c r=\"A1\">"});
  int packages = 0;
  int others = 0;
  int unchanged = 0;
  std::set<std::string> differing;
  for (int k = 0; k < 200; ++k) {
    const std::string mutant = mutator.Mutate(seed);
    unchanged += mutant == seed ? 1 : 0;
    try {
      const sheet::ZipArchive archive(std::make_shared<const std::string>(mutant));
      int changed = 0;
      for (std::size_t e = 0; e < original.Entries().size(); ++e) {
        const auto found = archive.Find(original.Entries()[e].name);
        if (!found || archive.Read(*found) != original.Read(e)) {
          ++changed;
          differing.insert(original.Entries()[e].name);
        }
      }
      EXPECT_LE(changed, 1);
      ++packages;
    } catch (const ole::AutomationError&) {
      ++others;
    }
  }
  EXPECT_LT(unchanged, 10);
  EXPECT_GT(packages, 150);
  EXPECT_GT(others, 0);
  EXPECT_GT(differing.size(), 2U) << "the mutations keep to too few parts";
}

}  // namespace
