/*
 * Checks TBaseReplacer::MakeBackup, which copies a file of a given measured size to a backup
 * beside the original. MakeBackupTest gives each test a temporary folder and a replacer without an
 * owner. Tests write an original with Original, sometimes fill backup names first, and then
 * compare the bytes, names and modes left in the folder. Failures that must strike in the middle
 * of a copy are made in a child process, through a file size limit, a small full disk or a kill at
 * a named stop point, so the test process itself survives. Cancellation is tested through a
 * suspended worker thread that owns the replacer and is terminated before it runs.
 */
#include "BaseReplacer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "system/FileApi.h"
#include "thread/TThread.h"

namespace {

using fixtures::Exists;
using fixtures::ReadBytes;
using fixtures::StatOf;
using fixtures::TempFolder;
using Names = std::vector<std::string>;

// The tests treat this as the size of one piece of the copy: the sizes below probe it exactly and
// one byte past it, the file size limit allows exactly one piece, and a kill at the copy's stop
// point leaves a file of this size.
constexpr std::size_t kChunk = 200000;

class MakeBackupTest : public ::testing::Test {
 protected:
  // Writes size pattern bytes as report.xls in the test's folder and returns its path, so every
  // test's original and backup names are fixed.
  std::string Original(std::size_t size) {
    const std::string name = folder_ / "report.xls";
    fixtures::WriteBytes(name, fixtures::PatternBytes(size));
    return name;
  }
  // Fills a backup name with content that differs from every original, so an overwrite would show.
  void Touch(const std::string& name) { fixtures::WriteBytes(name, "earlier backup"); }

  TempFolder folder_;
  // With no owner, Cancelled stays false, as the first test checks, so nothing can stop the copy.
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
  // The measured size equals the file's size here, so the whole file is copied.
  ASSERT_TRUE(replacer_.MakeBackup(original, static_cast<std::int64_t>(GetParam())));
  ASSERT_TRUE(Exists(original + ".bak"));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_EQ(ReadBytes(original).size(), GetParam());
  // Only the original and one backup remain, so no temporary file outlives a successful copy.
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (Names{"report.xls", "report.xls.bak"}));
}

// Empty, one chunk exactly, one byte into a second chunk, several chunks.
INSTANTIATE_TEST_SUITE_P(MakeBackup, CopySizes,
                         ::testing::Values(0, 1, kChunk, kChunk + 1, 3 * kChunk + 17));

TEST_F(MakeBackupTest, CopiesOnlyTheSizeMeasuredBefore) {
  const std::string original = Original(1000);
  // 600 of 1000 bytes: the backup holds the first 600, which shows the copy stops at the size
  // given and not at the end of the file.
  ASSERT_TRUE(replacer_.MakeBackup(original, 600));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original).substr(0, 600));
}

TEST_F(MakeBackupTest, FileShorterThanItsMeasuredSizeFails) {
  const std::string original = Original(100);
  // Asking for 200 bytes of a 100-byte file must fail rather than leave a 100-byte backup.
  EXPECT_FALSE(replacer_.MakeBackup(original, 200));
}

TEST_F(MakeBackupTest, NeverOverwritesAnEarlierBackup) {
  const std::string original = Original(10);
  Touch(original + ".bak");
  Touch(original + ".bak0");
  // .bak and .bak0 are taken, so the first free name is .bak1, and both earlier files keep their
  // bytes.
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak1"), ReadBytes(original));
  EXPECT_EQ(ReadBytes(original + ".bak"), "earlier backup");
  EXPECT_EQ(ReadBytes(original + ".bak0"), "earlier backup");
}

TEST_F(MakeBackupTest, NumbersAreTriedOnlyWhenThePlainNameIsTaken) {
  const std::string original = Original(10);
  Touch(original + ".bak1");
  // A taken .bak1 does not matter while .bak is free, and no numbered name is even created.
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_FALSE(Exists(original + ".bak0"));
}

TEST_F(MakeBackupTest, FolderOfThatNameCountsAsTaken) {
  const std::string original = Original(10);
  // A directory at .bak pushes the backup on to .bak0.
  ASSERT_EQ(::mkdir((original + ".bak").c_str(), 0755), 0);
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_EQ(ReadBytes(original + ".bak0"), ReadBytes(original));
}

// Whatever lies under a name takes it, the name itself looked at and not
// where a link leads: the backup moves on to the next name and leaves the
// entry, and what a link names, as they were.
TEST_F(MakeBackupTest, EntriesThatAreNoFilesCountAsTakenToo) {
  // Target of the dangling link; it must still be missing after each backup, which shows nothing
  // wrote through the link.
  const std::string elsewhere = folder_ / "elsewhere";
  const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> entries = {
      {"dangling link", [&](const std::string& name) { return ::symlink(elsewhere.c_str(), name.c_str()) == 0; }},
      {"named pipe", [](const std::string& name) { return ::mkfifo(name.c_str(), 0644) == 0; }},
      {"socket", [](const std::string& name) {
         const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Copies at most one byte less than the buffer into a zeroed address, so the path stays
         // terminated.
         name.copy(address.sun_path, sizeof address.sun_path - 1);
         // A name too long to fit counts as failure instead of binding a shortened path somewhere
         // else.
         const bool bound = socket >= 0 && name.size() < sizeof address.sun_path &&
                            ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         // Closing the socket leaves its file in the folder, and that file is what takes the name.
         if (socket >= 0) ::close(socket);
         return bound;
       }},
  };
  const std::string original = Original(10);
  for (const auto& [what, make] : entries) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(make(original + ".bak"));
    ASSERT_TRUE(replacer_.MakeBackup(original, 10));
    EXPECT_EQ(ReadBytes(original + ".bak0"), ReadBytes(original));
    EXPECT_FALSE(Exists(elsewhere));
    // Each pass removes the entry and the backup at its end, so the next kind of entry starts
    // again from a free .bak0.
    const std::string entry = original + ".bak";
    struct stat st {};
    ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
    // lstat looks at the entry itself, so a link is seen as a link and not as what it names.
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "the entry stays what it was";
    ::unlink(entry.c_str());
    ::unlink((original + ".bak0").c_str());
  }
}

TEST_F(MakeBackupTest, BackupSwitchedOffTouchesNothing) {
  replacer_.FBackup = 0;
  // With backups off, MakeBackup returns true at once, even for an original that does not exist.
  EXPECT_TRUE(replacer_.MakeBackup(folder_ / "missing.xls", 10));
  const std::string original = Original(10);
  replacer_.FBackup = 2;  // only 1 asks for a backup
  EXPECT_TRUE(replacer_.MakeBackup(original, 10));
  EXPECT_FALSE(Exists(original + ".bak"));
}

TEST_F(MakeBackupTest, MissingOriginalFailsWithoutCreatingABackup) {
  const std::string missing = folder_ / "missing.xls";
  // A missing original must fail before any backup name is created.
  EXPECT_FALSE(replacer_.MakeBackup(missing, 10));
  EXPECT_FALSE(Exists(missing + ".bak"));
}

TEST_F(MakeBackupTest, OriginalLockedByAnotherProcessFails) {
  const std::string original = Original(10);
  // The holder keeps the original open for the rest of the test; MakeBackup must fail while it
  // does and create no backup.
  fixtures::FileHolder holder(original, win::GENERIC_READ | win::GENERIC_WRITE, 0);
  ASSERT_TRUE(holder.Opened());
  EXPECT_FALSE(replacer_.MakeBackup(original, 10));
  EXPECT_FALSE(Exists(original + ".bak"));
}

// Root may write anywhere, so an ordinary user makes the backup; in a folder
// that user may write, the same steps succeed.
TEST_F(MakeBackupTest, FolderThatTheUserMayNotWriteFails) {
  // A subfolder the unprivileged user may write, while the test folder itself is closed to that
  // user, so the same backup fails in one and succeeds in the other.
  const std::string open = fixtures::OpenFolder(folder_, "open");
  const std::string closedOriginal = Original(10);
  const std::string openOriginal = open + "/report.xls";
  fixtures::WriteBytes(openOriginal, "0123456789");
  // Returns the child's exit value: 1 when the backup succeeded, 0 when it failed.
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
  // 254 marks a limit that could not be set and matches neither expected value; ignoring SIGXFSZ
  // next makes the oversized write fail with an error instead of killing the child.
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 254;
  ::signal(SIGXFSZ, SIG_IGN);
  TBaseReplacer replacer(nullptr);
  return replacer.MakeBackup(original, size) ? 1 : 0;
}

// A backup's name must never hold a cut-short copy: a user who restores
// it would restore a broken workbook.
TEST_F(MakeBackupTest, WriteFailureInTheMiddleLeavesNothingBehind) {
  // With kChunk + 1 bytes, the first chunk fits under the limit and the one-byte second chunk does
  // not.
  const std::string original = Original(kChunk + 1);
  EXPECT_EQ(fixtures::RunInChild([&] { return BackupWithFileSizeLimit(original, kChunk + 1); }),
            0);
  // Neither a backup nor its temporary file may remain.
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (Names{"report.xls"}));
}

TEST_F(MakeBackupTest, OneFullChunkFitsUnderTheSameLimit) {
  const std::string original = Original(kChunk);
  // Exactly kChunk bytes fit, which shows the failure above comes from the second chunk and not
  // from a limit set too low.
  EXPECT_EQ(fixtures::RunInChild([&] { return BackupWithFileSizeLimit(original, kChunk); }), 1);
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
}

TEST_F(MakeBackupTest, AFullDiskLeavesNoBackupAndTheOriginalWhole) {
  fixtures::SmallDisk disk(folder_ / "disk", 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string original = disk / "report.xls";
  const std::string bytes = fixtures::PatternBytes(3 * kChunk);
  fixtures::WriteBytes(original, bytes);
  // Only kChunk bytes stay free, far less than the 3 * kChunk the copy needs.
  disk.FillLeaving(kChunk);
  EXPECT_FALSE(replacer_.MakeBackup(original, 3 * kChunk));
  // Only the filler and the original remain, so the cut-short temporary file was removed.
  EXPECT_EQ(fixtures::FolderEntries(disk.Path()), (Names{"filler", "report.xls"}));
  EXPECT_EQ(ReadBytes(original), bytes);
}

// A run killed in the middle of the copy leaves its temporary file, never a
// backup's name; the next backup into the folder clears it away and takes
// the plain name.
TEST_F(MakeBackupTest, KilledDuringTheCopyLeavesNoBackupAndTheNextOneClearsUp) {
  const std::string original = Original(3 * kChunk);
  // The child is killed at the copy's stop point, after its first chunk has been written.
  ASSERT_TRUE(fixtures::KilledAtStopPoint("backup-copy", [&] {
    TBaseReplacer replacer(nullptr);
    replacer.MakeBackup(original, 3 * kChunk);
  }));
  const Names left = fixtures::FolderEntries(folder_.Path());
  ASSERT_EQ(left.size(), 2u);
  // The test takes the first entry to be the killed run's temporary file, whose name embeds the
  // backup's name.
  EXPECT_NE(left[0].find(".report.xls.bak."), std::string::npos) << left[0];
  EXPECT_EQ(ReadBytes(folder_ / left[0]).size(), kChunk) << "cut short after its first chunk";

  // This backup must clear the leftover away, since afterwards the folder may hold only report.xls
  // and its backup under the plain name.
  ASSERT_TRUE(replacer_.MakeBackup(original, 3 * kChunk));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (Names{"report.xls", "report.xls.bak"}));
}

TEST_F(MakeBackupTest, KilledOnceTheBackupHasItsNameLeavesItWhole) {
  const std::string original = Original(kChunk + 1);
  // Killed at the rename stop point, the backup already carries its final name and all of its
  // content.
  ASSERT_TRUE(fixtures::KilledAtStopPoint("backup-rename", [&] {
    TBaseReplacer replacer(nullptr);
    replacer.MakeBackup(original, kChunk + 1);
  }));
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (Names{"report.xls", "report.xls.bak"}));
}

TEST_F(MakeBackupTest, TheBackupHasTheOriginalsModeAndOwner) {
  const std::string original = Original(10);
  for (const mode_t mode : {0600u, 0640u, 0604u, 0664u, 0644u, 0755u}) {
    ASSERT_EQ(::chmod(original.c_str(), mode), 0);
    ::unlink((original + ".bak").c_str());
    // Each pass first unlinks the previous backup, so every pass writes the plain .bak name.
    ASSERT_TRUE(replacer_.MakeBackup(original, 10)) << std::oct << mode;
    EXPECT_EQ(StatOf(original + ".bak").st_mode & 07777, mode) << std::oct << mode;
  }
  // Changing a file's owner needs root; the mode checks above run for any user.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(original.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(replacer_.MakeBackup(original, 10));
  // The .bak from the last pass is still there, so this backup goes to .bak0.
  EXPECT_EQ(StatOf(original + ".bak0").st_uid, kNobody);
  EXPECT_EQ(StatOf(original + ".bak0").st_gid, kNobody);
}

// Another user's backup of a workbook in a shared folder is that user's;
// the group's rights would let the user's own group in, so they go.
TEST_F(MakeBackupTest, ABackupThatCannotKeepTheGroupIsNeverMoreOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string shared = fixtures::OpenFolder(folder_, "shared");
  const std::string original = shared + "/report.xls";
  fixtures::WriteBytes(original, "root's workbook");
  ASSERT_EQ(::chmod(original.c_str(), 0664), 0);
  EXPECT_EQ(fixtures::RunAsNobody([&] {
              TBaseReplacer replacer(nullptr);
              return replacer.MakeBackup(original, 15) ? 0 : 1;
            }),
            0);
  EXPECT_EQ(ReadBytes(original + ".bak"), "root's workbook");
  // 0664 loses its group bits and becomes 0604, because the backup belongs to the unprivileged
  // user and the original's group rights would open it to that user's group.
  EXPECT_EQ(StatOf(original + ".bak").st_mode & 07777, 0604u);
}

// A worker thread whose run has been cancelled before it makes the backup.
class BackupThread : public vcl::TThread {
 public:
  // Passing true makes the thread wait for Resume, which lets a test call Terminate before Execute
  // runs.
  BackupThread(std::string fileName, std::int64_t size)
      : TThread(true), fileName_(std::move(fileName)), size_(size) {}
  bool Result = false;
  bool SawCancel = false;

 protected:
  void Execute() override {
    // The thread itself is the owner, so Cancelled reports whether it was terminated.
    TBaseReplacer replacer(this);
    // Recorded before the backup, to show the cancel was already visible when MakeBackup started.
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
  // Terminate comes before Resume, so the cancel is set before Execute starts.
  thread.Terminate();
  thread.Resume();
  // WaitFor returns after Execute has finished, so the result fields are read only once the thread
  // is done with them.
  thread.WaitFor();
  EXPECT_TRUE(thread.SawCancel);
  EXPECT_FALSE(thread.Result);
  // A cancelled backup leaves neither a backup nor a temporary file.
  EXPECT_EQ(fixtures::FolderEntries(folder_.Path()), (Names{"report.xls"}));
  EXPECT_EQ(ReadBytes(original).size(), GetParam());
}

// With nothing to copy only the test after the copy sees the cancel.
INSTANTIATE_TEST_SUITE_P(MakeBackup, CancelledBackup, ::testing::Values(0, kChunk + 1));

TEST_F(MakeBackupTest, RunningOwnerThatWasNotCancelledGetsItsBackup) {
  const std::string original = Original(kChunk + 1);
  BackupThread thread(original, kChunk + 1);
  // Resumed without Terminate, the owner is running and not cancelled.
  thread.Resume();
  thread.WaitFor();
  EXPECT_FALSE(thread.SawCancel);
  EXPECT_TRUE(thread.Result);
  EXPECT_EQ(ReadBytes(original + ".bak"), ReadBytes(original));
}

}  // namespace
