#include "BaseReplacer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "system/FileApi.h"
#include "thread/TThread.h"

namespace {

using fixtures::Exists;
using fixtures::ReadBytes;
using fixtures::TempFolder;

constexpr std::size_t kChunk = 200000;

class MakeBackupTest : public ::testing::Test {
 protected:
  std::string Original(std::size_t size) {
    const std::string name = folder_ / "report.xls";
    fixtures::WriteBytes(name, fixtures::PatternBytes(size));
    return name;
  }
  void Touch(const std::string& name) { fixtures::WriteBytes(name, "earlier backup"); }

  TempFolder folder_;
  TBaseReplacer replacer_{nullptr};
};

TEST_F(MakeBackupTest, StartsWithBackupOnAndNothingCounted) {
  EXPECT_EQ(replacer_.FBackup, 1);
  EXPECT_EQ(replacer_.FOwner, nullptr);
  EXPECT_EQ(replacer_.FFileSize, 0);
  EXPECT_EQ(replacer_.FReplaceCount, 0);
  EXPECT_FALSE(replacer_.Cancelled());
}

class CopySizes : public MakeBackupTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CopySizes, CopiesByteForByte) {
  const std::string original = Original(GetParam());
  ASSERT_TRUE(replacer_.MakeBackup(original, static_cast<std::int64_t>(GetParam())));
  ASSERT_TRUE(Exists(original + ".bak"));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_EQ(ReadBytes(original).size(), GetParam());
}

// Empty, one chunk exactly, one byte into a second chunk, several chunks.
INSTANTIATE_TEST_SUITE_P(MakeBackup, CopySizes,
                         ::testing::Values(0, 1, kChunk, kChunk + 1, 3 * kChunk + 17));

TEST_F(MakeBackupTest, CopiesOnlyTheSizeMeasuredBefore) {
  const std::string original = Original(1000);
  ASSERT_TRUE(replacer_.MakeBackup(original, 600));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original).substr(0, 600));
}

TEST_F(MakeBackupTest, FileShorterThanItsMeasuredSizeFails) {
  const std::string original = Original(100);
  EXPECT_FALSE(replacer_.MakeBackup(original, 200));
}

TEST_F(MakeBackupTest, NeverOverwritesAnEarlierBackup) {
  const std::string original = Original(10);
  Touch(original + ".bak");
  Touch(original + ".bak0");
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak1"), ReadBytes(original));
  EXPECT_EQ(ReadBytes(original + ".bak"), "earlier backup");
  EXPECT_EQ(ReadBytes(original + ".bak0"), "earlier backup");
}

TEST_F(MakeBackupTest, NumbersAreTriedOnlyWhenThePlainNameIsTaken) {
  const std::string original = Original(10);
  Touch(original + ".bak1");
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_FALSE(Exists(original + ".bak0"));
}

TEST_F(MakeBackupTest, FolderOfThatNameCountsAsTaken) {
  const std::string original = Original(10);
  ASSERT_EQ(::mkdir((original + ".bak").c_str(), 0755), 0);
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak0"), ReadBytes(original));
}

TEST_F(MakeBackupTest, DanglingLinkUnderTheNameIsNotFollowed) {
  const std::string original = Original(10);
  const std::string elsewhere = folder_ / "elsewhere";
  ASSERT_EQ(::symlink(elsewhere.c_str(), (original + ".bak").c_str()), 0);
  EXPECT_FALSE(replacer_.MakeBackup(original, 10));
  EXPECT_FALSE(Exists(elsewhere));
}

TEST_F(MakeBackupTest, BackupSwitchedOffTouchesNothing) {
  replacer_.FBackup = 0;
  EXPECT_TRUE(replacer_.MakeBackup(folder_ / "missing.xls", 10));
  const std::string original = Original(10);
  replacer_.FBackup = 2;  // only 1 asks for a backup
  EXPECT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_FALSE(Exists(original + ".bak"));
}

TEST_F(MakeBackupTest, MissingOriginalFailsWithoutCreatingABackup) {
  const std::string missing = folder_ / "missing.xls";
  EXPECT_FALSE(replacer_.MakeBackup(missing, 10));
  EXPECT_FALSE(Exists(missing + ".bak"));
}

TEST_F(MakeBackupTest, OriginalLockedByAnotherProcessFails) {
  const std::string original = Original(10);
  fixtures::FileHolder holder(original, win::GENERIC_READ | win::GENERIC_WRITE, 0);
  ASSERT_TRUE(holder.Opened());
  EXPECT_FALSE(replacer_.MakeBackup(original, 10));
  EXPECT_FALSE(Exists(original + ".bak"));
}

// Root may write anywhere, so an ordinary user makes the backup; in a folder
// that user may write, the same steps succeed.
TEST_F(MakeBackupTest, FolderThatTheUserMayNotWriteFails) {
  const std::string open = folder_ / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string closedOriginal = Original(10);
  const std::string openOriginal = open + "/report.xls";
  fixtures::WriteBytes(openOriginal, "0123456789");
  auto backupAsNobody = [](const std::string& original) {
    return fixtures::RunAsNobody([&original] {
      TBaseReplacer replacer(nullptr);
      return replacer.MakeBackup(original, 10) ? 1 : 0;
    });
  };
  EXPECT_EQ(backupAsNobody(closedOriginal), 0);
  EXPECT_FALSE(Exists(closedOriginal + ".bak"));
  EXPECT_EQ(backupAsNobody(openOriginal), 1);
  EXPECT_EQ(ReadBytes(openOriginal + ".bak"), "0123456789");
}

// The child may write no file beyond the first chunk, so the second
// chunk's write fails the way a full disk would.
int BackupWithFileSizeLimit(const std::string& original, std::int64_t size) {
  const rlimit limit{kChunk, kChunk};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 254;
  ::signal(SIGXFSZ, SIG_IGN);
  TBaseReplacer replacer(nullptr);
  return replacer.MakeBackup(original, size) ? 1 : 0;
}

TEST_F(MakeBackupTest, WriteFailureInTheMiddleLeavesThePartialCopy) {
  const std::string original = Original(kChunk + 1);
  EXPECT_EQ(fixtures::RunInChild([&] { return BackupWithFileSizeLimit(original, kChunk + 1); }),
            0);
  ASSERT_TRUE(Exists(original + ".bak"));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original).substr(0, kChunk));
}

TEST_F(MakeBackupTest, OneFullChunkFitsUnderTheSameLimit) {
  const std::string original = Original(kChunk);
  EXPECT_EQ(fixtures::RunInChild([&] { return BackupWithFileSizeLimit(original, kChunk); }), 1);
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
}

// A worker thread whose run has been cancelled before it makes the backup.
class BackupThread : public vcl::TThread {
 public:
  BackupThread(std::string fileName, std::int64_t size)
      : TThread(true), fileName_(std::move(fileName)), size_(size) {}
  bool Result = false;
  bool SawCancel = false;

 protected:
  void Execute() override {
    TBaseReplacer replacer(this);
    SawCancel = replacer.Cancelled();
    Result = replacer.MakeBackup(fileName_, size_);
  }

 private:
  std::string fileName_;
  std::int64_t size_;
};

class CancelledBackup : public MakeBackupTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CancelledBackup, LeavesNoBackupAndFails) {
  const std::string original = Original(GetParam());
  BackupThread thread(original, static_cast<std::int64_t>(GetParam()));
  thread.Terminate();
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(thread.SawCancel);
  EXPECT_FALSE(thread.Result);
  EXPECT_FALSE(Exists(original + ".bak"));
  EXPECT_EQ(ReadBytes(original).size(), GetParam());
}

// With nothing to copy only the test after the copy sees the cancel.
INSTANTIATE_TEST_SUITE_P(MakeBackup, CancelledBackup, ::testing::Values(0, kChunk + 1));

TEST_F(MakeBackupTest, RunningOwnerThatWasNotCancelledGetsItsBackup) {
  const std::string original = Original(kChunk + 1);
  BackupThread thread(original, kChunk + 1);
  thread.Resume();
  thread.WaitFor();
  EXPECT_FALSE(thread.SawCancel);
  EXPECT_TRUE(thread.Result);
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
}

}  // namespace
