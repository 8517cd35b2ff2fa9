/*
 * Tests the Windows-style file API built on POSIX. Mode bits must appear as attributes, errno
 * failures must become Windows last-error codes, and each creation disposition must set its own
 * result. Share modes must be enforced within one process, against other processes, and against
 * other programs' record locks and plain opens. Most cases reset the last error before a call, so
 * a stale value cannot satisfy a check. Some work runs in child processes or as the unprivileged
 * nobody user, and the child's return value names the step that failed.
 */
#include "system/FileApi.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "FileFixtures.h"
#include "system/LastError.h"

namespace {

using namespace win;
using fixtures::ReadBytes;
using fixtures::WriteBytes;

class FileApiTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder. The file path data.bin inside it exists only once a
  // test writes it.
  fixtures::TempFolder temp;
  std::string file = (temp / "data.bin");

  // Every open in these tests uses normal attributes, so only access, sharing and disposition
  // vary.
  FileHandle Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
    return CreateFile(name, access, share, disposition, FILE_ATTRIBUTE_NORMAL);
  }
};

TEST_F(FileApiTest, AttributesOfFilesAndFolders) {
  WriteBytes(file, "x");
  // A folder reports the directory bit. A fresh file reports neither that bit nor read-only.
  EXPECT_EQ(GetFileAttributes(temp.Path()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  const DWORD attributes = GetFileAttributes(file);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);

  // Mode 0444 removes every write bit, and that shows as read-only. Setting
  // FILE_ATTRIBUTE_READONLY again must clear all of owner, group and other write (mask 0222), not
  // just the owner's.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributes(file) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributes(file, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(file) & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(SetFileAttributes(file, FILE_ATTRIBUTE_READONLY));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

// A missing last component gives ERROR_FILE_NOT_FOUND. A missing folder on the way, a name below a
// regular file, or an empty name gives ERROR_PATH_NOT_FOUND, and both GetFileAttributes and
// CreateFile must agree.
TEST_F(FileApiTest, MissingNamesTellAFileFromAFolderOnTheWay) {
  struct Case {
    std::string name;
    DWORD error;
  };
  WriteBytes(file, "x");
  const Case cases[] = {
      {(temp / "missing.txt"), ERROR_FILE_NOT_FOUND},
      {(temp / "no/such/folder.txt"), ERROR_PATH_NOT_FOUND},
      {file + "/below-a-file", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(c.name), INVALID_FILE_ATTRIBUTES) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    SetLastError(0);
    EXPECT_FALSE(Open(c.name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING).IsValid()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

// open(2) lets root past permission bits, so when the test runs as root the refusal has to come
// from the read-only attribute itself.
TEST_F(FileApiTest, ReadOnlyFileRefusesEveryWriteOpenEvenForRoot) {
  WriteBytes(file, "keep");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Every disposition that asks for write access is refused with ERROR_ACCESS_DENIED.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(0);
    EXPECT_FALSE(Open(file, GENERIC_WRITE, FILE_SHARE_READ, disposition).IsValid()) << disposition;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
  }
  // Truncating needs write rights even when only read access is asked for.
  EXPECT_FALSE(Open(file, GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Reading still works, and the content is still "keep", so none of the refused opens truncated
  // the file.
  EXPECT_TRUE(Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING).IsValid());
  EXPECT_EQ(ReadBytes(file), "keep");
}

// In contentAfter, an empty string means the file exists but is empty. For example, CREATE_ALWAYS
// on an existing file opens it, truncates "old" to "", and still leaves ERROR_ALREADY_EXISTS.
TEST_F(FileApiTest, DispositionsAndTheirLastErrors) {
  struct Case {
    const char* what;
    bool exists;
    DWORD disposition;
    bool opens;
    DWORD error;
    const char* contentAfter;  // nullptr: no file afterwards
  };
  const Case cases[] = {
      {"create new, missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"create new, existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"create always, missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"create always, existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, existing", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"open always, missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"open always, existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate, existing", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    ::unlink(file.c_str());
    if (c.exists) WriteBytes(file, "old");
    // The nonzero sentinel forces successful opens to set ERROR_SUCCESS or ERROR_ALREADY_EXISTS
    // themselves, instead of leaving whatever came before.
    SetLastError(12345);
    FileHandle handle = Open(file, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(handle.IsValid(), c.opens) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    handle.Close();
    // The file must exist afterwards exactly when contentAfter is set. Failed opens of a missing
    // file must not create it.
    EXPECT_EQ(::access(file.c_str(), F_OK) == 0, c.contentAfter != nullptr) << c.what;
    if (c.contentAfter) {
      EXPECT_EQ(ReadBytes(file), c.contentAfter) << c.what;
    }
  }
  // Zero is none of the dispositions, so it is rejected as ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(Open(file, GENERIC_READ, 0, 0).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Opening a folder as a file is refused with ERROR_ACCESS_DENIED, not with a not-found code.
TEST_F(FileApiTest, FolderCannotBeOpenedAsAFile) {
  EXPECT_FALSE(Open(temp.Path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A reader's open of a named pipe waits for a writer that never comes; the
// child's alarm ends such a wait as a failure instead of a hung test.
TEST_F(FileApiTest, NamedPipeIsRefusedWithoutWaiting) {
  const std::string pipe = temp / "pipe.xlsx";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const int code = fixtures::RunInChild([&] {
    ::alarm(30);
    // For each of the three access modes, neither OPEN_EXISTING nor OPEN_ALWAYS may open the FIFO.
    // The child returns 1 to 3 to name the step that failed.
    for (const DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE, GENERIC_WRITE}) {
      if (Open(pipe, access, 0, OPEN_EXISTING).IsValid()) return 1;
      if (GetLastError() != ERROR_ACCESS_DENIED) return 2;
      if (Open(pipe, access, 0, OPEN_ALWAYS).IsValid()) return 3;
    }
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// Eleven bytes are written. Seeking to 6 leaves "world", five bytes, to read, and the next read
// returns 0 bytes yet succeeds. Seeking -5 from the end gives 11 - 5 = 6.
TEST_F(FileApiTest, ReadWriteSeekAndSize) {
  FileHandle handle = Open(file, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(handle.IsValid());
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(handle, "hello world", 11, done));
  EXPECT_EQ(done, 11u);
  std::int64_t position = -1;
  ASSERT_TRUE(SetFilePointerEx(handle, 6, FILE_BEGIN, &position));
  EXPECT_EQ(position, 6);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(handle, buffer, sizeof buffer, done));
  EXPECT_EQ(std::string(buffer, done), "world");  // end of file: fewer bytes, no failure
  ASSERT_TRUE(ReadFile(handle, buffer, sizeof buffer, done));
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(SetFilePointerEx(handle, -5, FILE_END, &position));
  EXPECT_EQ(position, 6);
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(handle, &high), 11u);
  EXPECT_EQ(high, 0u);
  // Closing a second time, and reading after the close, both fail with ERROR_INVALID_HANDLE.
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(handle, buffer, 1, done));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileApiTest, SizesBeyondFourGibibytes) {
  WriteBytes(file, "");
  // 5 << 30 is 5,368,709,120, which is 1 * 2^32 + 2^30. The size therefore splits into a high word
  // of 1 and a low word of 1 << 30.
  constexpr std::int64_t kSize = 5LL << 30;
  ASSERT_EQ(::truncate(file.c_str(), kSize), 0);  // sparse: takes no room
  FileHandle handle = Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_TRUE(handle.IsValid());
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(low, 1u << 30);
  EXPECT_EQ((static_cast<std::int64_t>(high) << 32) + low, kSize);
}

TEST_F(FileApiTest, ShareModesHoldAcrossProcesses) {
  WriteBytes(file, "shared");
  struct Case {
    const char* what;
    DWORD heldShare;
    DWORD openShare;
    bool opens;
  };
  const Case cases[] = {
      {"held without sharing, opened with sharing", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"held without sharing, opened without sharing", 0, 0, false},
      {"held with sharing, opened with sharing", FILE_SHARE_READ, FILE_SHARE_READ, true},
      {"held with sharing, opened without sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, 0, false},
  };
  // The holder is created inside the loop, so it is released at the end of each case and the next
  // case starts with no hold on the file.
  for (const Case& c : cases) {
    fixtures::FileHolder holder(file, GENERIC_READ, c.heldShare);
    ASSERT_TRUE(holder.Opened()) << c.what;
    SetLastError(0);
    FileHandle handle = Open(file, GENERIC_READ | GENERIC_WRITE, c.openShare, OPEN_EXISTING);
    EXPECT_EQ(handle.IsValid(), c.opens) << c.what;
    EXPECT_EQ(GetLastError(), c.opens ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION) << c.what;
  }
  // Once the holder is gone the file opens without sharing again.
  EXPECT_TRUE(Open(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING).IsValid());
}

// The share check happens before any truncation: a refused CREATE_ALWAYS leaves "precious" intact.
TEST_F(FileApiTest, RefusedOpenDoesNotTruncateAHeldFile) {
  WriteBytes(file, "precious");
  fixtures::FileHolder holder(file, GENERIC_READ, 0);
  ASSERT_TRUE(holder.Opened());
  EXPECT_FALSE(Open(file, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadBytes(file), "precious");
}

// Other programs know no flock: their record locks, and a file they hold
// open for writing, count as a holder that shares reading only; a file
// they merely hold open refuses an open that shares nothing.
TEST_F(FileApiTest, AnotherProgramsHoldRefusesTheOpensThatDoNotShareIt) {
  using fixtures::ForeignHold;
  using fixtures::RecordLock;
  struct Opening {
    const char* What;
    DWORD Access;
    DWORD Share;
  };
  // Every case below lists its outcomes in the order of these four openings.
  const Opening openings[] = {
      {"exclusive", GENERIC_READ | GENERIC_WRITE, 0},
      {"reading, sharing both", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"writing, sharing both", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"reading, sharing reading", GENERIC_READ, FILE_SHARE_READ},
  };
  // Leased: refused where this process may take a lease on the file, the
  // only way to see an open without a lock.
  enum Expected { Opens, Refused, Leased };
  // Outcomes has one entry per opening, sized from the openings array, so adding an opening
  // requires an outcome in every case.
  struct Case {
    ForeignHold Hold;
    Expected Outcomes[std::size(openings)];
  };
  const Case cases[] = {
      {{"record write lock", true, RecordLock::Traditional, F_WRLCK}, {Refused, Opens, Refused, Leased}},
      {{"record read lock", false, RecordLock::Traditional, F_RDLCK}, {Refused, Opens, Opens, Opens}},
      {{"description write lock", true, RecordLock::OpenFileDescription, F_WRLCK},
       {Refused, Opens, Refused, Leased}},
      {{"description read lock", false, RecordLock::OpenFileDescription, F_RDLCK},
       {Refused, Opens, Opens, Opens}},
      // An open without any sharing also sees a plain open among the open
      // files of the processes this one may look into, lease or not.
      {{"open for writing, no lock", true, RecordLock::None, F_UNLCK}, {Refused, Opens, Opens, Leased}},
      {{"open for reading, no lock", false, RecordLock::None, F_UNLCK}, {Refused, Opens, Opens, Opens}},
  };
  // Where leases cannot be taken, Leased outcomes are expected to open, and the printed note
  // records that this host could not check them.
  const bool leases = fixtures::LeasesAvailable(temp);
  if (!leases) std::cout << "leases are not available here: opens without a lock go unseen\n";
  WriteBytes(file, "theirs");
  for (const Case& c : cases) {
    fixtures::ForeignHolder holder(file, c.Hold);
    ASSERT_TRUE(holder.Holding()) << c.Hold.What;
    bool opens[std::size(openings)];
    for (std::size_t k = 0; k < std::size(openings); ++k) {
      // For example, with a record write lock, the "reading, sharing reading" opening is Leased:
      // it is refused only when leases are available.
      opens[k] = c.Outcomes[k] == Opens || (c.Outcomes[k] == Leased && !leases);
      SetLastError(0);
      FileHandle handle = Open(file, openings[k].Access, openings[k].Share, OPEN_EXISTING);
      EXPECT_EQ(handle.IsValid(), opens[k]) << c.Hold.What << ", " << openings[k].What;
      EXPECT_EQ(GetLastError(), opens[k] ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION)
          << c.Hold.What << ", " << openings[k].What;
    }
    SetLastError(0);
    // An opening that truncates and shares nothing must behave like the exclusive opening. Every
    // listed case refuses that opening, so the foreign content "theirs" must survive. The rewrite
    // only restores it if a case ever opened.
    const bool truncates = Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS).IsValid();
    EXPECT_EQ(truncates, opens[0]) << c.Hold.What;
    if (truncates) WriteBytes(file, "theirs");
    EXPECT_EQ(ReadBytes(file), "theirs") << c.Hold.What;
  }
}

// Whether another program's record lock of the given type could be taken
// on the file now.
bool OtherProgramCouldLock(const std::string& name, short type) {
  // The lock attempt runs in a child process because a process's own POSIX record locks never
  // conflict with each other. The zeroed flock asks, without waiting, for a lock from offset 0 to
  // the end of the file. The child returns 1 only if the open and the lock both succeed.
  return fixtures::RunInChild([&] {
           const int descriptor = ::open(name.c_str(), O_RDWR);
           struct flock lock {};
           lock.l_type = type;
           lock.l_whence = SEEK_SET;
           return descriptor >= 0 && ::fcntl(descriptor, F_SETLK, &lock) == 0 ? 1 : 0;
         }) == 1;
}

// An exclusive handle blocks both read and write locks. A read handle that shares both blocks
// write locks only. Once both handles are closed, a write lock is free again.
TEST_F(FileApiTest, OurOpensShowAsRecordLocksToOtherPrograms) {
  WriteBytes(file, "ours");
  {
    FileHandle exclusive = Open(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_TRUE(exclusive.IsValid());
    EXPECT_FALSE(OtherProgramCouldLock(file, F_RDLCK));
    EXPECT_FALSE(OtherProgramCouldLock(file, F_WRLCK));
    // Closing another descriptor of the file would drop a process's
    // ordinary record locks; ours belong to the handle.
    ::close(::open(file.c_str(), O_RDONLY));
    EXPECT_FALSE(OtherProgramCouldLock(file, F_WRLCK));
  }
  {
    FileHandle shared = Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_TRUE(shared.IsValid());
    EXPECT_TRUE(OtherProgramCouldLock(file, F_RDLCK));
    EXPECT_FALSE(OtherProgramCouldLock(file, F_WRLCK));
  }
  EXPECT_TRUE(OtherProgramCouldLock(file, F_WRLCK)) << "the lock goes with the handle";
}

// Share modes apply within one process as well: a second open that shares both is still refused
// while this process holds the file exclusively.
TEST_F(FileApiTest, OneProcessHoldingAFileExclusivelyRefusesItself) {
  WriteBytes(file, "x");
  FileHandle first = Open(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_TRUE(first.IsValid());
  EXPECT_FALSE(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(FileApiTest, UnprivilegedUserGetsAccessDenied) {
  WriteBytes(file, "root's");
  const std::string inFolder = (temp / "new.txt");
  const std::string existing = file;
  // As nobody, creating a file in the folder and opening the existing file for writing both fail
  // with ERROR_ACCESS_DENIED, while reading works. Deleting must fail with that same code, and
  // each return value names the step that failed.
  const int result = fixtures::RunAsNobody([&] {
    if (CreateFile(inFolder, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL).IsValid()) return 1;
    if (GetLastError() != ERROR_ACCESS_DENIED) return 2;
    if (CreateFile(existing, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL).IsValid()) {
      return 3;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return 4;
    if (!CreateFile(existing, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0).IsValid()) return 5;
    if (DeleteFile(existing) || GetLastError() != ERROR_ACCESS_DENIED) return 6;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Each folder failure has its own code: ERROR_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND, or
// ERROR_DIR_NOT_EMPTY. DeleteFile on a folder gives ERROR_ACCESS_DENIED.
TEST_F(FileApiTest, FolderOperationsAndTheirErrors) {
  const std::string folder = (temp / "sub");
  ASSERT_TRUE(CreateDirectory(folder));
  EXPECT_FALSE(CreateDirectory(folder));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory((temp / "no/such")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  WriteBytes(folder + "/inside", "x");
  EXPECT_FALSE(RemoveDirectory(folder));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFile(folder));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFile(folder + "/inside"));
  EXPECT_FALSE(DeleteFile(folder + "/inside"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectory(folder));
}

// Without the replace flag, moving onto an existing file fails and keeps the target's content.
// With the flag, the target is replaced. A later move from the now-missing source gives
// ERROR_FILE_NOT_FOUND.
TEST_F(FileApiTest, MoveFileReplacesOnlyWhenAsked) {
  const std::string other = (temp / "other.bin");
  WriteBytes(file, "from");
  WriteBytes(other, "to");
  EXPECT_FALSE(MoveFile(file, other));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadBytes(other), "to");
  EXPECT_TRUE(MoveFile(file, other, true));
  EXPECT_EQ(ReadBytes(other), "from");
  EXPECT_FALSE(MoveFile(file, (temp / "third")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The new thread starts with ERROR_SUCCESS, and its own SetLastError does not reach the calling
// thread.
TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_SHARING_VIOLATION);
  DWORD seenByOther = 99;
  std::thread([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_DISK_FULL);
  }).join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

// Both EACCES and EROFS become ERROR_ACCESS_DENIED. EWOULDBLOCK, the errno of a conflicting
// non-blocking lock, becomes ERROR_SHARING_VIOLATION.
TEST(LastError, ErrnoValuesMapToWindowsCodes) {
  EXPECT_EQ(ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorFromErrno(EROFS), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
  EXPECT_EQ(ErrorFromErrno(EWOULDBLOCK), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ErrorFromErrno(ELOOP), ERROR_CANT_RESOLVE_FILENAME);
}

}  // namespace
