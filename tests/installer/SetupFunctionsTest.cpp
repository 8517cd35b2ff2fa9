/*
 * Runs TOperations, a thread that copies this program's own resources into a target folder: the
 * first listed name gets file1, the second gets file2, and so on. Each test checks the bytes that
 * land on disk, the progress and error reports, and the result code. The fixture's CopyInto hooks
 * the thread's three callbacks to its fields, starts the thread, waits for it and then reads its
 * counters. A stop is made by calling Terminate from inside the progress callback once a chosen
 * number of reports has arrived. GetRCDataSize is tested on its own.
 */
#include "SetupFunctions.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileFixtures.h"
#include "system/ErrorText.h"
#include "system/Resources.h"

// The test program carries file1 (three chunks' worth) and file2 (one short
// chunk); file3 is missing.
namespace {

// The sizes of the resources file1 and file2; with chunks of 200000 bytes, file1 takes three
// writes.
constexpr std::int64_t kFile1Size = 450000;
constexpr std::int64_t kFile2Size = 1000;

struct Report {
  win::DWORD code;
  std::string text;
};

class CopyThreadTest : public ::testing::Test {
 protected:
  // Every test writes into folder, so a folder that could not be made stops the test at once.
  void SetUp() override { ASSERT_TRUE(folder.Valid()); }

  // Runs a copy of the resources to the names and waits for its end; the
  // wait serves the thread's reports, as the wizard's main thread does.
  void Copy(const std::vector<std::string>& names) { CopyInto(folder.Path(), names); }
  void CopyInto(const std::string& target, const std::vector<std::string>& names) {
    TOperations copy(true, names);
    copy.FTargetDir = target;
    copy.OnProgress = [this](TOperations& sender, std::int32_t percent) {
      progress.push_back(percent);
      // Report 1 is the one made before the first file, so Terminate is called inside report
      // number stopAtReport and the thread acts on it at its next check.
      if (stopAtReport && progress.size() == *stopAtReport) sender.Terminate();
    };
    copy.OnError = [this](TOperations&, win::DWORD code, const std::string& text) {
      errors.push_back({code, text});
    };
    // Records FResultCode as it stands when OnTerminate fires, so tests can check that it is
    // already set by then, and not only after WaitFor.
    copy.OnTerminate = [this](vcl::TThread& sender) {
      resultAtTerminate = static_cast<TOperations&>(sender).FResultCode;
    };
    copy.Start();
    copy.WaitFor();
    result = copy.FResultCode;
    total = copy.FTotalSize;
    written = copy.FWritten;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
  // The bytes of a resource as this program carries it, the reference that a copied file must
  // match.
  std::string Resource(const char* name) const {
    const win::HRSRC resource = win::FindResource(name);
    return {static_cast<const char*>(win::LockResource(resource)), win::SizeofResource(resource)};
  }

  fixtures::TempFolder folder;
  std::vector<std::int32_t> progress;
  std::vector<Report> errors;
  std::optional<std::size_t> stopAtReport;
  std::int32_t result = -1;
  std::int32_t resultAtTerminate = -1;
  std::int64_t total = -1;
  std::int64_t written = -1;
};

// The name is matched regardless of case, and a missing name or a null name gives 0.
TEST(GetRCDataSize, SizeOfTheResourceFoundInAnyCase) {
  EXPECT_EQ(GetRCDataSize("file1"), kFile1Size);
  EXPECT_EQ(GetRCDataSize("FILE2"), kFile2Size);
  EXPECT_EQ(GetRCDataSize("file3"), 0u);
  EXPECT_EQ(GetRCDataSize(nullptr), 0u);
}

TEST_F(CopyThreadTest, WritesEveryResourceWholeWithProgressInChunks) {
  Copy({"/first.bin", "/second.bin"});
  EXPECT_EQ(result, kCopyDone);
  EXPECT_EQ(resultAtTerminate, kCopyDone);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(fixtures::ReadBytes(folder / "first.bin"), Resource("file1"));
  EXPECT_EQ(fixtures::ReadBytes(folder / "second.bin"), Resource("file2"));
  // The total covers all listed resources from the first report on; percentages are truncated, so
  // 400000 of 451000 (88.7) reports as 88.
  EXPECT_EQ(total, kFile1Size + kFile2Size);
  EXPECT_EQ(written, total);
  // Before each file, then after each chunk: 200000, 400000 and 450000 of
  // 451000 bytes, then the short file.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 44, 88, 99, 99, 100}));
}

// The single name takes file1 because resources follow list position, not the target name; no tail
// of the 5000-byte old file may remain.
TEST_F(CopyThreadTest, AnExistingFileIsEmptiedAndOverwritten) {
  fixtures::WriteBytes(folder / "second.bin", std::string(5000, 'x'));
  Copy({"/second.bin"});
  EXPECT_EQ(result, kCopyDone);
  EXPECT_EQ(fixtures::ReadBytes(folder / "second.bin"), Resource("file1"));
}

// The constructor copies the list into FFiles, so the caller may change its vector afterwards.
TEST_F(CopyThreadTest, LaterChangesToTheCallersListDoNotReachTheThread) {
  std::vector<std::string> names{"/first.bin"};
  TOperations copy(true, names);
  names.push_back("/second.bin");
  names[0] = "/other.bin";
  EXPECT_EQ(copy.FFiles, std::vector<std::string>{"/first.bin"});
}

TEST_F(CopyThreadTest, MissingResourceFailsBeforeItsFileIsCreated) {
  // There is no file3, so the third name fails when its resource is looked up.
  Copy({"/first.bin", "/second.bin", "/third.bin"});
  EXPECT_EQ(result, kCopyFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "GET RESOURCE: Error ");
  EXPECT_EQ(errors[0].code, win::ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_FALSE(Exists("third.bin"));
  // Files written whole before stay.
  EXPECT_EQ(fixtures::ReadBytes(folder / "first.bin"), Resource("file1"));
  EXPECT_EQ(fixtures::ReadBytes(folder / "second.bin"), Resource("file2"));
}

// One way for creating the target to fail: a setup run on a fresh folder, and the system code that
// must result.
struct CreateFailure {
  const char* what;
  std::function<void(const fixtures::TempFolder&)> prepare;
  win::DWORD code;
};

TEST_F(CopyThreadTest, TargetThatCannotBeCreatedFailsWithTheSystemsCode) {
  // Declared outside the cases so that the holding child outlives the copy; each round resets it
  // at its end.
  std::unique_ptr<ChildHoldingFile> holder;
  const std::vector<CreateFailure> cases = {
      {"read-only file",
       [](const fixtures::TempFolder& f) {
         fixtures::WriteBytes(f / "second.bin", "old");
         ::chmod((f / "second.bin").c_str(), 0444);
       },
       win::ERROR_ACCESS_DENIED},
      {"held by another process without sharing",
       [&holder](const fixtures::TempFolder& f) {
         fixtures::WriteBytes(f / "second.bin", "old");
         // Keeps the old file open from another process while the copy runs.
         holder = std::make_unique<ChildHoldingFile>(f / "second.bin", 0);
         ASSERT_TRUE(holder->Holding());
       },
       win::ERROR_SHARING_VIOLATION},
  };
  for (const CreateFailure& failure : cases) {
    SCOPED_TRACE(failure.what);
    fixtures::TempFolder target;
    ASSERT_TRUE(target.Valid());
    failure.prepare(target);
    errors.clear();
    // first.bin is written whole before creating second.bin fails, and that failure ends the copy
    // with a single report.
    CopyInto(target.Path(), {"/first.bin", "/second.bin", "/third.bin"});
    EXPECT_EQ(result, kCopyFailed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "CREATE FILE: Error ");
    EXPECT_EQ(errors[0].code, failure.code) << win::SysErrorMessage(errors[0].code);
    EXPECT_EQ(fixtures::ReadBytes(target / "first.bin"), Resource("file1"));
    // The old content stays, so a failed creation leaves the existing file untouched.
    EXPECT_EQ(fixtures::ReadBytes(target / "second.bin"), "old");
    holder.reset();
  }
}

TEST_F(CopyThreadTest, MissingTargetFolderFailsAtCreation) {
  CopyInto(folder / "no such folder", {"/first.bin"});
  EXPECT_EQ(result, kCopyFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "CREATE FILE: Error ");
  EXPECT_EQ(errors[0].code, win::ERROR_PATH_NOT_FOUND);
}

// A process may not grow a file past its size limit: the write that would
// is refused, as on a full disk.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. SIGXFSZ is ignored because its default action ends the
  // process; ignored, the overlong write fails with an error instead.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the saved limit and the previous handler, so later tests can write files of any size.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(CopyThreadTest, FailedWriteIsReportedOnceAndTheHalfFileDeleted) {
  {
    // 300000 lets the first chunk of 200000 bytes through and refuses the second, which would
    // reach 400000; the block lifts the limit before the checks.
    const FileSizeLimit limit(300000);
    Copy({"/first.bin", "/second.bin"});
  }
  EXPECT_EQ(result, kCopyFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "WRITE TO FILE: Error ");
  EXPECT_EQ(errors[0].code, win::ERROR_DISK_FULL);
  EXPECT_FALSE(Exists("first.bin"));
  EXPECT_FALSE(Exists("second.bin"));
  // The first chunk was written, the second refused.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 44}));
}

// Every way a copy can end early leaves a file that was there as it was,
// and nothing of the new bytes behind.
TEST_F(CopyThreadTest, ACopyThatEndsEarlyLeavesThePreviousFileAsItWas) {
  const std::string old(300000, 'o');
  struct EarlyEnd {
    const char* what;
    std::optional<rlim_t> sizeLimit;
    std::optional<std::size_t> stopAt;
    std::int32_t result;
  };
  const std::vector<EarlyEnd> cases = {
      {"the disk refuses the second chunk", 300000, std::nullopt, kCopyFailed},
      {"a stop between chunks", std::nullopt, 2, kCopyStopped},
  };
  for (const EarlyEnd& end : cases) {
    SCOPED_TRACE(end.what);
    fixtures::TempFolder target;
    ASSERT_TRUE(target.Valid());
    fixtures::WriteBytes(target / "first.bin", old);
    ::chmod((target / "first.bin").c_str(), 0640);
    errors.clear();
    progress.clear();
    // The fixture's fields outlive each round, so they are reset here; progress must start empty
    // because stopAtReport counts its entries.
    stopAtReport = end.stopAt;
    {
      // Only the first case gets a limit, and the limit ends with the block, before the checks
      // run.
      std::optional<FileSizeLimit> limit;
      if (end.sizeLimit) limit.emplace(*end.sizeLimit);
      CopyInto(target.Path(), {"/first.bin", "/second.bin"});
    }
    EXPECT_EQ(result, end.result);
    EXPECT_EQ(errors.size(), end.result == kCopyFailed ? 1u : 0u);
    if (!errors.empty()) {
      EXPECT_EQ(errors[0].text, "WRITE TO FILE: Error ");
    }
    EXPECT_EQ(fixtures::ReadBytes(target / "first.bin"), old);
    struct stat st {};
    ASSERT_EQ(::stat((target / "first.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(target.Path())) {
      left.push_back(entry.path().filename().string());
    }
    // No temporary or partial file is left beside the old one.
    EXPECT_EQ(left, std::vector<std::string>{"first.bin"});
  }
}

// A host that has the old library open or mapped keeps reading the old
// bytes: the new file is another inode under the same name, with the old
// file's mode.
TEST_F(CopyThreadTest, AReplacedFileIsANewFileAndTheOldOneStaysWholeForItsReaders) {
  const std::string old(300000, 'o');
  fixtures::WriteBytes(folder / "first.bin", old);
  ::chmod((folder / "first.bin").c_str(), 0750);
  // Opened before the copy, this descriptor keeps the old inode in use, as a running host would.
  const int reader = ::open((folder / "first.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct stat before {};
  ASSERT_EQ(::stat((folder / "first.bin").c_str(), &before), 0);
  Copy({"/first.bin"});
  EXPECT_EQ(result, kCopyDone);
  struct stat after {};
  ASSERT_EQ(::stat((folder / "first.bin").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0750u);
  EXPECT_EQ(fixtures::ReadBytes(folder / "first.bin"), Resource("file1"));
  // One byte more than the old size, so a file that had grown would show its extra byte.
  std::string seen(old.size() + 1, '\0');
  const ssize_t read = ::pread(reader, seen.data(), seen.size(), 0);
  ::close(reader);
  ASSERT_GE(read, 0);
  seen.resize(static_cast<std::size_t>(read));
  EXPECT_EQ(seen, old);
}

// A symbolic link under a target name, whether it leads to a file outside
// the folder or to nothing, is replaced by the file itself; what it
// pointed at is never written or created.
TEST_F(CopyThreadTest, ALinkUnderATargetNameIsReplacedAndNeverFollowed) {
  fixtures::TempFolder outside;
  ASSERT_TRUE(outside.Valid());
  fixtures::WriteBytes(outside / "victim.txt", "precious");
  // first.bin points at an existing file outside the folder, and second.bin at a name that does
  // not exist.
  std::filesystem::create_symlink(outside / "victim.txt", folder / "first.bin");
  std::filesystem::create_symlink(outside / "nothing yet.txt", folder / "second.bin");
  Copy({"/first.bin", "/second.bin"});
  EXPECT_EQ(result, kCopyDone);
  EXPECT_TRUE(errors.empty());
  for (const char* name : {"first.bin", "second.bin"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
  }
  EXPECT_EQ(fixtures::ReadBytes(folder / "first.bin"), Resource("file1"));
  EXPECT_EQ(fixtures::ReadBytes(folder / "second.bin"), Resource("file2"));
  EXPECT_EQ(fixtures::ReadBytes(outside / "victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists(outside / "nothing yet.txt"));
}

TEST_F(CopyThreadTest, AFolderUnderATargetNameFailsAtCreation) {
  // Creation fails with access denied here, and the folder is not removed.
  std::filesystem::create_directories(folder / "first.bin");
  Copy({"/first.bin"});
  EXPECT_EQ(result, kCopyFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "CREATE FILE: Error ");
  EXPECT_EQ(errors[0].code, win::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "first.bin"));
}

TEST_F(CopyThreadTest, StopBetweenChunksDeletesTheFileBeingWritten) {
  stopAtReport = 2;  // after the first chunk of the first file
  Copy({"/first.bin", "/second.bin"});
  EXPECT_EQ(result, kCopyStopped);
  // OnTerminate already sees the stop as the result, and the stop makes no error report.
  EXPECT_EQ(resultAtTerminate, kCopyStopped);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(Exists("first.bin"));
  EXPECT_FALSE(Exists("second.bin"));
  EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 44}));
}

TEST_F(CopyThreadTest, StopAfterAFilesLastChunkKeepsThatFileAndCopiesNoMore) {
  stopAtReport = 4;  // the report after the first file's last chunk
  Copy({"/first.bin", "/second.bin"});
  EXPECT_EQ(result, kCopyStopped);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(fixtures::ReadBytes(folder / "first.bin"), Resource("file1"));
  // The stop is acted on before second.bin is created, so no empty file is made for it.
  EXPECT_FALSE(Exists("second.bin"));
}

TEST_F(CopyThreadTest, AStopRequestOverridesAFailure) {
  stopAtReport = 7;  // the report before the missing third resource is looked up
  Copy({"/first.bin", "/second.bin", "/third.bin"});
  EXPECT_EQ(result, kCopyStopped);
  // The result is Stopped and no error is reported, even though the third resource is missing.
  EXPECT_TRUE(errors.empty());
}

// With no names there are no reports at all, not even a 0, and the total is 0.
TEST_F(CopyThreadTest, AnEmptyListEndsDoneWithoutReports) {
  Copy({});
  EXPECT_EQ(result, kCopyDone);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(total, 0);
}

}  // namespace
