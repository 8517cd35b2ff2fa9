// Test helpers for code that works on real files: a private temporary
// folder, whole-file reads and writes, steps run in a forked child (another
// process holding or locking a file, an unprivileged user, lowered limits,
// a process killed at a named point) and a small disk to fill.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "system/FileApi.h"

namespace fixtures {

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The file starts with the compound-file signature of a legacy binary
// workbook (.xls).
inline bool IsBinaryWorkbook(const std::string& name) {
  return ReadBytes(name).starts_with(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

// Bytes that differ from one position to the next, so a chunk copied to
// the wrong place shows.
inline std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 7 + k / 251) & 0xFF);
  return bytes;
}

// The names in folder, sorted, "." and ".." left out.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A folder inside parent that every user may write, for a step of an
// unprivileged user among root's files.
inline std::string OpenFolder(const TempFolder& parent, const std::string& name) {
  const std::string path = parent / name;
  EXPECT_EQ(::mkdir(path.c_str(), 0777), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), 0777), 0) << path;  // whatever the umask
  return path;
}

inline bool Exists(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

// Starts step in a forked child and answers its process id (-1 when no
// child could be made).  Fork only from a thread that runs alone: a child
// forked while another thread holds the allocator's lock waits for it
// forever (AddressSanitizer's allocator shows it).
inline pid_t StartChild(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(step() & 0xFF);
  return child;
}

// Waits for a child of StartChild: its exit code (0 to 255), or -1 when it
// did not exit normally.
inline int WaitForChild(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs step in a forked child and answers its exit code (0 to 255), or -1
// when the child did not exit normally.
inline int RunInChild(const std::function<int()>& step) { return WaitForChild(StartChild(step)); }

// The same as an unprivileged user: the child drops to nobody first
// (exit code 254 when it cannot).
inline int RunAsNobody(const std::function<int()>& step) {
  return RunInChild([&step] {
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobodyUser = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGroup) != 0 ||
        ::setuid(kNobodyUser) != 0) {
      return 254;
    }
    return step();
  });
}

// Another process that holds something until this object goes: acquire
// runs in the child and answers a descriptor that the child keeps open (an
// open file with its locks), or -1 when it could not get hold of it.
class HeldInChild {
 public:
  explicit HeldInChild(const std::function<int()>& acquire) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const char held = acquire() >= 0 ? 1 : 0;
      char ignored = 0;
      if (::write(ready[1], &held, 1) == 1) static_cast<void>(::read(release[0], &ignored, 1));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 0;
    holding_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
  }
  ~HeldInChild() {
    if (release_ >= 0) ::close(release_);  // the child's read returns and it ends
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  HeldInChild(const HeldInChild&) = delete;
  HeldInChild& operator=(const HeldInChild&) = delete;

  bool Holding() const { return holding_; }
  pid_t Child() const { return child_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// Another process of this system that holds a file open with the given
// access and share mode until this object goes.
class FileHolder : public HeldInChild {
 public:
  FileHolder(const std::string& name, win::DWORD access, win::DWORD shareMode)
      : HeldInChild([&] {
          win::FileHandle file = win::CreateFile(name, access, shareMode, win::OPEN_EXISTING, 0);
          // The copy keeps the open file, and with it its locks.
          return file.IsValid() ? ::dup(file.Descriptor()) : -1;
        }) {}

  bool Opened() const { return Holding(); }
};

// How another program may hold a file: open for writing or only for
// reading, and a record lock over the whole file or none.
enum class RecordLock { None, Traditional, OpenFileDescription };

struct ForeignHold {
  const char* What;
  bool ForWriting;
  RecordLock Lock;
  short LockType;  // F_RDLCK or F_WRLCK, when Lock is not None
};

// Another program (not of this system: no flock) holding a file.
class ForeignHolder : public HeldInChild {
 public:
  ForeignHolder(const std::string& name, const ForeignHold& hold)
      : HeldInChild([&] {
          const int descriptor = ::open(name.c_str(), hold.ForWriting ? O_RDWR : O_RDONLY);
          if (descriptor < 0 || hold.Lock == RecordLock::None) return descriptor;
          struct flock lock {};
          lock.l_type = hold.LockType;
          lock.l_whence = SEEK_SET;
          const int command = hold.Lock == RecordLock::Traditional ? F_SETLK : F_OFD_SETLK;
          return ::fcntl(descriptor, command, &lock) == 0 ? descriptor : -1;
        }) {}
};

// A program of the unprivileged user nobody that holds a file open for
// reading only, without any lock, until this object goes.  The child shows
// its open files to that user as the user's own programs do: a process that
// dropped root's rights is hidden from ordinary users until it says
// otherwise (PR_SET_DUMPABLE).
class ReaderAsNobody : public HeldInChild {
 public:
  explicit ReaderAsNobody(const std::string& name)
      : HeldInChild([&] {
          constexpr uid_t kNobody = 65534;
          if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
              ::prctl(PR_SET_DUMPABLE, 1) != 0) {
            return -1;
          }
          return ::open(name.c_str(), O_RDONLY);
        }) {}
};

// Whether this process may take a lease on a file of folder; without one
// (leases switched off, a file system without them) a file that another
// program merely holds open for writing cannot be seen.
inline bool LeasesAvailable(const TempFolder& folder) {
  const std::string probe = folder / ".lease-probe";
  WriteBytes(probe, "");
  const int descriptor = ::open(probe.c_str(), O_RDONLY);
  const bool available = descriptor >= 0 && ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0;
  if (descriptor >= 0) ::close(descriptor);
  ::unlink(probe.c_str());
  return available;
}

// Runs step in a forked child whose environment asks the platform to stop
// at the named point; true when the child was killed there, false when it
// ran to its end (or could not start).
inline bool KilledAtStopPoint(const std::string& point, const std::function<void()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setenv("ORVANTA_STOP_AT", point.c_str(), 1);
    step();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A small file system of its own (tmpfs) mounted on a new folder, to run
// out of room on purpose; unmounted again with the object.  Mounting needs
// root; Mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, std::size_t bytes) : path_(path) {
    if (::mkdir(path.c_str(), 0755) != 0) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  std::int64_t FreeBytes() const {
    struct statvfs st {};
    if (::statvfs(path_.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
  }
  // A filler file that leaves about `bytes` free (tmpfs counts whole pages).
  void FillLeaving(std::int64_t bytes) {
    const std::int64_t fill = FreeBytes() - bytes;
    ASSERT_GT(fill, 0) << "the disk has less room than asked to leave";
    WriteBytes(path_ + "/filler", std::string(static_cast<std::size_t>(fill), 'f'));
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace fixtures
