#include "FileApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "LastError.h"

namespace win {

namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

bool HasWriteBit(const struct stat& st) { return (st.st_mode & kAnyWriteBit) != 0; }

// Windows tells a missing file (2) from a missing folder on the way (3).
DWORD MissingNameError(const std::string& name) {
  struct stat st {};
  const std::string parent = FolderOf(name);
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

DWORD FailFromErrno(const std::string& name) {
  const int saved = errno;
  DWORD code = ErrorFromErrno(saved);
  if (saved == ENOENT) code = MissingNameError(name);
  SetLastError(code);
  return code;
}

int OpenFlags(DWORD access) {
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  return O_RDONLY;
}

// A lease break is signalled to the lease holder, by default with SIGIO,
// whose default action ends the process.  The probe below holds its lease
// only for an instant, but a writer that opens the file in that instant
// must not kill us: the break is signalled with SIGURG, which is ignored
// unless a handler is installed, and nothing here installs one.
constexpr int kLeaseBreakSignal = SIGURG;

enum class LeaseAnswer { Free, Held, Unknown };

// Takes a lease of the given kind (F_RDLCK, F_WRLCK) on a descriptor of
// its own and gives it back at once.  The kernel grants a read lease only
// while nobody has the file open for writing, and a write lease only while
// no other descriptor has it open at all.  Unknown where leases are not
// available: not the file's owner (nor root), a file system without them,
// a file the process may not open for reading.
LeaseAnswer ProbeLease(const std::string& name, int leaseType) {
  // O_NONBLOCK: a write lease held elsewhere refuses the open instead of
  // making it wait for the lease's break.
  FileHandle probe(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!probe.IsValid()) return errno == EWOULDBLOCK ? LeaseAnswer::Held : LeaseAnswer::Unknown;
  if (::fcntl(probe.Descriptor(), F_SETSIG, kLeaseBreakSignal) != 0) return LeaseAnswer::Unknown;
  if (::fcntl(probe.Descriptor(), F_SETLEASE, leaseType) != 0) {
    return errno == EAGAIN ? LeaseAnswer::Held : LeaseAnswer::Unknown;
  }
  ::fcntl(probe.Descriptor(), F_SETLEASE, F_UNLCK);
  return LeaseAnswer::Free;
}

// True when another descriptor has the file open for writing; where no
// lease can tell, nothing is known and the answer is false.
bool OpenForWritingElsewhere(const std::string& name) {
  return ProbeLease(name, F_RDLCK) == LeaseAnswer::Held;
}

// True when a descriptor of a process that this one may look into names
// the file (device and inode): the open descriptors of the user's own
// processes, or of every process for root.  Processes of other users stay
// unseen; they are what a lease would have shown.
bool DescriptorInAnyProcess(const struct stat& file) {
  std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
  if (!processes) return false;
  while (const dirent* process = ::readdir(processes.get())) {
    if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
    const std::string folder = std::string("/proc/") + process->d_name + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir(folder.c_str()), ::closedir);
    if (!descriptors) continue;  // gone, or another user's
    const int folderDescriptor = ::dirfd(descriptors.get());
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      if (descriptor->d_name[0] == '.') continue;
      struct stat opened {};
      if (::fstatat(folderDescriptor, descriptor->d_name, &opened, 0) == 0 &&
          opened.st_dev == file.st_dev && opened.st_ino == file.st_ino) {
        return true;
      }
    }
  }
  return false;
}

// True when any other descriptor has the file open, for reading only too:
// a write lease where the process may take one, else the descriptors of
// the processes it may see.
bool OpenElsewhere(const std::string& name, const struct stat& file) {
  switch (ProbeLease(name, F_WRLCK)) {
    case LeaseAnswer::Free:
      return false;
    case LeaseAnswer::Held:
      return true;
    case LeaseAnswer::Unknown:
      break;
  }
  return DescriptorInAnyProcess(file);
}

// An open without any sharing conflicts with every other open of the file;
// one that shares reading but not writing only with the file open for
// writing.
bool ConflictsWithForeignOpen(const std::string& name, const struct stat& file, DWORD shareMode) {
  if (shareMode == 0) return OpenElsewhere(name, file);
  if ((shareMode & FILE_SHARE_WRITE) != 0) return false;
  return OpenForWritingElsewhere(name);
}

// Whether a record lock of the given type over the whole file would meet a
// lock held through another open file description; locks of unknown state
// (no record locks on this file system) count as absent.
bool RecordLockHeldElsewhere(int descriptor, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(descriptor, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// F_UNLCK when the handle's access allows no lock of the kind its sharing
// asks for: a write lock needs a descriptor open for writing, a read lock
// one open for reading.
short OwnRecordLockType(int openFlags, DWORD shareMode) {
  const int mode = openFlags & O_ACCMODE;
  const bool readable = mode == O_RDONLY || mode == O_RDWR;
  const bool writable = mode == O_WRONLY || mode == O_RDWR;
  if (shareMode == 0) return writable ? F_WRLCK : F_RDLCK;
  return readable ? F_RDLCK : F_UNLCK;
}

// The record-lock side of the share check (see CreateFile in the header).
// flock has already settled the handles of this system among themselves;
// what is found here belongs to other programs.
DWORD TakeRecordLock(int descriptor, int openFlags, DWORD shareMode) {
  const bool exclusive = shareMode == 0;
  const bool writes = (openFlags & O_ACCMODE) != O_RDONLY;
  const bool mustBeFree = exclusive || writes;
  if (exclusive && RecordLockHeldElsewhere(descriptor, F_WRLCK)) return ERROR_SHARING_VIOLATION;
  if (!exclusive && writes && RecordLockHeldElsewhere(descriptor, F_RDLCK)) {
    return ERROR_SHARING_VIOLATION;
  }
  const short own = OwnRecordLockType(openFlags, shareMode);
  if (own == F_UNLCK) return ERROR_SUCCESS;
  struct flock lock {};
  lock.l_type = own;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0) return ERROR_SUCCESS;
  // A reader that shares writing may go on beside a writer's lock; any
  // other failure means the file system keeps no record locks.
  const bool conflict = errno == EAGAIN || errno == EACCES;
  return conflict && mustBeFree ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

bool FileHandle::Close() {
  if (descriptor_ < 0) return false;
  const int result = ::close(std::exchange(descriptor_, -1));
  return result == 0;
}

DWORD GetFileAttributes(const std::string& name) {
  struct stat st {};
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (::stat(name.c_str(), &st) != 0) {
    FailFromErrno(name);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!HasWriteBit(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool SetFileAttributes(const std::string& name, DWORD attributes) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    FailFromErrno(name);
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~kAnyWriteBit;
  } else if (!HasWriteBit(st)) {
    mode |= S_IWUSR;
  }
  if (::chmod(name.c_str(), mode) != 0) {
    FailFromErrno(name);
    return false;
  }
  return true;
}

FileHandle CreateFile(const std::string& name, DWORD desiredAccess, DWORD shareMode,
                      DWORD creationDisposition, DWORD /*flagsAndAttributes*/) {
  if (name.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }

  struct stat st {};
  const bool existed = ::stat(name.c_str(), &st) == 0;
  if (existed) {
    // Only regular files open as files: a named pipe or a device under a
    // file's name would block the open or never end a read.
    if (!S_ISREG(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return {};
    }
    if (creationDisposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return {};
    }
    const bool writes = (desiredAccess & GENERIC_WRITE) != 0 ||
                        creationDisposition == CREATE_ALWAYS ||
                        creationDisposition == TRUNCATE_EXISTING;
    if (writes && !HasWriteBit(st)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return {};
    }
    // Before this open exists, so that its own descriptor is not taken
    // for another program's.
    if (ConflictsWithForeignOpen(name, st, shareMode)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return {};
    }
  } else if (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING) {
    SetLastError(MissingNameError(name));
    return {};
  }

  int flags = OpenFlags(desiredAccess) | O_CLOEXEC;
  if (creationDisposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) flags |= O_CREAT;

  FileHandle file(::open(name.c_str(), flags, 0666));
  if (!file.IsValid()) {
    FailFromErrno(name);
    return {};
  }

  // The share check comes before any truncation, as on Windows: a file that
  // someone else holds must not lose its contents to a refused open.
  const int lock = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (::flock(file.Descriptor(), lock) != 0) {
    SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(errno));
    return {};
  }
  if (const DWORD refused = TakeRecordLock(file.Descriptor(), flags, shareMode)) {
    SetLastError(refused);
    return {};
  }

  const bool truncate = creationDisposition == CREATE_ALWAYS ||
                        creationDisposition == TRUNCATE_EXISTING;
  if (truncate && ::ftruncate(file.Descriptor(), 0) != 0) {
    FailFromErrno(name);
    return {};
  }
  const bool reportsExisting = existed && (creationDisposition == CREATE_ALWAYS ||
                                           creationDisposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return file;
}

bool ReadFile(FileHandle& file, void* buffer, DWORD bytesToRead, DWORD& bytesRead) {
  bytesRead = 0;
  if (!file.IsValid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  while (bytesRead < bytesToRead) {
    const ssize_t n = ::read(file.Descriptor(), out + bytesRead, bytesToRead - bytesRead);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno == EIO ? ERROR_READ_FAULT : ErrorFromErrno(errno));
      return false;
    }
    if (n == 0) break;  // end of file: success with fewer bytes, as on Windows
    bytesRead += static_cast<DWORD>(n);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool WriteFile(FileHandle& file, const void* buffer, DWORD bytesToWrite, DWORD& bytesWritten) {
  bytesWritten = 0;
  if (!file.IsValid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (bytesWritten < bytesToWrite) {
    const ssize_t n = ::write(file.Descriptor(), in + bytesWritten, bytesToWrite - bytesWritten);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return false;
    }
    bytesWritten += static_cast<DWORD>(n);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetFilePointerEx(FileHandle& file, std::int64_t distance, DWORD moveMethod,
                      std::int64_t* newPosition) {
  if (!file.IsValid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int whence = SEEK_SET;
  if (moveMethod == FILE_CURRENT) whence = SEEK_CUR;
  else if (moveMethod == FILE_END) whence = SEEK_END;
  else if (moveMethod != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const off_t position = ::lseek(file.Descriptor(), static_cast<off_t>(distance), whence);
  if (position < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  if (newPosition) *newPosition = position;
  return true;
}

DWORD GetFileSize(const FileHandle& file, DWORD* high) {
  struct stat st {};
  if (!file.IsValid() || ::fstat(file.Descriptor(), &st) != 0) {
    SetLastError(file.IsValid() ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

bool CloseHandle(FileHandle& file) {
  if (!file.IsValid()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!file.Close()) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool DeleteFile(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (::unlink(name.c_str()) != 0) {
    FailFromErrno(name);
    return false;
  }
  return true;
}

bool CreateDirectory(const std::string& name) {
  if (::mkdir(name.c_str(), 0777) != 0) {
    FailFromErrno(name);
    return false;
  }
  return true;
}

bool RemoveDirectory(const std::string& name) {
  if (::rmdir(name.c_str()) != 0) {
    FailFromErrno(name);
    return false;
  }
  return true;
}

bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting) {
  struct stat st {};
  if (!replaceExisting && ::lstat(to.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    FailFromErrno(errno == ENOENT ? from : to);
    return false;
  }
  return true;
}

bool ReadToEnd(FileHandle& file, std::string& bytes) {
  bytes.clear();
  char buffer[16384];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, read)) return false;
    if (read == 0) return true;
    bytes.append(buffer, read);
  }
}

}  // namespace win
