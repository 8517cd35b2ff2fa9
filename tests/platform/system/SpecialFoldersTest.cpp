/*
 * Tests win::SHGetSpecialFolderPath, win::GetTempPath and win::GetProgramFileName by setting
 * environment variables for one test and comparing the answers. Each parametrized case gives a
 * folder id, the variable that supplies it, that variable's value and HOME. In any of these, a
 * leading "+" is replaced by a path inside a fresh scratch folder. The table shows an unset, empty
 * or relative value falling back to a default. The plain tests cover creating a missing folder on
 * request, a file standing where the folder should be, an unknown id and the trailing slash of the
 * temp path.
 */
#include "system/SpecialFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "HostTestSupport.h"

namespace {

using hosttest::ScopedEnvironment;
using fixtures::TempFolder;

// An absent value or home leaves that variable unset for the test, while "" sets it empty. In the
// program-files cases both give the same /opt fallback.
struct FolderCase {
  const char* what;
  int csidl;
  const char* variable;
  std::optional<std::string> value;  // relative to the scratch folder when it has no "/"
  std::optional<std::string> home;
  std::string expected;              // relative to the scratch folder
};

void PrintTo(const FolderCase& param, std::ostream* out) { *out << param.what; }

class SpecialFoldersTest : public ::testing::TestWithParam<FolderCase> {};

// Only a value starting with "+" is rewritten; for example, "+programs//" becomes the scratch path
// joined with programs//. nullopt, empty and other values pass unchanged, so "programs" stays
// relative.
std::optional<std::string> InScratch(const TempFolder& scratch,
                                     const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '+') return value;
  return scratch / value->substr(1);
}

TEST_P(SpecialFoldersTest, FolderComesFromTheEnvironment) {
  const FolderCase& folder = GetParam();
  TempFolder scratch;
  // The call below passes false for creating, so every folder a case expects must already exist,
  // including home/.config for the AppData fallback.
  std::filesystem::create_directories(scratch / "home/.config");
  std::filesystem::create_directories(scratch / "programs");
  std::filesystem::create_directories(scratch / "config");
  ScopedEnvironment variable(folder.variable, InScratch(scratch, folder.value));
  ScopedEnvironment home("HOME", InScratch(scratch, folder.home));
  std::string path = "untouched";
  ASSERT_TRUE(win::SHGetSpecialFolderPath(folder.csidl, path, false));
  // Expected values starting with "+" are resolved the same way, and "/opt" is compared as
  // written. The trailing-slash case expects the answer without its slashes.
  const std::string expected =
      folder.expected.front() == '+' ? scratch / folder.expected.substr(1) : folder.expected;
  EXPECT_EQ(path, expected);
}

// "+name" stands for a path inside the test's scratch folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, SpecialFoldersTest,
    ::testing::Values(
        FolderCase{"ProgramFilesFromVariable", win::CSIDL_PROGRAM_FILES, "ORVANTA_PROGRAM_FILES",
                   "+programs", std::nullopt, "+programs"},
        FolderCase{"ProgramFilesTrailingSlash", win::CSIDL_PROGRAM_FILES, "ORVANTA_PROGRAM_FILES",
                   "+programs//", std::nullopt, "+programs"},
        FolderCase{"ProgramFilesUnset", win::CSIDL_PROGRAM_FILES, "ORVANTA_PROGRAM_FILES",
                   std::nullopt, std::nullopt, "/opt"},
        FolderCase{"ProgramFilesEmpty", win::CSIDL_PROGRAM_FILES, "ORVANTA_PROGRAM_FILES", "",
                   std::nullopt, "/opt"},
        FolderCase{"ProgramFilesRelative", win::CSIDL_PROGRAM_FILES, "ORVANTA_PROGRAM_FILES",
                   "programs", std::nullopt, "/opt"},
        FolderCase{"AppDataFromVariable", win::CSIDL_APPDATA, "XDG_CONFIG_HOME", "+config",
                   "+home", "+config"},
        FolderCase{"AppDataUnset", win::CSIDL_APPDATA, "XDG_CONFIG_HOME", std::nullopt, "+home",
                   "+home/.config"},
        FolderCase{"AppDataRelative", win::CSIDL_APPDATA, "XDG_CONFIG_HOME", "config", "+home",
                   "+home/.config"}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return param.param.what; });

// With create false the call fails and leaves the disk untouched. With create true it makes both
// missing levels, not and yet, and answers the path.
TEST(SpecialFolders, AMissingFolderIsCreatedOnlyWhenAskedFor) {
  TempFolder scratch;
  const std::string missing = scratch / "not/yet";
  ScopedEnvironment config("XDG_CONFIG_HOME", missing);
  std::string path;
  EXPECT_FALSE(win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, path, false));
  EXPECT_FALSE(std::filesystem::exists(missing));
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, path, true));
  EXPECT_EQ(path, missing);
  EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST(SpecialFolders, AFileInPlaceOfTheFolderIsNoFolder) {
  TempFolder scratch;
  hosttest::WriteFile(scratch / "programs", "not a folder");
  ScopedEnvironment programs("ORVANTA_PROGRAM_FILES", scratch / "programs");
  std::string path;
  EXPECT_FALSE(win::SHGetSpecialFolderPath(win::CSIDL_PROGRAM_FILES, path, true));
}

// An id the code does not handle fails and leaves path as it was.
TEST(SpecialFolders, AnUnknownFolderIdFails) {
  std::string path = "untouched";
  EXPECT_FALSE(win::SHGetSpecialFolderPath(0x7F, path, true));
  EXPECT_EQ(path, "untouched");
}

// TMPDIR is answered with exactly one slash at the end whether or not it already has one. An unset
// or relative TMPDIR falls back to /tmp/.
TEST(SpecialFolders, TempPathEndsWithOneSlash) {
  TempFolder scratch;
  {
    ScopedEnvironment temp("TMPDIR", scratch.Path());
    EXPECT_EQ(win::GetTempPath(), scratch.Path() + "/");
  }
  {
    ScopedEnvironment temp("TMPDIR", scratch.Path() + "/");
    EXPECT_EQ(win::GetTempPath(), scratch.Path() + "/");
  }
  {
    ScopedEnvironment temp("TMPDIR", std::nullopt);
    EXPECT_EQ(win::GetTempPath(), "/tmp/");
  }
  {
    ScopedEnvironment temp("TMPDIR", "relative/tmp");
    EXPECT_EQ(win::GetTempPath(), "/tmp/");
  }
}

// The answer must be the absolute path of this running test binary, named platform_system_tests.
TEST(SpecialFolders, ProgramFileIsThisTestProgram) {
  const std::string program = win::GetProgramFileName();
  EXPECT_EQ(std::filesystem::path(program).filename(), "platform_system_tests");
  EXPECT_TRUE(std::filesystem::path(program).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

}  // namespace
