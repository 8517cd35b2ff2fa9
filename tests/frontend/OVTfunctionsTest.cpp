/*
 * Checks GetSettingsFileName, which picks where the settings file lives: in the host folder when
 * that file can be used or created there, and in an OVT folder under XDG_CONFIG_HOME when the host
 * folder is denied. The fixture gives each test its own host and config folders and points
 * XDG_CONFIG_HOME at the config one, restoring the old value afterwards. Tests set up read-only
 * files, a file held open by a child process, a missing folder, and folders an unprivileged user
 * can or cannot write to.
 */
#include "OVTfunctions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "FileFixtures.h"
#include "system/FileApi.h"

namespace {

namespace fs = std::filesystem;

// A host folder and an application-data folder of the test's own, the
// latter named by XDG_CONFIG_HOME while the test runs.
class SettingsLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.Valid());
    // The value is copied at once because setenv below may overwrite the text getenv points to.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    if (previous != nullptr) savedConfigHome = previous;
    fs::create_directory(hostFolder);
    fs::create_directory(configHome);
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  }
  // Puts back the variable as it was before the test, unsetting it when it was absent, so later
  // tests in the process see the real environment.
  void TearDown() override {
    if (savedConfigHome) ::setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }

  std::string HostSettings() const { return hostFolder + "/ovt.ini"; }
  std::string FallbackFolder() const { return configHome + "/OVT"; }
  std::string FallbackSettings() const { return FallbackFolder() + "/ovt.ini"; }
  // Runs the lookup in the user nobody's rights and answers with its result; an empty optional
  // means that run gave no answer.
  std::optional<std::string> LocateAsNobody() const {
    return RunAsNobody([this] { return GetSettingsFileName(hostFolder); });
  }

  fixtures::TempFolder root;
  // These depend on root, so root must stay declared before them: members are built in declaration
  // order.
  const std::string hostFolder = root / "host";
  const std::string configHome = root / "config";
  std::optional<std::string> savedConfigHome;
};

// A file already present is returned unchanged, with its bytes untouched and no fallback folder
// made.
TEST_F(SettingsLocatorTest, PresentFileIsUsedAsItIs) {
  fixtures::WriteBytes(HostSettings(), "[Fennick_MS_EXCEL]\r\nMaskForName=x\r\n");
  EXPECT_EQ(GetSettingsFileName(hostFolder), HostSettings());
  EXPECT_EQ(fixtures::ReadBytes(HostSettings()), "[Fennick_MS_EXCEL]\r\nMaskForName=x\r\n");
  EXPECT_FALSE(fs::exists(FallbackFolder()));
}

TEST_F(SettingsLocatorTest, FolderWithTrailingSlashGivesOneSlash) {
  fixtures::WriteBytes(HostSettings(), "");
  EXPECT_EQ(GetSettingsFileName(hostFolder + "/"), HostSettings());
}

// When the file is missing and the folder is writable, an empty file is created in the host
// folder.
TEST_F(SettingsLocatorTest, MissingFileInWritableFolderIsCreatedEmpty) {
  EXPECT_EQ(GetSettingsFileName(hostFolder), HostSettings());
  ASSERT_TRUE(fs::is_regular_file(HostSettings()));
  EXPECT_EQ(fs::file_size(HostSettings()), 0u);
  EXPECT_FALSE(fs::exists(FallbackFolder()));
}

// A read-only file sends the lookup to the fallback: the OVT folder is created but not the file,
// and the read-only file keeps its bytes.
TEST_F(SettingsLocatorTest, ReadOnlyFileMovesToApplicationData) {
  fixtures::WriteBytes(HostSettings(), "kept");
  ASSERT_TRUE(win::SetFileAttributes(HostSettings(), win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetSettingsFileName(hostFolder), FallbackSettings());
  EXPECT_TRUE(fs::is_directory(FallbackFolder()));
  // The file there is left to the first write.
  EXPECT_FALSE(fs::exists(FallbackSettings()));
  EXPECT_EQ(fixtures::ReadBytes(HostSettings()), "kept");
}

TEST_F(SettingsLocatorTest, ExistingFallbackFolderIsUsed) {
  fixtures::WriteBytes(HostSettings(), "");
  ASSERT_TRUE(win::SetFileAttributes(HostSettings(), win::FILE_ATTRIBUTE_READONLY));
  fs::create_directory(FallbackFolder());
  fixtures::WriteBytes(FallbackSettings(), "earlier");
  EXPECT_EQ(GetSettingsFileName(hostFolder), FallbackSettings());
  EXPECT_EQ(fixtures::ReadBytes(FallbackSettings()), "earlier");
}

// With the read-only file and no config folder, the lookup keeps the host path and does not create
// the config folder.
TEST_F(SettingsLocatorTest, DeniedWithoutApplicationDataKeepsTheHostPath) {
  fixtures::WriteBytes(HostSettings(), "");
  ASSERT_TRUE(win::SetFileAttributes(HostSettings(), win::FILE_ATTRIBUTE_READONLY));
  fs::remove(configHome);
  EXPECT_EQ(GetSettingsFileName(hostFolder), HostSettings());
  EXPECT_FALSE(fs::exists(configHome));
}

TEST_F(SettingsLocatorTest, FileHeldWithoutSharingKeepsItsPath) {
  fixtures::WriteBytes(HostSettings(), "held");
  // A child process holds the file open with share mode 0; the lookup still keeps the host path
  // and leaves the file and fallback alone.
  const ChildHoldingFile holder(HostSettings(), 0);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(GetSettingsFileName(hostFolder), HostSettings());
  EXPECT_EQ(fixtures::ReadBytes(HostSettings()), "held");
  EXPECT_FALSE(fs::exists(FallbackFolder()));
}

// A missing host folder still gives the path inside it, and neither that folder nor the fallback
// is created.
TEST_F(SettingsLocatorTest, MissingHostFolderKeepsThePath) {
  const std::string missing = root / "no such folder";
  EXPECT_EQ(GetSettingsFileName(missing), missing + "/ovt.ini");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(FallbackFolder()));
}

// A host folder in which an unprivileged user cannot create the file.
TEST_F(SettingsLocatorTest, FolderWithoutRightsMovesToApplicationData) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and the user nobody";
  // nobody must reach both folders, may write only the application data.
  ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
  // The host folder stays owned by the test's user at 0755, so nobody can enter it but not create
  // the file; the config folder becomes nobody's so the fallback can be made.
  ASSERT_EQ(::chmod(hostFolder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(configHome.c_str(), NobodyUid(), NobodyGid()), 0);

  const std::optional<std::string> located = LocateAsNobody();
  ASSERT_TRUE(located.has_value());
  EXPECT_EQ(*located, FallbackSettings());
  EXPECT_TRUE(fs::is_directory(FallbackFolder()));
  // nobody got the fallback and no file was left behind in the host folder.
  EXPECT_FALSE(fs::exists(HostSettings()));
}

// The same folder, but the user may write there: no fallback.
TEST_F(SettingsLocatorTest, UnprivilegedUserWithRightsCreatesTheFileInTheFolder) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and the user nobody";
  ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
  // Giving nobody the host folder is the only change from the test above, and it keeps the file in
  // the host folder.
  ASSERT_EQ(::chown(hostFolder.c_str(), NobodyUid(), NobodyGid()), 0);

  const std::optional<std::string> located = LocateAsNobody();
  ASSERT_TRUE(located.has_value());
  EXPECT_EQ(*located, HostSettings());
  EXPECT_TRUE(fs::is_regular_file(HostSettings()));
  EXPECT_FALSE(fs::exists(FallbackFolder()));
}

}  // namespace
