#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>
#include <cerrno>
#include <cstring>
#include <random>

#include "PackageLimits.h"
#include "SpreadsheetError.h"
#include "system/FileApi.h"
#include "system/LastError.h"

namespace sheet {

namespace {

[[noreturn]] void FailOpen(const std::string& path, win::DWORD error) {
  switch (error) {
    case win::ERROR_FILE_NOT_FOUND:
    case win::ERROR_PATH_NOT_FOUND:
      Fail("The file \"" + path + "\" could not be found");
    case win::ERROR_SHARING_VIOLATION:
    case win::ERROR_LOCK_VIOLATION:
      Fail(ole::E_ACCESSDENIED, "The file \"" + path + "\" is in use by another program");
    case win::ERROR_ACCESS_DENIED:
      Fail(ole::E_ACCESSDENIED, "Access to the file \"" + path + "\" is denied");
    default:
      Fail("The file \"" + path + "\" cannot be opened (system error " + std::to_string(error) + ")");
  }
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void FailCreate(const std::string& target, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) {
    Fail(ole::E_ACCESSDENIED, "Access to the folder of \"" + target + "\" is denied");
  }
  if (error == ENOENT || error == ENOTDIR) {
    Fail("The folder of \"" + target + "\" does not exist");
  }
  Fail("The file \"" + target + "\" cannot be written: " + std::strerror(error));
}

// A new file beside the target, removed again unless it was renamed into
// place.  It is created with the usual mode under the process's umask.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::string stem = FolderOfPath(target) + "/." + NameOfPath(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                         "-" + std::to_string(random() % 1000000) + ".tmp";
      descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor_ >= 0) {
        path_ = std::move(name);
        return;
      }
      if (errno != EEXIST) FailCreate(target, errno);
    }
    FailCreate(target, EEXIST);
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return descriptor_; }
  const std::string& Path() const { return path_; }
  bool Close() { return ::close(std::exchange(descriptor_, -1)) == 0; }
  void Keep() { path_.clear(); }

 private:
  int descriptor_ = -1;
  std::string path_;
};

bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The rules an existing target imposes: no folder, not read-only, not held
// exclusively by someone else.
void CheckReplaceable(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return;
  if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
    Fail("\"" + path + "\" is a folder; the workbook cannot be saved under that name");
  }
  win::FileHandle probe = win::CreateFile(path, win::GENERIC_WRITE,
                                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                          win::OPEN_EXISTING, 0);
  if (!probe.IsValid()) FailOpen(path, win::GetLastError());
}

}  // namespace

std::shared_ptr<const std::string> ReadWholeFile(const std::string& path) {
  win::FileHandle file = win::CreateFile(path, win::GENERIC_READ,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, 0);
  if (!file.IsValid()) FailOpen(path, win::GetLastError());
  win::DWORD high = 0;
  const win::DWORD low = win::GetFileSize(file, &high);
  const std::uint64_t size = (std::uint64_t{high} << 32) | low;
  if (size > limits::kMaxFileSize) {
    Fail("The file \"" + path + "\" is larger than any workbook this application opens");
  }
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
  win::DWORD read = 0;
  if (!win::ReadFile(file, bytes->data(), static_cast<win::DWORD>(size), read) || read != size) {
    Fail("The file \"" + path + "\" could not be read");
  }
  return bytes;
}

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  if (path.empty()) Fail("No file name was given");
  CheckReplaceable(path);
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;

  TemporaryFile temporary(path);
  bool written = WriteAll(temporary.Descriptor(), bytes);
  if (written && existed) {
    // Keeping the owner is allowed only to the owner's betters; a failure
    // leaves the file with the saver's.
    [[maybe_unused]] const int ignored = ::fchown(temporary.Descriptor(), old.st_uid, old.st_gid);
    written = ::fchmod(temporary.Descriptor(), old.st_mode & 07777) == 0;
  }
  // On the disk before the rename, so that a crash leaves the old file or
  // the whole new one.
  if (!written || ::fsync(temporary.Descriptor()) != 0 || !temporary.Close()) {
    const int error = errno;
    if (error == ENOSPC) Fail("There is not enough space on the disk to save \"" + path + "\"");
    Fail("The file \"" + path + "\" cannot be written: " + std::strerror(error));
  }
  if (::rename(temporary.Path().c_str(), path.c_str()) != 0) {
    Fail("The file \"" + path + "\" cannot be replaced: " + std::strerror(errno));
  }
  temporary.Keep();
}

}  // namespace sheet
