/*
 * Checks the file probes on a 1234-byte file made fresh for each test, on a folder, on missing and
 * empty names, and while the file is held in different ways. When CanOpenExclusive refuses, the
 * last error tells why: file not found, access denied or sharing violation. GetFileSize64 gives -1
 * whenever it cannot measure, which includes a file held with no sharing, while a read-only file
 * or one shared for reading is still measured. Checks that need an ordinary user run the probe in
 * a child through RunAsNobody and compare the value it returns.
 */
#include "OrvantaFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "system/FileApi.h"
#include "system/LastError.h"

namespace {

using fixtures::FileHolder;
using fixtures::TempFolder;

class OrvantaFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_ / "book.xlsx";
    fixtures::WriteBytes(file_, std::string(1234, 'x'));
  }

  TempFolder folder_;
  std::string file_;
};

TEST_F(OrvantaFunctionsTest, PlainFileCanBeOpenedExclusivelyAndMeasured) {
  EXPECT_TRUE(PathExists(file_));
  EXPECT_EQ(GetFileSize64(file_), 1234);
  EXPECT_TRUE(CanOpenExclusive(file_));
  // The probe holds nothing open afterwards.
  EXPECT_TRUE(CanOpenExclusive(file_));
}

// A missing file gives -1 for its size, and the refused probe leaves ERROR_FILE_NOT_FOUND as the
// last error.
TEST_F(OrvantaFunctionsTest, MissingFile) {
  const std::string missing = folder_ / "missing.xlsx";
  EXPECT_FALSE(PathExists(missing));
  EXPECT_EQ(GetFileSize64(missing), -1);
  EXPECT_FALSE(CanOpenExclusive(missing));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

// A folder exists but is no file, so it has no size and cannot be opened exclusively.
TEST_F(OrvantaFunctionsTest, Folder) {
  EXPECT_TRUE(PathExists(folder_.Path()));
  EXPECT_EQ(GetFileSize64(folder_.Path()), -1);
  EXPECT_FALSE(CanOpenExclusive(folder_.Path()));
}

TEST_F(OrvantaFunctionsTest, EmptyName) {
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(CanOpenExclusive(""));
  EXPECT_EQ(GetFileSize64(""), -1);
}

// Existence and size need no write access, so a read-only file still measures 1234 bytes while the
// exclusive open is denied.
TEST_F(OrvantaFunctionsTest, ReadOnlyFileIsRefusedButMeasured) {
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  EXPECT_FALSE(CanOpenExclusive(file_));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileSize64(file_), 1234);
  EXPECT_TRUE(PathExists(file_));
}

// Share mode 0 also blocks the open that measuring needs, hence -1, while the path still exists.
TEST_F(OrvantaFunctionsTest, FileHeldExclusivelyByAnotherProcess) {
  FileHolder holder(file_, win::GENERIC_READ | win::GENERIC_WRITE, 0);
  ASSERT_TRUE(holder.Opened());
  EXPECT_FALSE(CanOpenExclusive(file_));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(GetFileSize64(file_), -1);
  EXPECT_TRUE(PathExists(file_));
}

// A holder that shares for reading lets the size be read but still makes the probe report a
// sharing violation.
TEST_F(OrvantaFunctionsTest, FileHeldWithReadSharingByAnotherProcess) {
  FileHolder holder(file_, win::GENERIC_READ, win::FILE_SHARE_READ);
  ASSERT_TRUE(holder.Opened());
  EXPECT_FALSE(CanOpenExclusive(file_));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(GetFileSize64(file_), 1234);
}

// Another program that knows nothing of locks and only reads the file.
TEST_F(OrvantaFunctionsTest, FileThatAnotherProgramOnlyReadsWithoutALock) {
  {
    // The reader takes no record lock at all, yet the probe must still see it; once the reader is
    // destroyed at the end of the block, the file is free again.
    const fixtures::ForeignHolder reader(
        file_, fixtures::ForeignHold{"reader", false, fixtures::RecordLock::None, F_UNLCK});
    ASSERT_TRUE(reader.Holding());
    EXPECT_FALSE(CanOpenExclusive(file_));
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(GetFileSize64(file_), 1234);
  }
  EXPECT_TRUE(CanOpenExclusive(file_));
}

// A user who may take no lease on the file (root's, writable by all) sees
// a reader among the open files of that user's own programs.
TEST_F(OrvantaFunctionsTest, FileThatAnotherProgramOfTheUserReadsWithoutALease) {
  // The file is writable by all, so the ordinary user could open it. The child returns 1 if the
  // probe succeeds, 0 for a sharing violation and 2 otherwise, so 0 is expected while the reader
  // holds the file and 1 after; the content shows the probe wrote nothing.
  const std::string open = fixtures::OpenFolder(folder_, "open");
  const std::string shared = open + "/shared.xlsx";
  fixtures::WriteBytes(shared, "root's");
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
  const auto probeAsNobody = [&] {
    return fixtures::RunAsNobody([&] {
      if (CanOpenExclusive(shared)) return 1;
      return win::GetLastError() == win::ERROR_SHARING_VIOLATION ? 0 : 2;
    });
  };
  {
    const fixtures::ReaderAsNobody reader(shared);
    ASSERT_TRUE(reader.Holding());
    EXPECT_EQ(probeAsNobody(), 0);
  }
  EXPECT_EQ(probeAsNobody(), 1);
  EXPECT_EQ(fixtures::ReadBytes(shared), "root's");
}

// A handle held in this same process counts as well, and closing it frees the file for the next
// probe.
TEST_F(OrvantaFunctionsTest, FileHeldByThisProcess) {
  win::FileHandle held = win::CreateFile(file_, win::GENERIC_READ, win::FILE_SHARE_READ,
                                         win::OPEN_EXISTING, 0);
  ASSERT_TRUE(held.IsValid());
  EXPECT_FALSE(CanOpenExclusive(file_));
  held.Close();
  EXPECT_TRUE(CanOpenExclusive(file_));
}

// The file is extended to 5 << 30 = 5368709120 bytes without writing data. Its size must come back
// in full, not reduced modulo 2^32, which would give 1073741824.
TEST_F(OrvantaFunctionsTest, SizeAbove4GiBIsNotCutTo32Bits) {
  const std::string large = folder_ / "large.xlsx";
  const int descriptor = ::open(large.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(descriptor, 0);
  constexpr std::int64_t kFiveGiB = std::int64_t{5} << 30;
  // The descriptor is closed before the assertion, so a failed truncate does not leave it open.
  const bool truncated = ::ftruncate(descriptor, kFiveGiB) == 0;
  ::close(descriptor);
  ASSERT_TRUE(truncated);
  EXPECT_EQ(GetFileSize64(large), kFiveGiB);
}

// A successful CanCreateFile leaves an empty file behind.
TEST_F(OrvantaFunctionsTest, CanCreateFileInWritableFolder) {
  const std::string created = folder_ / "new.ini";
  EXPECT_TRUE(CanCreateFile(created));
  ASSERT_TRUE(fixtures::Exists(created));
  EXPECT_EQ(GetFileSize64(created), 0);
}

// Root may write anywhere, so the refusal is seen by a child that has
// become an ordinary user.  The writable folder beside it shows that the
// child's refusal comes from the folder and not from the change of user.
TEST_F(OrvantaFunctionsTest, CanCreateFileAsUserWithoutWriteRights) {
  const std::string closed = folder_ / "closed";
  const std::string open = folder_ / "open";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  // mkdir's mode is reduced by the process umask, so chmod makes open writable by others for
  // certain.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);

  // kCreated lets one returned value tell success apart from the last error code that a refusal
  // returns.
  constexpr int kCreated = 200;
  auto probe = [](const std::string& name) {
    return [name] {
      return CanCreateFile(name) ? kCreated : static_cast<int>(win::GetLastError());
    };
  };
  // The refusal must give access denied and must not leave the file behind.
  EXPECT_EQ(fixtures::RunAsNobody(probe(closed + "/settings.ini")),
            static_cast<int>(win::ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fixtures::Exists(closed + "/settings.ini"));
  EXPECT_EQ(fixtures::RunAsNobody(probe(open + "/settings.ini")), kCreated);
  EXPECT_TRUE(fixtures::Exists(open + "/settings.ini"));
}

}  // namespace
